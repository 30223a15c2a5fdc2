#pragma once

#include "core/files/SaveStorageInfo.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"

#include <string>
#include <string_view>

/// Remembers the save in use and writes it again. Service 188. The current save is set after
/// every load or save of the profile screens (and by the "-save:" start); an autosave goes only
/// to that file, and only while the file is as the game last left it.
class ProfileAutosaveState
{
public:
    virtual ~ProfileAutosaveState() = default;
    /// With both a name and the save's information: remembered, and it becomes the current save.
    /// Otherwise there is no current save.
    virtual void SetCurrentSave(std::u16string_view name, const SaveInfo* info);
    bool HasCurrentSave() const { return m_hasCurrentSave; }
    const std::u16string& GetCurrentSaveName() const { return m_currentSave; }
    const SaveInfo& GetCurrentSaveInfo() const { return m_info; }
    /// Writes the profile's live blocks to the current save when the file still holds what the
    /// game last loaded or wrote there; true when it was written. Blocks the tick until the write
    /// is done, at most for the quit bound.
    virtual bool SaveNow();
    /// Autosaves asked for so far, with or without a current save.
    int GetSaveCount() const { return m_saves; }

private:
    /// Whether the storage still describes the current save as remembered.
    bool IsCurrentSaveUnchanged();

    std::u16string m_currentSave;
    SaveInfo m_info;
    bool m_hasCurrentSave = false;
    int m_checkStep = 0;
    int m_saves = 0;
};

/// Whether two descriptions of a save name the same file as it was: both names, the payload size
/// and the creation and last-write times.
bool IsSameSaveFile(const SaveInfo& a, const SaveInfo& b);

TAMSOL_SERVICE_TYPE(EService_ProfileAutosaveState, ProfileAutosaveState);
