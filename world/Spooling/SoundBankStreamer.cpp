/*
 * Streams speech banks into a fixed set of slots, several resident and one streamed, with one
 * pending request at a time. RequestBank or RequestBankAt asks the spooler through RequestNew; the
 * loaded entry arrives in AttachChunk, which fills and uploads a slot, and IsReady closes the
 * request once the sound bank has taken it. A released slot keeps its bank until another entry
 * needs the place, so asking again can revive it without a load. Playing a sample here means
 * loading its subtitles from the slot's table.
 */
#include "world/Spooling/SoundBankStreamer.h"

#include "core/app/application/DevReport.h"
#include "core/files/ChunkArchive.h"
#include "core/files/DataFileReport.h"
#include "core/files/FourCC.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "sound/SoundBank.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/seams/HudSeams.h"

#include <cstring>

namespace
{
constexpr uint32_t kTag = fourCC("SGSB");
constexpr uint32_t kResidentMagic = fourCC("MS12");
constexpr uint32_t kStreamedMagic = fourCC("SS12");

uint32_t Word(const uint8_t* data, uint64_t at)
{
    uint32_t value = 0;
    // Copying lets the word sit at an unaligned offset. The offset is not checked here, so callers
    // have to know it lies inside the data.
    std::memcpy(&value, data + at, sizeof value);
    return value;
}

SoundBank* Banks()
{
    return ServiceTable[EService_SoundBank] != nullptr ? GetService<SoundBank>(EService_SoundBank) : nullptr;
}

SpoolableResourceManager* Spooler()
{
    return ServiceTable[EService_SpoolableResourceManager] != nullptr
               ? GetService<SpoolableResourceManager>(EService_SpoolableResourceManager)
               : nullptr;
}

bool IsBankId(int32_t bank)
{
    return bank >= 0 && bank < SoundBankStreamer::kBankCount;
}

/// The bank record's size: its sample data offset plus the sample data length.
uint64_t RecordBytes(const uint8_t* data, uint32_t record)
{
    // The sum is 64 bits wide so that two large words cannot wrap to a small size.
    return uint64_t(Word(data, record + 8)) + Word(data, record + 12);
}
} // namespace

// Accepts an entry when its header, magic, bank record and optional sample table fit. ReadEntry
// and Fill rely on this before they copy or use the bank number. The capacity is the slot's, so
// the same record can fit one slot and be too large for another.
bool CheckSpeechBankEntry(const uint8_t* data, uint64_t size, uint32_t capacity)
{
    using Streamer = SoundBankStreamer;
    if (data == nullptr || size < Streamer::kEntryHeaderBytes)
        return false;
    const uint32_t magic = Word(data, 0);
    if (magic != kResidentMagic && magic != kStreamedMagic)
        return false;
    const uint32_t record = Word(data, 8);
    if (record < Streamer::kEntryHeaderBytes || uint64_t(record) + Streamer::kRecordHeaderBytes > size)
        return false;
    const uint64_t bytes = RecordBytes(data, record);
    // The record was just found to start inside the entry, so size - record cannot wrap. The
    // record's first word is the bank number that Fill stores in the slot.
    if (bytes < Streamer::kRecordHeaderBytes || bytes > size - record || bytes > capacity ||
        Word(data, record) >= uint32_t(Streamer::kBankCount))
        return false;
    const uint32_t table = Word(data, 16);
    // An offset of 0 means the entry has no sample table, which is allowed.
    return table == 0 || (table >= Streamer::kEntryHeaderBytes && uint64_t(table) + Streamer::kTableBytes <= size);
}

SoundBankStreamer::SoundBankStreamer() : ChunkResource(kTag)
{
    SoundBank* const banks = Banks();
    for (int index = 0; index < kSlotCount; ++index)
    {
        SampleSetSlot& slot = m_slots[index];
        slot.m_capacity = index == kStreamedSlot ? kStreamedMemoryBytes : kResidentMemoryBytes;
        slot.m_memoryHandle = banks != nullptr ? banks->AllocateBankMemory(slot.m_capacity) : 0;
    }
}

SoundBankStreamer::~SoundBankStreamer()
{
    StopPlaying();
    SoundBank* const banks = Banks();
    for (SampleSetSlot& slot : m_slots)
    {
        // The bank is unloaded before the memory it was uploaded to is freed.
        Empty(slot);
        if (banks != nullptr)
            banks->FreeBankMemory(slot.m_memoryHandle);
    }
}

int SoundBankStreamer::FindSlot(int32_t bank) const
{
    // Empty slots hold kNone as their bank, so ids out of range are turned away before the
    // comparison.
    if (!IsBankId(bank))
        return kNone;
    for (int index = 0; index < kSlotCount; ++index)
        if (m_slots[index].m_bank == bank)
            return index;
    return kNone;
}

void SoundBankStreamer::ClearPending()
{
    m_pendingId = kNone;
    m_wanted = false;
    m_positional = false;
    m_position = SpoolPosition{};
}

void SoundBankStreamer::EndPendingRequest()
{
    // A positional request was made as pinned and is released with the same position and mode. One
    // without a position is just forgotten here.
    if (m_pendingId != kNone && m_positional)
    {
        if (SpoolableResourceManager* const spooler = Spooler())
            spooler->ReleaseEntity(EResourceKind_Audio, uint16_t(m_pendingId), &m_position, ERequestMode_Pinned);
    }
    ClearPending();
    m_waitCount = 0;
}

void SoundBankStreamer::RequestNew(int32_t bank, const SpoolPosition* position)
{
    SpoolableResourceManager* const spooler = Spooler();
    if (spooler != nullptr && spooler->IsLoaded(EResourceKind_Audio, uint16_t(bank)))
        return;
    if (const int index = FindSlot(bank); index != kNone)
    {
        // The bank is still in a slot, perhaps released earlier; marking it in use keeps
        // AttachChunk from choosing a resident slot for another bank, and no load is needed.
        m_slots[index].m_inUse = true;
        return;
    }
    m_pendingId = bank;
    m_positional = position != nullptr;
    m_wanted = false;
    m_position = position != nullptr ? *position : SpoolPosition{};
    m_waitCount = 0;
    // A position makes the request pinned, its absence replaceable. The release calls have to pass
    // the matching pair.
    if (spooler != nullptr)
        spooler->RequestEntity(EResourceKind_Audio, uint16_t(bank), position,
                               position != nullptr ? ERequestMode_Pinned : ERequestMode_Replaceable);
}

void SoundBankStreamer::CountRefusal()
{
    // Refused callers keep asking, and at the limit the positional request in their way is
    // released. If it cannot be dropped yet, the count stays, so the next refusal tries again.
    if (++m_waitCount >= kWaitLimit)
        ReleaseBank(m_pendingId);
}

// True means the caller need not ask again, false that another request is in the way. A pending
// request with a position is kept and the refusal counted; one without is given up for the new
// bank, unless it is loading or the streamed slot is in use.
bool SoundBankStreamer::RequestBankAt(int32_t bank, const SpoolPosition& position)
{
    if (!IsBankId(bank))
    {
        // Nothing can ever load it: the caller goes on without it rather than asking for ever.
        TAMSOL_DEV_REPORT("speech bank %d lies outside 0-351; the request is ignored\n", int(bank));
        return true;
    }
    if (m_pendingId != kNone)
    {
        if (bank == m_pendingId)
        {
            // Asking again for the pending bank takes back a release made while it was on its way.
            m_wanted = false;
            return true;
        }
        SpoolableResourceManager* const spooler = Spooler();
        if (m_slots[kStreamedSlot].m_inUse ||
            (spooler != nullptr && spooler->IsLoading(EResourceKind_Audio, uint16_t(m_pendingId))))
            return false;
        if (m_positional)
        {
            CountRefusal();
            return false;
        }
        if (spooler != nullptr)
            spooler->ReleaseEntity(EResourceKind_Audio, uint16_t(m_pendingId), nullptr, ERequestMode_Replaceable);
        ClearPending();
    }
    RequestNew(bank, &position);
    return true;
}

// Unlike RequestBankAt, this does not displace a pending request for another bank, and it answers
// false for an id out of range.
bool SoundBankStreamer::RequestBank(int32_t bank)
{
    if (!IsBankId(bank))
        return false;
    if (m_pendingId != kNone)
    {
        if (bank == m_pendingId)
        {
            m_wanted = false;
            return true;
        }
        if (m_positional)
            CountRefusal();
        return false;
    }
    RequestNew(bank, nullptr);
    return true;
}

// Drops a pending request if it can, and marks the bank's slot as free to reuse without unloading
// it. The answer is true when the request was dropped or is still loading, and false when just a
// slot was released or nothing matched.
bool SoundBankStreamer::ReleaseBank(int32_t bank)
{
    bool answer = false;
    if (m_pendingId != kNone && bank == m_pendingId)
    {
        SpoolableResourceManager* const spooler = Spooler();
        const bool loading = spooler != nullptr && spooler->IsLoading(EResourceKind_Audio, uint16_t(bank));
        if (!m_slots[kStreamedSlot].m_inUse && !loading)
        {
            if (spooler != nullptr)
            {
                if (m_positional)
                    spooler->ReleaseEntity(EResourceKind_Audio, uint16_t(bank), &m_position, ERequestMode_Pinned);
                else
                    spooler->ReleaseEntity(EResourceKind_Audio, uint16_t(bank), nullptr, ERequestMode_Replaceable);
            }
            ClearPending();
            m_waitCount = 0;
            answer = true;
        }
        else
        {
            // Too late to cancel, so the flag remembers the release; IsReady then frees the slot
            // as soon as the bank is in.
            m_wanted = true;
            answer = loading;
        }
    }
    if (const int index = FindSlot(bank); index != kNone)
        m_slots[index].m_inUse = false;
    return answer;
}

void SoundBankStreamer::StopPlaying()
{
    if (m_playingBank != kNone)
    {
        StopSubtitles();
    }
    m_playingBank = kNone;
    m_playingSample = kNone;
    m_playingSlot = kNone;
}

bool SoundBankStreamer::FindSubtitles(SampleSetSlot& slot, int32_t sample, SubtitleBlocks& out)
{
    if (sample < 0 || uint32_t(sample) >= kSamples)
        return false;
    const auto* const table = reinterpret_cast<const uint8_t*>(slot.m_table);
    const uint32_t entry = uint32_t(sample) * kSampleEntryBytes;
    // Both offsets count from the start of the table, and 0 means none. The text one must be even
    // because the table is indexed in two-byte units: offset 600 is element 300.
    const uint32_t subtitles = Word(table, entry + 4);
    const uint32_t text = Word(table, entry + 12);
    if (subtitles == 0 || text == 0 || subtitles >= kTableBytes || text >= kTableBytes || (text & 1u) != 0)
        return false;
    // These pointers lead into the slot's own table, so they are good until Empty clears it or
    // another entry is read into the slot.
    out.m_subtitles = table + subtitles;
    out.m_subtitleBytes = kTableBytes - subtitles;
    out.m_text = slot.m_table + text / 2;
    out.m_textBytes = kTableBytes - text;
    return true;
}

bool SoundBankStreamer::PlayBankSample(int32_t bank, int32_t sample)
{
    const int index = FindSlot(bank);
    SubtitleBlocks blocks;
    // Looked up before StopPlaying, so a missing bank or a sample without subtitles leaves the
    // current one running. A failure in LoadBankSubtitles comes after it and leaves nothing
    // playing.
    if (index == kNone || !FindSubtitles(m_slots[index], sample, blocks))
        return false;
    StopPlaying();
    if (!LoadBankSubtitles(blocks.m_subtitles, blocks.m_subtitleBytes, blocks.m_text, blocks.m_textBytes))
        return false;
    m_playingBank = bank;
    m_playingSample = sample;
    m_playingSlot = index;
    return true;
}

void SoundBankStreamer::StopBankSample(int32_t bank, int32_t sample)
{
    if (m_playingBank != kNone && bank == m_playingBank && sample == m_playingSample)
        StopPlaying();
}

void SoundBankStreamer::Empty(SampleSetSlot& slot)
{
    // Playback goes first, as its subtitles come from the table cleared below.
    if (m_playingSlot != kNone && &m_slots[m_playingSlot] == &slot)
        StopPlaying();
    if (slot.m_bank != kNone)
    {
        // The upload was made from m_memory, so the bank is unloaded before that storage is given
        // back.
        if (SoundBank* const banks = Banks())
            banks->UnloadBank(slot.m_bank);
    }
    slot.m_bank = kNone;
    // With nothing to wait for, an empty slot counts as ready.
    slot.m_ready = true;
    slot.m_inUse = false;
    std::vector<uint8_t>().swap(slot.m_memory);
    std::memset(slot.m_table, 0, sizeof slot.m_table);
}

bool SoundBankStreamer::ReadEntry(SampleSetSlot& slot, const uint8_t* data, uint64_t size)
{
    if (!CheckSpeechBankEntry(data, size, slot.m_capacity))
        return false;
    const uint32_t record = Word(data, 8);
    slot.m_memory.assign(data + record, data + record + RecordBytes(data, record));
    if (const uint32_t table = Word(data, 16); table != 0)
        std::memcpy(slot.m_table, data + table, kTableBytes);
    else
        std::memset(slot.m_table, 0, sizeof slot.m_table);
    return true;
}

// Expects a slot that Empty has cleared: on failure it drops the copied data but does not touch
// m_bank. The bank number comes from the record itself, not from the pending request.
bool SoundBankStreamer::Fill(SampleSetSlot& slot, const uint8_t* data, uint64_t size)
{
    SoundBank* const banks = Banks();
    if (banks == nullptr || !ReadEntry(slot, data, size))
        return false;
    const auto bank = int32_t(Word(slot.m_memory.data(), 0));
    if (!banks->UploadBank(slot.m_memoryHandle, bank, slot.m_memory.data(), uint32_t(slot.m_memory.size())))
    {
        std::vector<uint8_t>().swap(slot.m_memory);
        std::memset(slot.m_table, 0, sizeof slot.m_table);
        return false;
    }
    slot.m_bank = bank;
    slot.m_ready = false;
    slot.m_inUse = true;
    return true;
}

// Chooses a slot by the entry's magic: the first resident slot not in use, or the one streamed
// slot, whose bank is replaced even while in use. On success the request stays pending until
// IsReady finishes it; on failure it ends here.
void SoundBankStreamer::AttachChunk(const ChunkArchive& archive, uint32_t entryIndex)
{
    m_attached = kNone;
    const DataBounds data = archive.EntryBounds(entryIndex);
    // Data too short for a magic reads as 0 and falls through to the report below.
    const uint32_t magic = data.Size() >= 4 ? Word(data.Data(), 0) : 0;
    int index = kNone;
    if (magic == kResidentMagic)
    {
        for (int resident = 0; resident < kResidentSlots && index == kNone; ++resident)
            if (!m_slots[resident].m_inUse)
                index = resident;
        if (index == kNone)
            ReportLoadedEntry(entryIndex, kTag, "is a resident speech bank while all three resident slots are in use");
    }
    else if (magic == kStreamedMagic)
        index = kStreamedSlot;
    else
        ReportLoadedEntry(entryIndex, kTag, "is neither a resident (\"MS12\") nor a streamed (\"SS12\") speech bank");
    if (index != kNone)
    {
        SampleSetSlot& slot = m_slots[index];
        // The old bank goes before the new entry is checked, so a bad entry leaves the slot empty.
        Empty(slot);
        if (Fill(slot, data.Data(), data.Size()))
        {
            m_attached = index;
            return;
        }
        // Reported just when the entry is at fault; a missing sound bank or a refused upload ends
        // the request without a report.
        if (Banks() != nullptr && !CheckSpeechBankEntry(data.Data(), data.Size(), slot.m_capacity))
            ReportLoadedEntry(entryIndex, kTag, "holds a speech bank whose record or sample table lies outside it");
    }
    // Nothing was taken: the request it answered is over.
    EndPendingRequest();
}

bool SoundBankStreamer::SlotReady(SampleSetSlot& slot)
{
    if (!slot.m_ready)
    {
        SoundBank* const banks = Banks();
        // Without a sound bank or a bank in the slot, no upload could ever finish, so the slot
        // counts as ready rather than stalling the load.
        if (banks == nullptr || slot.m_bank == kNone ||
            (banks->MarkBankLoaded(slot.m_bank) && banks->IsBankLoaded(slot.m_bank)))
            slot.m_ready = true;
    }
    return slot.m_ready;
}

bool SoundBankStreamer::IsReady()
{
    if (m_attached == kNone)
        return true;
    SampleSetSlot& slot = m_slots[m_attached];
    if (!SlotReady(slot))
        return false;
    // The flag has to be read before EndPendingRequest, which clears it.
    if (m_wanted)
        slot.m_inUse = false;
    EndPendingRequest();
    m_attached = kNone;
    return true;
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<SoundBankStreamer>, EWorldService_SoundBankStreamer);
}};
