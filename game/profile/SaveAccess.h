#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class PlayerProfile;
class SaveStorage;

/// What one step of a save operation came to.
enum ESaveRun
{
    ESaveRun_Running,
    ESaveRun_Done,
    ESaveRun_NotFoundOrDamaged, ///< reads only: no such save, or a payload the checks refuse
    ESaveRun_Failed,
};

/// The save operations of the profile screens and the autosave, each a step machine that advances
/// one step per call and answers ESaveRun_Running until it ends. The storage finishes its
/// operations at once, but the machines poll it as if it did not, so slower storage needs no
/// change. Holds the payload buffer (the profile's two blocks) and the read buffer.
class SaveAccess
{
public:
    explicit SaveAccess(SaveStorage* storage = nullptr) : m_storage(storage) {}

    void SetStorage(SaveStorage* storage) { m_storage = storage; }
    /// The level count that bounds a loaded level index; -1 (the default) takes the level list's.
    void SetLevelCount(int32_t count) { m_levelCount = count; }
    int32_t GetLevelCount() const { return m_levelCount; }
    SaveStorage* GetStorage() const { return m_storage; }

    /// The payload buffer: a copy of the profile's live blocks.
    void CopyPayloadFrom(PlayerProfile& profile);
    /// Copies the payload buffer into the profile's live blocks.
    void CopyPayloadTo(PlayerProfile& profile) const;
    std::vector<uint8_t>& Payload() { return m_payload; }
    void FreeBuffers();

    /// Restarts the machines (before each new operation).
    void ResetSteps() { m_writeStep = m_loadStep = m_deleteStep = 0; }

    /// Writes the payload buffer as the named save: checksum, description and era picture first.
    ESaveRun RunWrite(std::u16string_view name);
    /// Reads the named save into `destination` (`size` bytes) when its payload has that size, its
    /// checksum matches and the game's field checks pass.
    ESaveRun RunLoad(std::u16string_view name, uint8_t* destination, uint32_t size);
    ESaveRun RunDelete(std::u16string_view name);
    /// The storage's error code of the last read that was refused.
    int GetLastReadError() const { return m_lastReadError; }

    /// Runs a machine to its end; false when it does not end within the quit bound (one report).
    template <typename Step>
    static ESaveRun RunToEnd(Step&& step, const char* what);

private:
    ESaveRun EndLoad(ESaveRun result);

    SaveStorage* m_storage = nullptr; ///< not owned
    std::vector<uint8_t> m_payload;
    std::vector<uint8_t> m_readBuffer;
    std::u16string m_description;
    int m_writeStep = 0;
    int m_loadStep = 0;
    int m_deleteStep = 0;
    int m_lastReadError = 0;
    int32_t m_levelCount = -1;
};

/// The era picture a save carries as its extra block: "Then" for every level index but 0.
/// Read once from the game's data; empty when the file cannot be read (one report).
const std::vector<uint8_t>& GetEraPicture(bool then);
inline constexpr const char* kEraPictureNow = "GUI\\ERANOW.PNG";
inline constexpr const char* kEraPictureThen = "GUI\\ERATHEN.PNG";

#include "core/time/BoundedWait.h"
#include "game/flow/GameFlowStates.h"

template <typename Step>
ESaveRun SaveAccess::RunToEnd(Step&& step, const char* what)
{
    // Storage that finishes at once ends within a few steps; only a slower one is waited for.
    constexpr int kStepsBeforeWaiting = 8;
    ESaveRun result = ESaveRun_Running;
    for (int i = 0; i < kStepsBeforeWaiting && result == ESaveRun_Running; ++i)
        result = step();
    if (result != ESaveRun_Running)
        return result;
    if (!WaitBounded([&] { return (result = step()) != ESaveRun_Running; }, what, kQuitWaitSeconds))
        return ESaveRun_Failed;
    return result;
}
