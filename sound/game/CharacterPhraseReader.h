#pragma once

#include "sound/game/CharacterPhraseFile.h"

#include <cstdint>
#include <memory>

/// Reads the characters' phrases from the phrase file, one at a time: the header, the index and
/// the pages when opened (waiting for each), then a phrase image on demand into its buffer.
class CharacterPhraseReader
{
public:
    enum EState : int32_t
    {
        EState_Idle = 0,
        EState_SeekIssued = 1,
        EState_ReadIssued = 2,
        EState_ReadDone = 3,
        EState_NotLoaded = 4,
    };
    static constexpr const char* kPath = "AUDIO:SOUNDS\\CHRSOUND.DAT";

    CharacterPhraseReader() = default;
    ~CharacterPhraseReader();
    CharacterPhraseReader(const CharacterPhraseReader&) = delete;
    CharacterPhraseReader& operator=(const CharacterPhraseReader&) = delete;

    /// Opens and reads the file's tables; idle when whole, else not loaded and named on the data
    /// report (missing or damaged).
    void Open(const char* path);
    /// Waits for a read under way and closes the file; not loaded.
    void Close();

    /// Starts reading a phrase (idle only); false when it cannot start.
    bool StartRead(int32_t voiceType, int32_t category, int32_t phrase);
    /// Moves a read on; true once the phrase is in the buffer (or its read has failed).
    bool Poll();
    /// Whether the finished read failed (the buffer holds no whole phrase).
    bool HasFailed() const { return m_failed; }
    /// The finished read's phrase is no longer needed: idle again.
    void Release();

    EState GetState() const { return m_state; }
    const CharacterPhraseTable& GetTable() const { return m_table; }
    const uint8_t* GetPhrase() const { return m_buffer.get() + m_lead; }
    uint32_t GetPhraseBytes() const { return m_table.GetPhraseBytes(); }

private:
    /// Reads `length` bytes at `offset` into `out`, waiting; false when refused or failed.
    bool ReadNow(uint32_t offset, uint8_t* out, uint32_t length);
    bool LoadTables(const char* path);

    CharacterPhraseTable m_table;
    EState m_state = EState_NotLoaded;
    int m_fileSlot = -1;
    std::unique_ptr<uint8_t[]> m_buffer;
    uint32_t m_capacity = 0;
    uint32_t m_lead = 0;   ///< bytes before the phrase in the blocks read
    bool m_failed = false;
};
