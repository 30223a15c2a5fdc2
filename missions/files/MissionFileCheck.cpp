/*
 * Measures a mission archive's chunks against their own sizes and answers the first fault found.
 * The walk opens the nested images and hands each remaining chunk, with its place, to a visitor;
 * the full check is that walk with CheckMissionChunk as the visitor. Place and tag together choose
 * the test, since a tag is checked only where it is expected. Sizes are summed in 64 bits, and a
 * count is read only after the chunk is known to hold its four bytes.
 */
#include "missions/files/MissionFileCheck.h"

#include "core/files/ChunkArchive.h"
#include "missions/files/MissionFileLayout.h"

#include <cstring>

using namespace MissionFileLayout;

namespace
{
// Indexed by the fault's number, so the order must match EMissionFileFault. A new fault needs its
// text at the same position: one left out at the end would leave a null pointer, and one left out
// in the middle would shift the later texts.
constexpr const char* kFaultTexts[EMissionFileFault_Count] = {
    "no fault",
    "the mission entry is no chunk archive image",
    "a LELD entry is no chunk archive image",
    "the LEAC entry is no chunk archive image",
    "the LENC entry is no chunk archive image",
    "a table chunk is shorter than its count",
    "the LESC string offsets run past the chunk",
    "a LESC string offset points outside the chunk",
    "a LESC string has no terminator",
    "LESB counts a bank but holds no bank id",
    "the LEPS bank ids run past the chunk",
    "the LEWC wire collections run past the chunk",
    "the LECO counters run past the chunk",
    "the LENE records run past the chunk",
    "the LEAS actor sets run past the chunk",
    "the LEND node records run past the chunk",
    "the LEAD actor records run past the chunk",
    "LEND counts more than 1024 nodes",
    "LEAD counts more than 1024 actors",
    "a LEPR property block runs past the chunk",
    "a LEPR property entry runs past the chunk",
    "FING is shorter than 50 bytes",
    "LEAT counts an animation but holds no animation id",
};

/// Fixed-size records after a count: the fault when they run past the chunk.
EMissionFileFault CheckRecords(const MissionChunk& chunk, uint32_t recordBytes, EMissionFileFault fault)
{
    // The 64-bit count keeps the product from wrapping: 0x40000000 records of 4 bytes would come
    // to 0 in 32 bits and seem to fit. The caller has already made sure the count itself is there.
    // Bytes left over after the records are accepted.
    const uint64_t count = ReadU32(chunk.m_data);
    return kCountBytes + count * recordBytes > chunk.m_size ? fault : EMissionFileFault_None;
}

/// Lists of 32-bit words, each after its own count ("LEWC", "LEAS").
EMissionFileFault CheckLists(const MissionChunk& chunk, uint32_t itemBytes, EMissionFileFault fault)
{
    const uint64_t lists = ReadU32(chunk.m_data);
    uint64_t at = kCountBytes;
    for (uint64_t i = 0; i < lists; ++i)
    {
        // Each list's count must lie in the chunk before it is read. As every list takes at least
        // 4 bytes, a huge list count runs into this test instead of looping on.
        if (at + kCountBytes > chunk.m_size)
            return fault;
        const uint64_t items = ReadU32(chunk.m_data + at);
        // Steps over the count and its items. In a 16-byte chunk with two lists, one item in the
        // first moves from 4 to 12, and an empty second ends at 16, which still fits.
        at += kCountBytes + items * itemBytes;
        if (at > chunk.m_size)
            return fault;
    }
    return EMissionFileFault_None;
}

EMissionFileFault CheckStrings(const MissionChunk& chunk)
{
    const uint64_t count = ReadU32(chunk.m_data);
    // The whole offset table must fit first, as the loop reads from it without further tests.
    if (kCountBytes + count * kStringOffsetBytes > chunk.m_size)
        return EMissionFileFault_StringOffsets;
    for (uint64_t i = 0; i < count; ++i)
    {
        const uint64_t offset = ReadU32(chunk.m_data + kCountBytes + i * kStringOffsetBytes);
        // Must come before the search below: it keeps the start inside the chunk and the remaining
        // length above 0.
        if (offset >= chunk.m_size)
            return EMissionFileFault_StringOutside;
        // The search is limited to the rest of the chunk, so a missing terminator can't lead it
        // into the bytes that follow.
        if (std::memchr(chunk.m_data + offset, 0, size_t(chunk.m_size - offset)) == nullptr)
            return EMissionFileFault_StringUnterminated;
    }
    return EMissionFileFault_None;
}

// Expects at least 4 bytes in the chunk, which CheckMissionChunk tests before calling.
EMissionFileFault CheckTable(const MissionChunk& chunk)
{
    switch (chunk.m_tag)
    {
    case kStringsTag:
        return CheckStrings(chunk);
    case kStreamedBankTag:
        // A zero count needs no id, so 4 bytes are enough; any other count needs 8, since just one
        // id is stored whatever the count says.
        return ReadU32(chunk.m_data) != 0 && chunk.m_size < kStreamedBankBytes ? EMissionFileFault_StreamedBank
                                                                               : EMissionFileFault_None;
    case kSoundBanksTag:
        return CheckRecords(chunk, kSoundBankIdBytes, EMissionFileFault_SoundBanks);
    case kWireCollectionsTag:
        return CheckLists(chunk, kWireBytes, EMissionFileFault_WireCollections);
    case kCountersTag:
        return CheckRecords(chunk, kCounterBytes, EMissionFileFault_Counters);
    case kNodeEntriesTag:
        return CheckRecords(chunk, kNodeEntryBytes, EMissionFileFault_NodeEntries);
    case kActorSetsTag:
        return CheckLists(chunk, kActorIndexBytes, EMissionFileFault_ActorSets);
    case kAnimationTag:
        // The count is signed here: a negative one means no animation, as 0 does. Above 0 the
        // chunk needs 6 bytes, the count and a 16-bit id.
        return int32_t(ReadU32(chunk.m_data)) > 0 && chunk.m_size < kAnimationBytes ? EMissionFileFault_Animation
                                                                                    : EMissionFileFault_None;
    default:
        return EMissionFileFault_None;
    }
}

EMissionFileFault CheckListRecords(const MissionChunk& chunk, uint32_t recordBytes, EMissionFileFault shortFault,
                                   EMissionFileFault countFault)
{
    if (chunk.m_size < kCountBytes)
        return EMissionFileFault_CountMissing;
    // Tested before the size, so a count of 1025 is reported as too many even if the chunk is also
    // too short. Exactly 1024 passes; for actors that takes 4 + 1024 * 16 = 16388 bytes.
    if (ReadU32(chunk.m_data) > kMaxRecords)
        return countFault;
    return CheckRecords(chunk, recordBytes, shortFault);
}

/// The end of the block at `offset`, or 0 when it runs past the chunk (and which fault).
uint64_t BlockEnd(const uint8_t* data, uint64_t size, uint64_t offset, EMissionFileFault* fault)
{
    if (offset + kCountBytes > size)
    {
        // PropertyBlockBytes passes null because it needs only the 0.
        if (fault != nullptr)
            *fault = EMissionFileFault_PropertyBlocks;
        return 0;
    }
    const uint64_t entries = ReadU32(data + offset);
    uint64_t at = offset + kCountBytes;
    for (uint64_t i = 0; i < entries; ++i)
    {
        if (at + kEntryHeaderBytes > size)
        {
            if (fault != nullptr)
                *fault = i == 0 ? EMissionFileFault_PropertyBlocks : EMissionFileFault_PropertyEntries;
            return 0;
        }
        // The value size comes from the file and may be anything up to 32 bits; the 64-bit sum
        // can't wrap past the test below.
        const uint64_t valueEnd = at + kEntryHeaderBytes + ReadU32(data + at + kEntrySizeOffset);
        if (valueEnd > size)
        {
            if (fault != nullptr)
                *fault = EMissionFileFault_PropertyEntries;
            return 0;
        }
        // Rounds up to the next multiple of 4: an entry at 8 with a 5-byte value ends at 21, so
        // the next starts at 24. The padding itself isn't required, so a last value that ends the
        // chunk at 21 is accepted.
        at = (valueEnd + kEntryAlignment - 1) / kEntryAlignment * kEntryAlignment;
    }
    return at;
}
} // namespace

const char* MissionFileFaultText(EMissionFileFault fault)
{
    // Numbers outside the enum, EMissionFileFault_Count included, get the "no fault" text rather
    // than an index past the table.
    return fault > EMissionFileFault_None && fault < EMissionFileFault_Count ? kFaultTexts[fault] : kFaultTexts[0];
}

EMissionFileFault CheckPropertyChunk(const uint8_t* data, uint64_t size)
{
    if (size < kCountBytes)
        return EMissionFileFault_CountMissing;
    const uint64_t blocks = ReadU32(data);
    uint64_t at = kCountBytes;
    for (uint64_t i = 0; i < blocks; ++i)
    {
        EMissionFileFault fault = EMissionFileFault_None;
        // Blocks lie back to back with no table of offsets, so the end of one is the only way to
        // find the next. On a fault the end is 0, which is why the fault is tested before the next
        // pass.
        at = BlockEnd(data, size, at, &fault);
        if (fault != EMissionFileFault_None)
            return fault;
    }
    return EMissionFileFault_None;
}

uint64_t PropertyBlockBytes(const uint8_t* data, uint64_t size, uint64_t offset)
{
    const uint64_t end = BlockEnd(data, size, offset, nullptr);
    // Adding the result to the offset gives the next block's start. An empty block answers 4, its
    // count alone; 0 means the block doesn't fit.
    return end > offset ? end - offset : 0;
}

EMissionFileFault CheckMissionChunk(const MissionChunk& chunk)
{
    // Property chunks are checked in both nested places, but actor and node records only in their
    // own; an actor record chunk among the nodes passes unread.
    if (chunk.m_place != EMissionChunkPlace_Mission)
    {
        if (chunk.m_tag == kPropertiesTag)
            return CheckPropertyChunk(chunk.m_data, chunk.m_size);
        if (chunk.m_place == EMissionChunkPlace_Actors && chunk.m_tag == kActorRecordsTag)
            return CheckListRecords(chunk, kActorRecordBytes, EMissionFileFault_ActorRecords,
                                    EMissionFileFault_TooManyActors);
        if (chunk.m_place == EMissionChunkPlace_Nodes && chunk.m_tag == kNodeRecordsTag)
            return CheckListRecords(chunk, kNodeRecordBytes, EMissionFileFault_NodeRecords,
                                    EMissionFileFault_TooManyNodes);
        return EMissionFileFault_None;
    }
    switch (chunk.m_tag)
    {
    case kInfoTag:
        // This chunk has no count, so it is held to a fixed size: 2 bytes of id and 48 of blocks.
        // A longer one passes.
        return chunk.m_size < kInfoBytes ? EMissionFileFault_Info : EMissionFileFault_None;
    case kStringsTag:
    case kStreamedBankTag:
    case kSoundBanksTag:
    case kWireCollectionsTag:
    case kCountersTag:
    case kNodeEntriesTag:
    case kActorSetsTag:
    case kAnimationTag:
        // The one place that guarantees the count for CheckTable; a new table tag must be added to
        // this list as well as there.
        return chunk.m_size < kCountBytes ? EMissionFileFault_CountMissing : CheckTable(chunk);
    default:
        return EMissionFileFault_None;
    }
}

namespace
{
EMissionFileFault WalkImage(const uint8_t* image, uint64_t size, EMissionChunkPlace place,
                            const std::function<EMissionFileFault(const MissionChunk&)>& visit)
{
    ChunkArchive archive;
    // The place tells which kind of image failed to open, and so which fault to answer.
    if (!archive.AttachImage(image, size))
        return place == EMissionChunkPlace_Actors  ? EMissionFileFault_ActorImage
               : place == EMissionChunkPlace_Nodes ? EMissionFileFault_NodeImage
                                                   : EMissionFileFault_MissionImage;
    for (uint32_t i = 0; i < archive.EntryCount(); ++i)
    {
        const MissionChunk chunk{archive.EntryTag(i), place, archive.EntryData(i), archive.EntrySize(i)};
        EMissionFileFault fault = EMissionFileFault_None;
        // Only the mission level descends, so the recursion goes one level down at most. The
        // visitor gets the contents of these two images, not the image chunks themselves; the same
        // tags deeper down are visited as plain chunks.
        if (place == EMissionChunkPlace_Mission && chunk.m_tag == kActorChunkTag)
            fault = WalkImage(chunk.m_data, chunk.m_size, EMissionChunkPlace_Actors, visit);
        else if (place == EMissionChunkPlace_Mission && chunk.m_tag == kNodeChunkTag)
            fault = WalkImage(chunk.m_data, chunk.m_size, EMissionChunkPlace_Nodes, visit);
        else
            fault = visit(chunk);
        if (fault != EMissionFileFault_None)
            return fault;
    }
    return EMissionFileFault_None;
}
} // namespace

EMissionFileFault WalkMissionChunks(const uint8_t* image, uint64_t size,
                                    const std::function<EMissionFileFault(const MissionChunk&)>& visit)
{
    ChunkArchive archive;
    // An archive that opens but holds no mission data entry gives no fault, and the visitor is
    // never called.
    if (image == nullptr || !archive.AttachImage(image, size))
        return EMissionFileFault_Archive;
    for (uint32_t i = 0; i < archive.EntryCount(); ++i)
    {
        if (archive.EntryTag(i) != kMissionDataTag)
            continue;
        const EMissionFileFault fault =
            WalkImage(archive.EntryData(i), archive.EntrySize(i), EMissionChunkPlace_Mission, visit);
        if (fault != EMissionFileFault_None)
            return fault;
    }
    return EMissionFileFault_None;
}

EMissionFileFault CheckMissionImage(const uint8_t* image, uint64_t size)
{
    // The visitor's fault ends the walk, so the result is the first fault in archive order, not
    // the gravest.
    return WalkMissionChunks(image, size, [](const MissionChunk& chunk) { return CheckMissionChunk(chunk); });
}
