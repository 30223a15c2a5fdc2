/*
 * Checks a city layout and prints its contents as text. The "GEGL" entry is found and read into
 * the index, then each other entry is opened as an inner archive and its tags are kept. Only when
 * all of that has passed does printing begin, so a refused file leaves no partial listing on
 * stdout. The index supplies the counts, cells and entity-to-entry lookups, while the archive
 * supplies tags and buffer sizes.
 */
#include "tools/LayoutCommand.h"

#include "core/files/ChunkArchive.h"
#include "core/files/FourCC.h"
#include "tools/CommandFiles.h"
#include "world/Spooling/CityLayoutIndex.h"
#include "world/Spooling/CityLayoutReader.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

const char* const kLayoutUsage = "  layout FILE            print a city layout: counts, grid, interiors, blocks, zone sizes\n";

namespace
{
constexpr uint64_t kMaxLayoutBytes = uint64_t(1) << 30;

int Refuse(const std::string& file, const std::string& what)
{
    std::fprintf(stderr, "tamsol-data layout: %s: %s\n", file.c_str(), what.c_str());
    return 1;
}

/// One entity's line: its name, its entry, the entry's tag and buffer, or "none".
void PrintEntity(const ChunkArchive& archive, const CityLayoutIndex& index, const char* name, int32_t entityIndex,
                 int storeKind)
{
    // FindEntry answers from the index alone, so its number is checked against the archive before
    // any entry is read with it. In an archive of 10 entries, an answer of 12 becomes kNoEntry and
    // prints as "no block". This needs kNoEntry to be negative.
    int32_t entry = index.FindEntry(storeKind, entityIndex);
    if (entry >= 0 && uint32_t(entry) >= archive.EntryCount())
        entry = CityLayoutIndex::kNoEntry;
    if (entry < 0)
    {
        std::printf("%s %d: no block\n", name, int(entityIndex));
        return;
    }
    std::printf("%s %d: entry %d tag %s buffer %u\n", name, int(entityIndex), int(entry),
                PrintableTag(archive.EntryTag(uint32_t(entry))).c_str(), unsigned(archive.EntryBufferSize(uint32_t(entry))));
}
} // namespace

int RunLayoutCommand(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string file = argv[2];
    std::vector<uint8_t> bytes;
    std::string error;
    ChunkArchive archive;
    if (!ReadChunkImageFile(file, kMaxLayoutBytes, bytes, archive, error))
        return Refuse(file, error);
    // The first entry with the tag is the index; a later one with the same tag is treated as a
    // block.
    uint32_t indexEntry = 0;
    while (indexEntry < archive.EntryCount() && archive.EntryTag(indexEntry) != fourCC("GEGL"))
        ++indexEntry;
    if (indexEntry == archive.EntryCount())
        return Refuse(file, "no \"GEGL\" index entry");
    // The version is checked before Read, so that the index reader sees only the layout version it
    // is meant for.
    if (archive.EntryVersion(indexEntry) != CityLayoutReader::kIndexVersion)
        return Refuse(file, "its \"GEGL\" index is not of version 1");
    CityLayoutIndex index;
    const CityLayoutIndex::EFault fault = index.Read(archive.EntryBounds(indexEntry));
    if (fault != CityLayoutIndex::EFault_None)
        return Refuse(file, CityLayoutIndex::FaultText(fault));
    // Every block must be an archive a zone's loader can read.
    std::vector<std::vector<uint32_t>> inner(archive.EntryCount());
    // Slots of inner are numbered like the archive's entries, and the index entry's slot stays
    // empty. The tags are copied out because each block archive ends with its iteration, while the
    // listing comes last.
    for (uint32_t i = 0; i < archive.EntryCount(); ++i)
    {
        if (i == indexEntry)
            continue;
        ChunkArchive block;
        const DataBounds data = archive.EntryBounds(i);
        // An empty entry counts as a failure too, so each entry but the index must hold a readable
        // archive.
        if (data.IsEmpty() || !block.AttachImage(data.Data(), data.Size()))
            return Refuse(file, "entry " + std::to_string(i) + " is not an inner chunk archive");
        for (uint32_t j = 0; j < block.EntryCount(); ++j)
            inner[i].push_back(block.EntryTag(j));
    }

    // The grid is square, so GridSize is printed for both sides.
    std::printf("super regions: %u\nregions: %u\ngrid: %u x %u\ninteriors: %u\nsuper-region zones: %u\n",
                unsigned(index.SuperRegionCount()), unsigned(index.RegionCount()), unsigned(index.GridSize()),
                unsigned(index.GridSize()), unsigned(index.InteriorCount()), unsigned(index.SuperRegionZoneCount()));
    for (uint32_t i = 0; i < index.InteriorCount(); ++i)
    {
        CityLayoutIndex::Interior interior;
        index.GetInterior(i, interior);
        std::printf("interior %u: x %g z %g radius %g inner %s\n", unsigned(i), double(interior.m_x),
                    double(interior.m_z), double(interior.m_radius), interior.m_innerValue > 0.0f ? "yes" : "no");
    }
    const uint32_t n = index.GridSize();
    for (uint32_t row = 0; row < n; ++row)
    {
        std::printf("cells row %u:", unsigned(row));
        // Cells are numbered row by row: with n = 4, column 1 of row 2 is cell 9.
        for (uint32_t column = 0; column < n; ++column)
            std::printf(" %u", unsigned(index.CellSuperRegion(column + row * n)));
        std::printf("\n");
    }
    // Index 0 of this store has a name of its own, so the loop below starts at 1. The line is
    // printed even when the super-region count is 0.
    PrintEntity(archive, index, "PermRegion", 0, CityLayoutIndex::EStoreKind_Regions0);
    for (uint32_t i = 1; i < index.SuperRegionCount(); ++i)
        PrintEntity(archive, index, "SuperRegion", int32_t(i), CityLayoutIndex::EStoreKind_Regions0);
    for (uint32_t i = 0; i < index.RegionCount(); ++i)
        PrintEntity(archive, index, "Region", int32_t(i), CityLayoutIndex::EStoreKind_Regions);
    // Outer and inner interiors share one store and one count. The inner ones are looked up at
    // kInnerInteriorBase + i, and that full number is what their lines show.
    for (uint32_t i = 0; i < index.InteriorCount(); ++i)
        PrintEntity(archive, index, "ExtInterior", int32_t(i), CityLayoutIndex::EStoreKind_Interiors);
    for (uint32_t i = 0; i < index.InteriorCount(); ++i)
        PrintEntity(archive, index, "IntInterior", CityLayoutIndex::kInnerInteriorBase + int32_t(i),
                    CityLayoutIndex::EStoreKind_Interiors);
    // Each figure is the largest buffer among the entries with that tag, not a sum over them.
    std::printf("zone sizes: GEGR %u GESR %u GEIR %u IRCT %u\n",
                unsigned(CityLayoutIndex::LargestEntryBuffer(archive, fourCC("GEGR"))),
                unsigned(CityLayoutIndex::LargestEntryBuffer(archive, fourCC("GESR"))),
                unsigned(CityLayoutIndex::LargestEntryBuffer(archive, fourCC("GEIR"))),
                unsigned(CityLayoutIndex::LargestEntryBuffer(archive, fourCC("IRCT"))));
    for (uint32_t i = 0; i < archive.EntryCount(); ++i)
    {
        // Skips the same entry as the checking loop, so each line shows tags that were really
        // collected.
        if (i == indexEntry)
            continue;
        std::printf("block %u %s: %zu entries", unsigned(i), PrintableTag(archive.EntryTag(i)).c_str(), inner[i].size());
        for (const uint32_t tag : inner[i])
            std::printf(" %s", PrintableTag(tag).c_str());
        std::printf("\n");
    }
    return 0;
}
