/*
 * Reads a city layout from a chunk archive in memory and then answers which store entry belongs to
 * an entity index. Read finds the tables by tag, checks counts, offsets and cell values, and takes
 * over the result only when every check has passed. The lookups rely on those checked counts, but
 * still test each table's size, since the list tables are not measured against their counts while
 * reading.
 */
#include "world/Spooling/CityLayoutIndex.h"

#include "core/files/ChunkArchive.h"
#include "core/files/FourCC.h"

#include <cmath>
#include <cstring>

namespace
{
// The last field read from the main index is the single byte at offset 32, hence 33 bytes.
constexpr uint32_t kMainIndexBytes = 33;
// The counts used are the words at offsets 0 and 8, so 12 bytes must be there.
constexpr uint32_t kCountsBytes = 12;
constexpr uint32_t kPairBytes = 8;

uint32_t Word(const DataBounds& data, uint64_t offset)
{
    uint32_t value = 0;
    // A word reaching past the end reads as 0. The 64-bit offset keeps the sum from wrapping for
    // any 32-bit offset in the data, and the copy works at unaligned offsets.
    if (offset + sizeof value <= data.Size())
        std::memcpy(&value, data.Data() + offset, sizeof value);
    return value;
}

float Float(const DataBounds& data, uint64_t offset)
{
    float value = 0.0f;
    if (offset + sizeof value <= data.Size())
        std::memcpy(&value, data.Data() + offset, sizeof value);
    return value;
}

/// The `bytes` bytes at `offset` within `data`, or empty bounds when they reach past it.
DataBounds Part(const DataBounds& data, uint64_t offset, uint64_t bytes, bool& fits)
{
    // Comparing with the bytes left avoids an overflowing sum: 20 bytes at offset 90 of 100 fail
    // because only 10 remain.
    fits = offset <= data.Size() && bytes <= data.Size() - offset;
    return fits ? DataBounds(data.Data() + offset, bytes) : DataBounds();
}
} // namespace

uint32_t CityLayoutIndex::GridSizeFor(uint32_t regionCount)
{
    // The 0.1 keeps a root that lands just under a whole number from losing a row. It also rounds
    // near squares up: 225 gives 15, and so does 224 (14.97 + 0.1), while 200 gives 14.
    const uint32_t n = uint32_t(std::floor(std::sqrt(double(regionCount)) + 0.1));
    return n < kMaxGridSize ? n : kMaxGridSize;
}

CityLayoutIndex::EFault CityLayoutIndex::Read(const DataBounds& data)
{
    Clear();
    ChunkArchive archive;
    if (data.IsEmpty() || !archive.AttachImage(data.Data(), data.Size()))
        return EFault_NotArchive;
    // Filled in a local object so that an early return with a fault leaves this one cleared, not
    // half read.
    CityLayoutIndex index;
    bool hasMain = false;
    bool hasCounts = false;
    for (uint32_t i = 0; i < archive.EntryCount(); ++i)
    {
        const uint32_t tag = archive.EntryTag(i);
        const DataBounds bounds = archive.EntryBounds(i);
        // The first entry of each tag counts.
        if (tag == fourCC("GILH") && !hasCounts)
            index.m_counts = bounds, hasCounts = true;
        else if (tag == fourCC("GESI") && !hasMain)
            index.m_mainIndex = bounds, hasMain = true;
        else if (tag == fourCC("GRIL") && index.m_regionList.Data() == nullptr)
            index.m_regionList = bounds;
        else if (tag == fourCC("GSIL") && index.m_superRegionList.Data() == nullptr)
            index.m_superRegionList = bounds;
        else if (tag == fourCC("IRLU") && index.m_interiorList.Data() == nullptr)
            index.m_interiorList = bounds;
    }
    // This size check must stay ahead of the direct read of byte 32 below, which has no bounds
    // test of its own.
    if (!hasMain || index.m_mainIndex.Size() < kMainIndexBytes)
        return EFault_NoMainIndex;
    if (!hasCounts || index.m_counts.Size() < kCountsBytes)
        return EFault_NoCounts;

    const DataBounds& main = index.m_mainIndex;
    index.m_superRegionCount = Word(main, 0);
    index.m_regionCount = Word(index.m_counts, 0);
    index.m_lookupInteriorCount = Word(index.m_counts, 8);
    // Without the marker word the interior count stays 0, so GetInterior refuses every index and
    // the interior table is not looked for.
    const bool interiors = Word(main, 16) == kInteriorsPresent;
    index.m_interiorCount = interiors ? Word(main, 20) : 0;
    index.m_superRegionZones = main.Data()[32];
    if (index.m_superRegionCount > kMaxSuperRegions)
        return EFault_TooManySuperRegions;
    if (index.m_interiorCount > kMaxInteriors || index.m_lookupInteriorCount > kMaxInteriors)
        return EFault_TooManyInteriors;
    if (index.m_regionCount > kMaxRegions)
        return EFault_TooManyRegions;
    if (index.m_superRegionZones > kMaxSuperRegionZones)
        return EFault_TooManyZones;
    // Derived only after the region count has passed its limit; the cell table's size follows from
    // it, at one byte per cell.
    index.m_gridSize = GridSizeFor(index.m_regionCount);

    bool fits = false;
    const uint64_t cellBytes = uint64_t(index.m_gridSize) * index.m_gridSize;
    index.m_cells = Part(main, Word(main, 12), cellBytes, fits);
    if (!fits)
        return EFault_CellTablePastIndex;
    for (uint64_t i = 0; i < cellBytes; ++i)
    {
        const uint8_t superRegion = index.m_cells.Data()[i];
        // With 5 super regions a cell may hold 0 to 4. The value 0 passes even when the layout has
        // no super regions.
        if (superRegion != 0 && superRegion >= index.m_superRegionCount)
            return EFault_CellPastSuperRegions;
    }
    if (interiors)
    {
        index.m_interiors = Part(main, Word(main, 24), uint64_t(index.m_interiorCount) * kInteriorRecordBytes, fits);
        if (!fits)
            return EFault_InteriorTablePastIndex;
    }
    index.m_loaded = true;
    *this = index;
    return EFault_None;
}

uint8_t CityLayoutIndex::CellSuperRegion(uint32_t i) const
{
    // A cell outside the grid answers 0, the same as a cell that stores 0.
    return i < m_cells.Size() ? m_cells.Data()[i] : 0;
}

bool CityLayoutIndex::GetInterior(uint32_t i, Interior& out) const
{
    if (i >= m_interiorCount)
        return false;
    // Each record begins with four floats: x, z, radius and the inner value, at offsets 0, 4, 8
    // and 12.
    const uint64_t at = uint64_t(i) * kInteriorRecordBytes;
    out.m_x = Float(m_interiors, at);
    out.m_z = Float(m_interiors, at + 4);
    out.m_radius = Float(m_interiors, at + 8);
    out.m_innerValue = Float(m_interiors, at + 12);
    return true;
}

// Scans pairs of a key word and a value word in order, so the first match wins if a key occurs
// twice. `first` and `count` are in pairs, not bytes: pair 3 starts at byte 24.
int32_t CityLayoutIndex::FindPair(const DataBounds& table, uint32_t first, uint32_t count, int32_t entityIndex) const
{
    for (uint32_t i = first; i < first + count; ++i)
    {
        const uint64_t at = uint64_t(i) * kPairBytes;
        if (at + kPairBytes > table.Size())
            return kNoEntry;   // the table is shorter than its count
        if (int32_t(Word(table, at)) == entityIndex)
            return int32_t(Word(table, at + 4));
    }
    return kNoEntry;
}

int32_t CityLayoutIndex::FindInterior(int32_t entityIndex) const
{
    // The list holds two runs of equal length, the second for indices from kInnerInteriorBase up.
    // With a count of 3, pairs 0 to 2 are searched for the lower indices and pairs 3 to 5 for the
    // others.
    const uint32_t count = m_lookupInteriorCount;
    return entityIndex >= kInnerInteriorBase ? FindPair(m_interiorList, count, count, entityIndex)
                                             : FindPair(m_interiorList, 0, count, entityIndex);
}

int32_t CityLayoutIndex::FindEntry(int storeKind, int32_t entityIndex) const
{
    if (!m_loaded || entityIndex < 0)
        return kNoEntry;
    int32_t entry = kNoEntry;
    switch (storeKind)
    {
    case EStoreKind_Regions0:
        if (entityIndex <= kLastRegionIndex)
        {
            // This table is indexed directly, one word per entity: index 5 reads bytes 20 to 23.
            // Indices above the last region go to the interior pairs instead.
            const uint64_t at = uint64_t(entityIndex) * 4;
            entry = at + 4 <= m_superRegionList.Size() ? int32_t(Word(m_superRegionList, at)) : kNoEntry;
        }
        else
        {
            entry = FindInterior(entityIndex);
        }
        break;
    case EStoreKind_Regions:
        entry = FindPair(m_regionList, 0, m_regionCount, entityIndex);
        break;
    case EStoreKind_Interiors:
        entry = FindInterior(entityIndex);
        break;
    default:
        break;
    }
    // Stored values can be negative; folding them into kNoEntry leaves callers a single failure
    // value to test.
    return entry < 0 ? kNoEntry : entry;
}

// Gives the buffer size that is enough for any one entry of the tag, or 0 when the archive has
// none.
uint32_t CityLayoutIndex::LargestEntryBuffer(const ChunkArchive& archive, uint32_t tag)
{
    uint32_t largest = 0;
    for (uint32_t i = 0; i < archive.EntryCount(); ++i)
        if (archive.EntryTag(i) == tag && archive.EntryBufferSize(i) > largest)
            largest = archive.EntryBufferSize(i);
    return largest;
}

// The limits are written out in these strings, so a change to the kMax constants has to be
// repeated here by hand.
const char* CityLayoutIndex::FaultText(EFault fault)
{
    switch (fault)
    {
    case EFault_None: return "no fault";
    case EFault_NotArchive: return "its \"GEGL\" entry is not a chunk archive";
    case EFault_NoMainIndex: return "its \"GEGL\" entry holds no whole \"GESI\" main index";
    case EFault_NoCounts: return "its \"GEGL\" entry holds no whole \"GILH\" counts";
    case EFault_TooManySuperRegions: return "more than 19 super regions";
    case EFault_TooManyInteriors: return "more than 16 interiors";
    case EFault_TooManyRegions: return "more than 225 regions";
    case EFault_TooManyZones: return "more than 3 super-region zones";
    case EFault_CellTablePastIndex: return "its cell table reaches past the main index";
    case EFault_InteriorTablePastIndex: return "its interior table reaches past the main index";
    case EFault_CellPastSuperRegions: return "a cell names a super region the layout does not have";
    }
    // Reached only by a value outside the enumeration.
    return "unknown fault";
}
