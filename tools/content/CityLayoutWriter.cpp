/*
 * Builds a city layout file in memory from a spec: a streamed archive whose first entry is itself
 * an archive image, the index that says which entry holds each block. Plan numbers the blocks
 * before they are added, WriteIndex stores those numbers in lookup tables, and WriteFile then adds
 * the blocks in that same order. The two orders must change together, or the tables point at the
 * wrong blocks. Overrides in the spec can make offsets, counts and table lengths disagree with the
 * data.
 */
#include "tools/content/CityLayoutWriter.h"

#include "core/files/ChunkArchiveWriter.h"
#include "core/files/FourCC.h"
#include "world/Spooling/CityLayoutIndex.h"

#include <cstring>

namespace CityLayoutWriter
{
namespace
{
constexpr uint8_t kBlockVersion = 1;
constexpr uint32_t kMainIndexHeaderBytes = 36;
constexpr uint32_t kSuperRegionListWords = CityLayoutIndex::kLastRegionIndex + 1;

/// Where each entity's block lies in the file.
struct EntryPlan
{
    std::vector<int32_t> m_superRegionList;   ///< by entity index
    std::vector<int32_t> m_regions;           ///< by region number
    std::vector<int32_t> m_outer;
    std::vector<int32_t> m_inner;
};

// Entry 0 is the index, so numbering starts at 1, and -1 marks what has no block. With three super
// regions counting number 0, two regions and one interior with an inner part, the list begins 1,
// 2, 3, the regions get 4 and 5, the outer part 6 and the inner part 7.
EntryPlan Plan(const CityLayoutSpec& spec)
{
    EntryPlan plan;
    int32_t next = 1;
    plan.m_superRegionList.assign(kSuperRegionListWords, -1);
    // Slot 0 stands for the permanent region, which WriteFile adds right after the index.
    plan.m_superRegionList[0] = next++;
    for (uint32_t i = 1; i < spec.m_superRegionCount && i < kSuperRegionListWords; ++i)
        plan.m_superRegionList[i] = next++;
    for (uint32_t i = 0; i < spec.m_regionCount; ++i)
        plan.m_regions.push_back(next++);
    for (size_t i = 0; i < spec.m_interiors.size(); ++i)
        plan.m_outer.push_back(next++);
    for (const CityLayoutSpec::Interior& interior : spec.m_interiors)
        plan.m_inner.push_back(interior.m_innerValue > 0.0f ? next++ : -1);
    return plan;
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    out.insert(out.end(), bytes, bytes + 4);
}

void PutFloat(std::vector<uint8_t>& out, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    Put32(out, bits);
}

void Set32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    std::memcpy(out.data() + at, &value, 4);
}

// The header is filled in last, once the interior table's offset is known.
std::vector<uint8_t> MainIndex(const CityLayoutSpec& spec)
{
    const uint32_t n = CityLayoutIndex::GridSizeFor(spec.m_regionCount);
    std::vector<uint8_t> out(kMainIndexHeaderBytes, 0);
    const uint32_t cellOffset = kMainIndexHeaderBytes;
    std::vector<uint8_t> cells = spec.m_cells;
    // A short cell list is filled up with super region 0 and a long one cut, so the table has n *
    // n bytes.
    cells.resize(size_t(n) * n, 0);
    out.insert(out.end(), cells.begin(), cells.end());
    // The interior table starts on a 16-byte boundary: a 4 by 4 grid ends at 36 + 16 = 52 and is
    // padded to 64.
    while (out.size() % 16 != 0)
        out.push_back(0);
    const uint32_t interiorOffset = uint32_t(out.size());
    for (const CityLayoutSpec::Interior& interior : spec.m_interiors)
    {
        PutFloat(out, interior.m_x);
        PutFloat(out, interior.m_z);
        PutFloat(out, interior.m_radius);
        PutFloat(out, interior.m_innerValue);
        out.resize(out.size() + CityLayoutIndex::kInteriorRecordBytes - 16, 0);
    }
    Set32(out, 0, spec.m_superRegionCount);
    // An override of 0 counts as given here; only a negative one keeps the real offset.
    Set32(out, 12, spec.m_cellTableOffset >= 0 ? uint32_t(spec.m_cellTableOffset) : cellOffset);
    const bool interiors = !spec.m_interiors.empty() || spec.m_interiorCountOverride > 0;
    Set32(out, 16, interiors ? CityLayoutIndex::kInteriorsPresent : 0);
    Set32(out, 20, spec.m_interiorCountOverride >= 0 ? uint32_t(spec.m_interiorCountOverride)
                                                     : uint32_t(spec.m_interiors.size()));
    Set32(out, 24, spec.m_interiorTableOffset >= 0 ? uint32_t(spec.m_interiorTableOffset) : interiorOffset);
    out[32] = spec.m_superRegionZones;
    return out;
}

// A negative count writes the list as it is; otherwise the list is cut or filled with -1 words to
// that length.
std::vector<uint8_t> Words(const std::vector<int32_t>& words, int64_t count)
{
    std::vector<uint8_t> out;
    const size_t total = count >= 0 ? size_t(count) : words.size();
    for (size_t i = 0; i < total; ++i)
        Put32(out, i < words.size() ? uint32_t(words[i]) : 0xFFFFFFFFu);
    return out;
}

// With a count of 2, the single pair (0, 4) becomes 0, 4, -1, -1.
std::vector<uint8_t> Pairs(const std::vector<std::pair<int32_t, int32_t>>& pairs, int64_t count)
{
    std::vector<uint8_t> out;
    const size_t total = count >= 0 ? size_t(count) : pairs.size();
    for (size_t i = 0; i < total; ++i)
    {
        const auto pair = i < pairs.size() ? pairs[i] : std::pair<int32_t, int32_t>{-1, -1};
        Put32(out, uint32_t(pair.first));
        Put32(out, uint32_t(pair.second));
    }
    return out;
}

bool Add(ChunkArchiveWriter& writer, uint32_t tag, uint8_t version, const std::vector<uint8_t>& data, const char* name,
         std::string& error)
{
    if (writer.AddEntry(tag, version, data.data(), uint32_t(data.size()), name))
        return true;
    error = std::string("cannot add the layout's ") + name;
    return false;
}
} // namespace

bool WriteIndex(const CityLayoutSpec& spec, std::vector<uint8_t>& out, std::string& error)
{
    const EntryPlan plan = Plan(spec);
    std::vector<uint8_t> counts;
    Put32(counts, spec.m_regionCount);
    Put32(counts, 0);
    // The same override as in the main index, so both counts agree.
    Put32(counts, spec.m_interiorCountOverride >= 0 ? uint32_t(spec.m_interiorCountOverride)
                                                    : uint32_t(spec.m_interiors.size()));
    std::vector<std::pair<int32_t, int32_t>> regions;
    for (size_t i = 0; i < plan.m_regions.size(); ++i)
        regions.push_back({int32_t(i), plan.m_regions[i]});
    std::vector<std::pair<int32_t, int32_t>> interiors;
    for (size_t i = 0; i < plan.m_outer.size(); ++i)
        interiors.push_back({int32_t(i), plan.m_outer[i]});
    // Each interior gets a second pair whose key is raised by the base, with entry -1 when it has
    // no inner part, so the table holds two pairs per interior.
    for (size_t i = 0; i < plan.m_inner.size(); ++i)
        interiors.push_back({CityLayoutIndex::kInnerInteriorBase + int32_t(i), plan.m_inner[i]});

    ChunkArchiveWriter writer(EChunkLayout_Image);
    return Add(writer, fourCC("GESI"), 1, MainIndex(spec), "GESI", error) &&
           Add(writer, fourCC("GILH"), 1, counts, "GILH", error) &&
           Add(writer, fourCC("GSIL"), 1, Words(plan.m_superRegionList, spec.m_superRegionListWords), "GSIL", error) &&
           Add(writer, fourCC("GRIL"), 1, Pairs(regions, spec.m_regionListPairs), "GRIL", error) &&
           Add(writer, fourCC("IRLU"), 1, Pairs(interiors, spec.m_interiorListPairs), "IRLU", error) &&
           writer.Write(out, error);
}

bool WriteFile(const CityLayoutSpec& spec, std::vector<uint8_t>& out, std::string& error)
{
    std::vector<uint8_t> index;
    if (!WriteIndex(spec, index, error))
        return false;
    std::vector<uint8_t> block = spec.m_block;
    if (block.empty())
    {
        ChunkArchiveWriter empty(EChunkLayout_Image);
        if (!empty.Write(block, error))
            return false;
    }
    // The list may be shorter than the number of blocks: a missing or empty image falls back to
    // the shared block.
    const auto own = [&block](const std::vector<std::vector<uint8_t>>& blocks, size_t i) -> const std::vector<uint8_t>& {
        return i < blocks.size() && !blocks[i].empty() ? blocks[i] : block;
    };
    const EntryPlan plan = Plan(spec);
    ChunkArchiveWriter writer(EChunkLayout_Streamed);
    if (!Add(writer, fourCC("GEGL"), spec.m_indexVersion, index, "GEGL", error) ||
        !Add(writer, fourCC("GEGR"), kBlockVersion, spec.m_permanentBlock.empty() ? block : spec.m_permanentBlock,
             "PermRegion", error))
        return false;
    // The loop bounds must match Plan's; number 0 is left out because its slot names the permanent
    // region.
    for (uint32_t i = 1; i < spec.m_superRegionCount && i < kSuperRegionListWords; ++i)
        if (!Add(writer, fourCC("GESR"), kBlockVersion, block, "SuperRegion", error))
            return false;
    for (size_t i = 0; i < plan.m_regions.size(); ++i)
        if (!Add(writer, fourCC("GEIR"), kBlockVersion, own(spec.m_regionBlocks, i), "Region", error))
            return false;
    for (size_t i = 0; i < plan.m_outer.size(); ++i)
        if (!Add(writer, fourCC("IRCT"), kBlockVersion, own(spec.m_interiorBlocks, i), "ExtInterior", error))
            return false;
    // Interiors without an inner part used up no entry number in Plan, so skipping them here keeps
    // the order in step.
    for (const int32_t entry : plan.m_inner)
        if (entry >= 0 && !Add(writer, fourCC("GESR"), kBlockVersion, block, "IntInterior", error))
            return false;
    return writer.Write(out, error);
}
}
