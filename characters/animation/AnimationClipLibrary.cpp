/*
 * Maps clip keys to the clips now resident. AttachData checks the streamed index, keeps a pointer
 * into it and sizes two side arrays by entry number; RegisterClip and UnregisterClip then find an
 * entry by its key and fill or clear its slot. The index bytes are not copied, so they must stay
 * in place until DetachChunk. Each attach empties the slots, so clips have to be registered after
 * it.
 */
#include "characters/animation/AnimationClipLibrary.h"

#include "characters/animation/AnimationFormat.h"
#include "core/files/DataFileReport.h"
#include "core/files/ChunkArchive.h"
#include "core/files/FourCC.h"

using namespace AnimationFormat;

AnimationClipLibrary::AnimationClipLibrary() : ChunkResource(fourCC("AIDX"))
{
}

const char* AnimationClipLibrary::CheckIndex(const uint8_t* data, uint32_t size)
{
    // Must pass before the count is read from the header.
    if (data == nullptr || size < kIndexHeaderSize)
        return "the clip index has no header";
    const int16_t count = Read<int16_t>(data + kIndexCountOffset);
    if (count < 0)
        return "the clip index has a negative count";
    // The product is taken in 64 bits so that it cannot wrap and slip under the size.
    if (kIndexHeaderSize + uint64_t(count) * kIndexRecordSize > size)
        return "the clip index runs past its entry";
    for (int32_t i = 1; i < count; ++i)
    {
        const uint8_t* const record = data + kIndexHeaderSize + kIndexRecordSize * uint32_t(i);
        // FindEntry depends on this order. Equal neighbours are refused too, so a key names at
        // most one entry.
        if (Read<uint32_t>(record) <= Read<uint32_t>(record - kIndexRecordSize))
            return "the clip index's keys do not strictly rise";
    }
    return nullptr;
}

void AnimationClipLibrary::AttachChunk(const ChunkArchive& archive, uint32_t entryIndex)
{
    const uint8_t* const data = archive.EntryData(entryIndex);
    const uint32_t size = archive.EntrySize(entryIndex);
    // Checked here only to get the text for the report; AttachData checks again and answers just
    // true or false.
    if (const char* const fault = CheckIndex(data, size))
        ReportLoadedEntry(entryIndex, GetTag(), fault);
    AttachData(data, size);
}

bool AnimationClipLibrary::AttachData(const uint8_t* data, uint32_t size)
{
    // Comes before the check, so a refused index leaves the library empty instead of keeping the
    // old one.
    DetachChunk();
    if (CheckIndex(data, size) != nullptr)
        return false;
    m_count = uint32_t(Read<int16_t>(data + kIndexCountOffset));
    m_entries = data + kIndexHeaderSize;
    m_clips.assign(m_count, AnimationClip());
    m_rootOffsets.assign(m_count, 0);
    return true;
}

void AnimationClipLibrary::DetachChunk()
{
    m_entries = nullptr;
    m_count = 0;
    m_registered = 0;
    m_clips.clear();
    m_rootOffsets.clear();
}

NameKey AnimationClipLibrary::GetEntryKey(uint32_t entry) const
{
    // With nothing attached m_count is 0, so this test also keeps the null table from being read.
    // The 0 answered here is not marked as a failure.
    return entry < m_count ? Read<uint32_t>(m_entries + kIndexRecordSize * entry) : 0;
}

uint16_t AnimationClipLibrary::GetPinWord(uint32_t entry) const
{
    return entry < m_count ? Read<uint16_t>(m_entries + kIndexRecordSize * entry + kIndexPinOffset) : 0;
}

AnimationClip AnimationClipLibrary::GetClip(uint32_t entry) const
{
    return entry < m_count ? m_clips[entry] : AnimationClip();
}

uint16_t AnimationClipLibrary::GetRootTrackOffset(uint32_t entry) const
{
    return entry < m_count ? m_rootOffsets[entry] : 0;
}

int32_t AnimationClipLibrary::ScanEntry(NameKey key) const
{
    // The attached index's keys strictly rise, so the search finds the one entry a scan would.
    return FindEntry(key);
}

bool AnimationClipLibrary::RegisterClip(const AnimationClip& clip)
{
    const int32_t entry = ScanEntry(clip.GetKey());
    // The first clip of a key keeps the slot until it is unregistered; a later one does not
    // replace it.
    if (entry == kNoEntry || !m_clips[uint32_t(entry)].IsNull())
        return false;
    m_clips[uint32_t(entry)] = clip;
    m_rootOffsets[uint32_t(entry)] = uint16_t(clip.RootTrackOffset());
    ++m_registered;
    return true;
}

void AnimationClipLibrary::UnregisterClip(const AnimationClip& clip)
{
    const int32_t entry = ScanEntry(clip.GetKey());
    // Clips compare by data address, not by key. A second clip of the same key, refused at
    // registration, therefore cannot clear the slot of the first when its own set goes away.
    if (entry == kNoEntry || !(m_clips[uint32_t(entry)] == clip))
        return;
    m_clips[uint32_t(entry)] = AnimationClip();
    m_rootOffsets[uint32_t(entry)] = 0;
    --m_registered;
}

int32_t AnimationClipLibrary::FindEntry(NameKey key) const
{
    int32_t low = 0;
    // An empty index gives high = −1, so the loop is skipped and kNoEntry is answered. The count
    // comes from a 16-bit value, so low + high cannot overflow.
    int32_t high = int32_t(m_count) - 1;
    while (low <= high)
    {
        const int32_t middle = (low + high) / 2;
        const NameKey found = GetEntryKey(uint32_t(middle));
        if (key < found)
            high = middle - 1;
        else if (key > found)
            low = middle + 1;
        else
            return middle;
    }
    return kNoEntry;
}
