#pragma once

#include "core/files/ChunkResource.h"
#include "core/registry/ServiceTypes.h"
#include "world/Spooling/SpoolTypes.h"
#include "world/WorldServiceIds.h"

#include <cstdint>
#include <vector>

/// Service 71: the speech banks and their subtitles. Speech arrives as "SGSB" entries of the Audio
/// package: an "MS12" entry goes to one of three resident sample-set slots, an "SS12" entry to the
/// streamed slot. Each entry is {magic, word, offset of the bank record, word, offset of the sample
/// table}; the bank record is a bank image whose first word is its bank id and whose third and
/// fourth words (sample data offset and length) add up to its size. The record is copied into the
/// slot's memory and uploaded from there; the 4096-byte sample table (256 entries of 16 bytes) is
/// copied too, and a sample's entry names its subtitle block and text block by their offsets in the
/// table (its second and fourth words). Callers ask for banks by id (0-351) through the spooler and
/// repeat a request that answers false; a request held by a position that keeps others waiting is
/// given up after 240 refused calls. Main thread only.
class SoundBankStreamer final : public ChunkResource
{
public:
    static constexpr int kResidentSlots = 3;
    static constexpr int kStreamedSlot = kResidentSlots;
    static constexpr int kSlotCount = kResidentSlots + 1;
    static constexpr int kBankCount = 352;
    static constexpr uint32_t kTableBytes = 4096;
    static constexpr uint32_t kSamples = 256;
    static constexpr uint32_t kSampleEntryBytes = 16;
    static constexpr uint32_t kEntryHeaderBytes = 20;
    static constexpr uint32_t kRecordHeaderBytes = 16;
    static constexpr uint32_t kResidentMemoryBytes = 542720;
    static constexpr uint32_t kStreamedMemoryBytes = 874496;
    static constexpr uint32_t kWaitLimit = 240;
    static constexpr int32_t kNone = -1;

    /// One sample set: a bank uploaded from the slot's own memory, and its sample table.
    struct SampleSetSlot
    {
        char16_t m_table[kTableBytes / 2] = {};   ///< 4096 bytes; text blocks are read in place
        std::vector<uint8_t> m_memory;            ///< the bank record the bank plays from
        uint32_t m_capacity = 0;
        int m_memoryHandle = 0;
        int32_t m_bank = kNone;
        bool m_ready = true;
        bool m_inUse = false;
    };

    /// The blocks of one sample's subtitles, in a slot's table.
    struct SubtitleBlocks
    {
        const uint8_t* m_subtitles = nullptr;
        uint32_t m_subtitleBytes = 0;
        char16_t* m_text = nullptr;
        uint32_t m_textBytes = 0;
    };

    /// Checks an entry (CheckSpeechBankEntry) and copies its bank record into the slot's memory and
    /// its sample table (zeros without one) into the slot; false, with the slot unchanged, when the
    /// entry is refused. Nothing is uploaded.
    static bool ReadEntry(SampleSetSlot& slot, const uint8_t* data, uint64_t size);
    /// The subtitle block and text block the sample's table entry names (its second and fourth
    /// words); each runs to the table's end. False for a sample outside 0-255, or when either
    /// offset is 0, lies outside the table, or (the text) is not on a UTF-16 character.
    static bool FindSubtitles(SampleSetSlot& slot, int32_t sample, SubtitleBlocks& out);

    SoundBankStreamer();
    /// Stops subtitles read from a slot and unloads every slot's bank.
    ~SoundBankStreamer() override;
    SoundBankStreamer(const SoundBankStreamer&) = delete;
    SoundBankStreamer& operator=(const SoundBankStreamer&) = delete;

    /// Asks for a speech bank streamed near a position; false when the call must be repeated.
    bool RequestBankAt(int32_t bank, const SpoolPosition& position);
    /// The same without a position.
    bool RequestBank(int32_t bank);
    /// Gives a bank back.
    bool ReleaseBank(int32_t bank);
    /// Starts the subtitles of one sample of a held bank; false when the bank is not held, the
    /// sample has no subtitles, or they cannot be shown.
    bool PlayBankSample(int32_t bank, int32_t sample);
    /// Stops them when that pair plays.
    void StopBankSample(int32_t bank, int32_t sample);

    // The chunk interface: the streamer is its own handler.
    void AttachChunk(const ChunkArchive& archive, uint32_t entryIndex) override;
    /// The slots keep their banks until the next entry for them arrives.
    void DetachChunk() override {}
    bool IsReady() override;

    const SampleSetSlot& Slot(int index) const { return m_slots[index]; }
    int32_t PendingId() const { return m_pendingId; }
    bool IsPending() const { return m_pendingId != kNone; }
    bool IsWanted() const { return m_wanted; }
    bool IsPositional() const { return m_positional; }
    uint32_t WaitCount() const { return m_waitCount; }
    int AttachedSlot() const { return m_attached; }
    int32_t PlayingBank() const { return m_playingBank; }
    int32_t PlayingSample() const { return m_playingSample; }

private:
    /// Steps 2 and 3 of a request: the spooler's loaded id, a slot holding it, or a new request.
    void RequestNew(int32_t bank, const SpoolPosition* position);
    /// Counts a refused call of a positional request; at the limit gives the pending bank back.
    void CountRefusal();
    void ClearPending();
    int FindSlot(int32_t bank) const;
    /// Stops the slot's subtitles when they play and unloads its bank.
    void Empty(SampleSetSlot& slot);
    bool Fill(SampleSetSlot& slot, const uint8_t* data, uint64_t size);
    bool SlotReady(SampleSetSlot& slot);
    /// Gives back the pinned spooler request of a positional pending bank and forgets the request.
    void EndPendingRequest();
    void StopPlaying();

    SampleSetSlot m_slots[kSlotCount];
    int m_attached = kNone;
    int32_t m_pendingId = kNone;
    bool m_wanted = false;
    bool m_positional = false;
    SpoolPosition m_position;
    int32_t m_playingBank = kNone;
    int32_t m_playingSample = kNone;
    int m_playingSlot = kNone;
    uint32_t m_waitCount = 0;
};

/// Whether an "MS12"/"SS12" entry can be taken into a slot of `capacity` bytes: the header, the
/// bank record and its bytes, and the sample table (offset 0: none) inside the entry, and a bank id
/// the sound bank has.
bool CheckSpeechBankEntry(const uint8_t* data, uint64_t size, uint32_t capacity);

TAMSOL_SERVICE_TYPE(EWorldService_SoundBankStreamer, SoundBankStreamer);
