/*
 * Prints what a road network holds. RunRoadsCommand takes the file either as a chunk archive,
 * whose export FindExportInLayout copies out, or as a bare export. RoadNetwork then checks the
 * buffer and is made the current network while the graphs, table counts, controllers and sections
 * are printed. PrintSection writes one section over several lines and uses PrintShape for its
 * lanes, paths and extra shapes.
 */
#include "tools/RoadsCommand.h"

#include "ai/population/roads/RoadNetwork.h"
#include "core/files/ChunkArchive.h"
#include "core/files/FourCC.h"
#include "tools/CommandFiles.h"

#include <cstdio>
#include <string>
#include <vector>

const char* const kRoadsUsage = "  roads FILE             a road-network export's graphs, tables and sections\n";

namespace
{
constexpr uint64_t kMaxRoadFileBytes = uint64_t(1) << 30;
// Indexed by ERoadTable, so the order must follow the enum. "unused" is not printed, yet it keeps
// the two names after it in their places; a name too few would leave a null pointer at the end.
constexpr const char* kTableNames[ERoadTable_Count] = {
    "controllers", "sections",    "segments",    "path-steps", "offset-steps",  "lanes",
    "lane-refs",   "turns",       "related",     "paths",      "path-refs",     "crossings",
    "shapes",      "adjacency-a", "adjacency-b", "unused",     "cell-sections", "signal-words"};

int Refuse(const std::string& file, const std::string& what)
{
    std::fprintf(stderr, "tamsol-data roads: %s: %s\n", file.c_str(), what.c_str());
    return 1;
}

/// The "AIEX" entry of a city layout's blocks: its bytes, copied so that they lie on a boundary of
/// their own. False when the archive holds none.
bool FindExportInLayout(const ChunkArchive& archive, std::vector<uint8_t>& out)
{
    // Searches two levels: the file's entries, and the entries of those that open as archives
    // themselves. Others are passed over, and the first match in file order is taken.
    for (uint32_t i = 0; i < archive.EntryCount(); ++i)
    {
        const DataBounds data = archive.EntryBounds(i);
        ChunkArchive block;
        if (data.IsEmpty() || !block.AttachImage(data.Data(), data.Size()))
            continue;
        for (uint32_t j = 0; j < block.EntryCount(); ++j)
        {
            if (block.EntryTag(j) != fourCC("AIEX"))
                continue;
            const DataBounds entry = block.EntryBounds(j);
            out.assign(entry.Data(), entry.Data() + entry.Size());
            return true;
        }
    }
    return false;
}

/// One shape's start offsets after its number in the network's list.
void PrintShape(uint32_t number, const LaneShape& shape)
{
    // The stored offsets are scaled by 0.01: number 7 with 150 and -25 prints as " #7 1.50/-0.25".
    std::printf(" #%u %.2f/%.2f", number, double(shape.m_startSideways) * 0.01, double(shape.m_startVertical) * 0.01);
}

void PrintSection(const RoadNetwork& network, uint32_t s)
{
    const RoadSection& section = network.GetSection(s);
    std::printf("section %u: length %.2f, flags 0x%02x, class %u, segments %u\n", s, double(section.m_length),
                section.m_flags, section.GetRoadClass(), section.GetSegmentCount());
    const Vector4 start = section.GetEndPosition(0);
    const Vector4 finish = section.GetEndPosition(1);
    std::printf("  from (%.2f, %.2f, %.2f) to (%.2f, %.2f, %.2f)\n", double(start.x), double(start.y), double(start.z),
                double(finish.x), double(finish.y), double(finish.z));
    for (uint32_t direction = 0; direction < 2; ++direction)
    {
        std::printf("  lanes %u:", direction);
        // The number printed is the place in the network's list, not in the section: with a first
        // lane of 40, lane 2 shows as #42.
        for (uint32_t n = 0; n < section.m_laneCount[direction]; ++n)
            PrintShape(section.m_firstLane[direction] + n, section.GetLane(direction, n).m_shape);
        std::printf("\n");
        // A second pass over the same lanes, because the shapes share one line while each turn
        // gets its own.
        for (uint32_t n = 0; n < section.m_laneCount[direction]; ++n)
        {
            const RoadLane& lane = section.GetLane(direction, n);
            for (uint32_t c = 0; c < lane.GetConnectionCount(); ++c)
            {
                const LaneConnection& turn = lane.GetConnection(c);
                std::printf("  turn lane %u -> lane %u: class %u, priority %u, length %.2f, related %u\n",
                            turn.m_sourceLane, turn.m_targetLane, turn.GetRoadClass(), turn.GetPriority(),
                            double(turn.GetLength()), turn.GetRelatedCount());
            }
        }
    }
    std::printf("  paths:");
    for (uint32_t n = 0; n < section.m_pedestrianPathCount; ++n)
        PrintShape(section.m_firstPedestrianPath + n, section.GetPedestrianPath(n).m_shape);
    std::printf("\n  shapes:");
    for (uint32_t n = 0; n < section.m_extraShapeCount; ++n)
        PrintShape(section.m_firstExtraShape + n, section.GetExtraShape(n));
    std::printf("\n");
    for (uint32_t end = 0; end < 2; ++end)
    {
        if (section.m_vehicleSignal[end] == kNoSignal)
            std::printf("  end %u: no signal", end);
        else
            std::printf("  end %u: signal word %u, pedestrian word %u, controller %u", end,
                        section.m_vehicleSignal[end], section.m_pedestrianSignal[end], section.m_controller[end]);
        // Crossings go on the same line, with or without a signal, so the line break waits until
        // after this loop. The two tests are separate, so a path with both kinds at one end shows
        // both.
        for (uint32_t n = 0; n < section.m_pedestrianPathCount; ++n)
        {
            const RoadLinkRecord& path = section.GetPedestrianPath(n);
            if (path.m_signalledCrossing[end] != kNoCrossing)
                std::printf(", signalled crossing %u", path.m_signalledCrossing[end]);
            if (path.m_unsignalledCrossing[end] != kNoCrossing)
                std::printf(", crossing %u", path.m_unsignalledCrossing[end]);
        }
        std::printf("\n");
    }
}
} // namespace

int RunRoadsCommand(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string file = argv[2];
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(file, kMaxRoadFileBytes, bytes, error))
        return Refuse(file, error);
    ChunkArchive archive;
    std::vector<uint8_t> block;
    // A file that does not open as an archive is taken to be a bare export. Some other kind of
    // file also comes this way and is left for Relocate to refuse.
    if (archive.AttachImage(bytes.data(), bytes.size()))
    {
        if (!FindExportInLayout(archive, block))
            return Refuse(file, "holds no road network (\"AIEX\")");
    }
    else
        block = bytes;
    RoadNetwork network;
    // Relocate gets the buffer itself, so block has to stay alive and keep its size while network
    // is in use; it is declared first and so outlives it.
    if (!network.Relocate(block.data(), block.size(), error))
        return Refuse(file, "the road network is refused: " + error);
    // The calls on sections and lanes take no network argument, so the current one is set before
    // PrintSection uses them.
    RoadNetwork::SetCurrent(&network);
    for (uint32_t g = 0; g < 2; ++g)
    {
        const RoadGraph& graph = network.GetGraph(g);
        const uint32_t first = network.GetGraphFirstSection(g);
        std::printf("graph %u: %u sections from %u, grid %d x %d from (%d, %d)\n", g, graph.m_sectionCount, first,
                    graph.m_width, graph.m_height, graph.m_minCellX, graph.m_minCellZ);
    }
    std::printf("tables:");
    for (uint32_t t = 0; t < ERoadTable_Count; ++t)
        if (t != ERoadTable_Unused)
            std::printf(" %s %u", kTableNames[t], network.Count(ERoadTable(t)));
    std::printf("\n");
    for (uint32_t c = 0; c < network.GetControllerCount(); ++c)
        std::printf("controller %u: %u phases from word %u\n", c, network.GetController(c).m_phaseCount,
                    network.GetControllerFirstState(c));
    for (uint32_t s = 0; s < network.GetSectionCount(); ++s)
        PrintSection(network, s);
    // network is a local, so the shared pointer is cleared before it would be left pointing at a
    // dead object.
    RoadNetwork::SetCurrent(nullptr);
    return 0;
}
