/*
 * Validates a road network block in one pass so that later look-ups can index its tables without
 * tests of their own. The space between table offsets first gives the number of records in a
 * table. The remaining steps then compare runs, indices and selected numbers with those counts,
 * walking the tables one after another. The first failure stores its message and stops the chain.
 * The order matters, because the later steps read records through offsets and counts that the
 * first step has established.
 */
#include "ai/population/roads/RoadNetworkCheck.h"

#include "ai/population/roads/RoadRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
/// Tables whose records hold 4-byte fields lie on 4-byte boundaries; the others on 2-byte ones.
constexpr uint32_t kTableAlignment[ERoadTable_Count] = {4, 4, 4, 4, 4, 2, 2, 4, 2, 2, 2, 2, 2, 2, 2, 1, 2, 4};

// Works on references to the caller's extents and fault text, so its results appear there
// directly. A failure in a later step leaves the counts already filled in, so extents mean
// something only when Check returns true.
class BlockChecker
{
public:
    BlockChecker(const uint8_t* block, uint64_t size, RoadTableExtents& extents, std::string& fault)
        : m_block(block), m_size(size), m_extents(extents), m_fault(fault)
    {
    }

    bool Check()
    {
        // The size has to be tested before the header is read, as even the table offsets live in
        // it.
        if (m_block == nullptr || m_size < sizeof(RoadNetworkHeader))
            return Fail("is shorter than its 140-byte header");
        // Table offsets are tested relative to the block's start, so they give properly aligned
        // addresses only if the start is aligned itself. Records are read in place through casts
        // and depend on that.
        if (reinterpret_cast<uintptr_t>(m_block) % 4 != 0)
            return Fail("does not lie on a 4-byte boundary");
        m_header = reinterpret_cast<const RoadNetworkHeader*>(m_block);
        // The && chain stops at the first false, so a step may rely on the ones to its left.
        // CheckExtents has to stay first: the others take their loop bounds from Count.
        return CheckExtents() && CheckGraphs() && CheckControllers() && CheckSections() && CheckSegments() &&
               CheckSteps() && CheckLanes() && CheckConnections() && CheckPaths() && CheckShapesAndLists();
    }

private:
    // Returns false so that a caller can record the message and leave in one statement.
    bool Fail(const std::string& what)
    {
        m_fault = what;
        return false;
    }

    // Does no bounds test. CheckExtents has confirmed that the offset is within the block, but an
    // empty table may start exactly at its end, so a caller must compare with Count before
    // dereferencing.
    template <typename Record>
    const Record* Table(ERoadTable table) const
    {
        return reinterpret_cast<const Record*>(m_block + m_header->m_tables[table]);
    }

    // This is how many whole records fit in the table's space, not a number stored in the block.
    // Padding large enough for a record is therefore counted, and its contents are checked like
    // any other record.
    uint32_t Count(ERoadTable table) const { return m_extents.m_counts[table]; }

    /// Whether the run [first, first + count) lies inside a table of `total` records.
    static bool Inside(uint64_t first, uint64_t count, uint64_t total) { return first + count <= total; }

    /// Each table reaches to the next one in offset order (header order among equal offsets, the
    /// graphs' cell tables after the others), the last to the end of the block.
    bool CheckExtents()
    {
        // The two extra slots hold the graphs' cell tables, which take part in the layout although
        // their offsets are stored in the graph records.
        constexpr uint32_t kTables = ERoadTable_Count + 2;
        uint64_t offsets[kTables];
        for (uint32_t t = 0; t < ERoadTable_Count; ++t)
        {
            offsets[t] = m_header->m_tables[t];
            // An offset equal to the block size is accepted and describes an empty table at the
            // end. One inside the header is refused.
            if (offsets[t] < sizeof(RoadNetworkHeader) || offsets[t] > m_size || offsets[t] % kTableAlignment[t] != 0)
                return Fail("table " + std::to_string(t) + " lies outside the block or off its boundary");
        }
        for (uint32_t g = 0; g < 2; ++g)
        {
            offsets[ERoadTable_Count + g] = m_header->m_graphs[g].m_cellTable;
            if (offsets[ERoadTable_Count + g] < sizeof(RoadNetworkHeader) || offsets[ERoadTable_Count + g] > m_size ||
                offsets[ERoadTable_Count + g] % 2 != 0)
                return Fail("graph " + std::to_string(g) + "'s cell table lies outside the block");
        }
        uint32_t order[kTables];
        for (uint32_t t = 0; t < kTables; ++t)
            order[t] = t;
        // Sorts table numbers, not offsets, so the sizes can be written back by table. Stability
        // settles ties: with offsets 140, 140 and 200, the first table gets 0 bytes and the second
        // gets 60.
        std::stable_sort(std::begin(order), std::end(order),
                         [&](uint32_t a, uint32_t b) { return offsets[a] < offsets[b]; });
        uint64_t bytes[kTables];
        for (uint32_t i = 0; i < kTables; ++i)
            bytes[order[i]] = (i + 1 < kTables ? offsets[order[i + 1]] : m_size) - offsets[order[i]];
        // Division drops a partial record: 86 bytes of 40-byte records count as 2. The cap keeps a
        // huge quotient from wrapping when narrowed to 32 bits.
        for (uint32_t t = 0; t < ERoadTable_Count; ++t)
            m_extents.m_counts[t] = uint32_t(std::min<uint64_t>(bytes[t] / kRoadTableRecordBytes[t], 0xFFFFFFFFu));
        for (uint32_t g = 0; g < 2; ++g)
            m_extents.m_cellCounts[g] = uint32_t(std::min<uint64_t>(bytes[ERoadTable_Count + g] / 4, 0xFFFFFFFFu));
        return true;
    }

    bool CheckGraphs()
    {
        const uint32_t sectionTable = m_header->m_tables[ERoadTable_Sections];
        for (uint32_t g = 0; g < 2; ++g)
        {
            const RoadGraph& graph = m_header->m_graphs[g];
            const std::string name = "graph " + std::to_string(g);
            // The offset is compared with the table's start before subtracting, because the
            // unsigned difference would wrap. It must also land on a 40-byte record boundary: 80
            // bytes in is section 2, while 90 bytes in is refused. A graph with no sections skips
            // the test, so its offset may hold anything.
            if (graph.m_sectionCount != 0 &&
                (graph.m_firstSection < sectionTable || (graph.m_firstSection - sectionTable) % 40 != 0 ||
                 !Inside((graph.m_firstSection - sectionTable) / 40, graph.m_sectionCount, Count(ERoadTable_Sections))))
                return Fail(name + "'s sections lie outside the section table");
            // The signs are tested separately because two negative sides would give a positive
            // product. The product is taken in 64 bits, as 70000 x 70000 already exceeds 32.
            // FindRoadGridCell depends on this equality: any row and column within the grid then
            // give an index below the cell count.
            if (graph.m_width < 0 || graph.m_height < 0 ||
                int64_t(graph.m_width) * int64_t(graph.m_height) != int64_t(graph.m_cellCount))
                return Fail(name + "'s grid of " + std::to_string(graph.m_width) + " x " +
                            std::to_string(graph.m_height) + " cells does not hold " +
                            std::to_string(graph.m_cellCount));
            // Must come before the loop below, which reads that many cells from the block.
            if (graph.m_cellCount > m_extents.m_cellCounts[g])
                return Fail(name + "'s cells lie outside its cell table");
            const auto* cells = reinterpret_cast<const RoadGridCell*>(m_block + graph.m_cellTable);
            for (uint32_t c = 0; c < graph.m_cellCount; ++c)
            {
                if (!Inside(cells[c].m_first, cells[c].m_count, Count(ERoadTable_CellSections)))
                    return Fail(name + "'s cell " + std::to_string(c) + " lists sections outside the cell list");
            }
        }
        return true;
    }

    bool CheckControllers()
    {
        // The header's controller count may be smaller than what fits in the table. Records past
        // it are not examined, so code should index controllers by the header's count and not by
        // the table's.
        if (m_header->m_controllerCount > Count(ERoadTable_Controllers))
            return Fail("the signal controllers lie outside their table");
        const uint32_t states = m_header->m_tables[ERoadTable_SignalStates];
        const auto* controllers = Table<SignalController>(ERoadTable_Controllers);
        for (uint32_t c = 0; c < m_header->m_controllerCount; ++c)
        {
            const SignalController& controller = controllers[c];
            const std::string name = "signal controller " + std::to_string(c);
            // Keeps a full cycle at the default green and amber lengths within a signed 32-bit
            // tick count. The multiplication is widened first so that it cannot overflow before
            // the comparison.
            if (uint64_t(controller.m_phaseCount) * (kDefaultGreenTicks + kDefaultAmberTicks) >
                uint64_t(std::numeric_limits<int32_t>::max()))
                return Fail(name + " has too many phases for its cycle to be counted");
            // The state position is a byte offset from the block's start, so it must not precede
            // the table and must fall on a whole word. GetControllerFirstState repeats this
            // subtraction and division without testing.
            if (controller.m_firstState < states || (controller.m_firstState - states) % 4 != 0 ||
                !Inside((controller.m_firstState - states) / 4, controller.m_phaseCount,
                        Count(ERoadTable_SignalStates)))
                return Fail(name + "'s state words lie outside the signal state table");
        }
        return true;
    }

    bool CheckSections()
    {
        const auto* sections = Table<RoadSection>(ERoadTable_Sections);
        const uint32_t states = Count(ERoadTable_SignalStates);
        for (uint32_t s = 0; s < Count(ERoadTable_Sections); ++s)
        {
            const RoadSection& section = sections[s];
            const std::string name = "section " + std::to_string(s);
            // NaN, infinity and negative lengths are refused, but zero passes, so code dividing by
            // a section's length still needs its own guard.
            if (!std::isfinite(section.m_length) || section.m_length < 0.0f)
                return Fail(name + " has no finite length");
            // Inside adds in 64 bits, so two 32-bit values cannot wrap. An empty run may start at
            // the table's end: in a table of 10 records, first 10 with count 0 passes and first 11
            // fails.
            if (!Inside(section.m_firstSegment, section.GetSegmentCount(), Count(ERoadTable_Segments)))
                return Fail(name + "'s segments lie outside the segment table");
            if (!Inside(section.m_firstPedestrianPath, section.m_pedestrianPathCount,
                        Count(ERoadTable_PedestrianPaths)))
                return Fail(name + "'s pedestrian paths lie outside their table");
            if (!Inside(section.m_firstExtraShape, section.m_extraShapeCount, Count(ERoadTable_ExtraShapes)))
                return Fail(name + "'s extra shapes lie outside their table");
            for (uint32_t i = 0; i < 2; ++i)
            {
                if (!Inside(section.m_firstLane[i], section.m_laneCount[i], Count(ERoadTable_Lanes)))
                    return Fail(name + "'s lanes lie outside the lane table");
                if (!Inside(section.m_firstAdjacencyA[i], section.m_adjacencyACount[i], Count(ERoadTable_AdjacencyA)) ||
                    !Inside(section.m_firstAdjacencyB[i], section.m_adjacencyBCount[i], Count(ERoadTable_AdjacencyB)))
                    return Fail(name + "'s neighbours lie outside the adjacency tables");
                // The kNoSignal marker is exempt from the range test, so readers must compare with
                // it before using the value as an index into the state words.
                if ((section.m_vehicleSignal[i] != kNoSignal && section.m_vehicleSignal[i] >= states) ||
                    (section.m_pedestrianSignal[i] != kNoSignal && section.m_pedestrianSignal[i] >= states))
                    return Fail(name + "'s signal lies outside the signal state table");
                // The controller index is checked only where a vehicle signal is present. Without
                // one it may be out of range and must not be followed.
                if (section.m_vehicleSignal[i] != kNoSignal && section.m_controller[i] >= m_header->m_controllerCount)
                    return Fail(name + "'s signal controller is not in the controller table");
            }
        }
        return true;
    }

    bool CheckSegments()
    {
        const auto* segments = Table<RoadSegment>(ERoadTable_Segments);
        for (uint32_t s = 0; s < Count(ERoadTable_Segments); ++s)
        {
            // Only finiteness is required here; zero and negative lengths pass. SweepSegment
            // relies on its own length test for those.
            if (!std::isfinite(segments[s].m_length))
                return Fail("segment " + std::to_string(s) + " has no finite length");
            if (!Inside(segments[s].m_firstStep, segments[s].m_stepCount, Count(ERoadTable_PathSteps)))
                return Fail("segment " + std::to_string(s) + "'s path steps lie outside their table");
        }
        return true;
    }

    bool CheckSteps()
    {
        const auto* steps = Table<PathStep>(ERoadTable_PathSteps);
        for (uint32_t s = 0; s < Count(ERoadTable_PathSteps); ++s)
        {
            const PathStep& step = steps[s];
            // A single NaN or infinity would spread through any position or frame computed from
            // the step, so the length and all rotation values are tested.
            if (!std::isfinite(step.m_length) || !std::all_of(std::begin(step.m_rotation), std::end(step.m_rotation),
                                                              [](float v) { return std::isfinite(v); }))
                return Fail("path step " + std::to_string(s) + " has no finite length or rotation");
        }
        const auto* offsets = Table<LaneOffsetStep>(ERoadTable_OffsetSteps);
        for (uint32_t s = 0; s < Count(ERoadTable_OffsetSteps); ++s)
        {
            if (!std::isfinite(offsets[s].m_sideways) || !std::isfinite(offsets[s].m_vertical))
                return Fail("lane offset step " + std::to_string(s) + " is not finite");
        }
        return true;
    }

    // Shared by lanes, pedestrian paths and extra shapes. It proves that the named section exists,
    // not that this section lists the shape among its own. The caller supplies the record's name
    // for the message.
    bool CheckShape(const LaneShape& shape, const std::string& name)
    {
        if (shape.m_section >= Count(ERoadTable_Sections))
            return Fail(name + " names a section outside the section table");
        if (!Inside(shape.m_firstOffsetStep, shape.m_offsetStepCount, Count(ERoadTable_OffsetSteps)))
            return Fail(name + "'s offset steps lie outside their table");
        return true;
    }

    bool CheckLanes()
    {
        const auto* lanes = Table<RoadLane>(ERoadTable_Lanes);
        for (uint32_t l = 0; l < Count(ERoadTable_Lanes); ++l)
        {
            const RoadLane& lane = lanes[l];
            const std::string name = "lane " + std::to_string(l);
            if (!CheckShape(lane.m_shape, name))
                return false;
            if (!Inside(lane.m_firstLinked, lane.GetLinkedCount(), Count(ERoadTable_LaneRefs)))
                return Fail(name + "'s linked lanes lie outside their table");
            if (!Inside(lane.m_firstConnection, lane.m_connectionCount, Count(ERoadTable_Connections)))
                return Fail(name + "'s turns lie outside the connection table");
        }
        // The loop above proves that a lane's run stays inside this table, and this one proves
        // that the entries name real lanes. Together they let a reader go from lane to reference
        // to lane without a bounds test.
        const auto* refs = Table<uint16_t>(ERoadTable_LaneRefs);
        for (uint32_t r = 0; r < Count(ERoadTable_LaneRefs); ++r)
        {
            // Only the bits under the mask form the index, so readers have to apply the same mask.
            // With no lanes at all, any entry here fails, as no index is below zero.
            if ((refs[r] & kPackedIndexMask) >= Count(ERoadTable_Lanes))
                return Fail("linked-lane reference " + std::to_string(r) + " names a lane outside the lane table");
        }
        return true;
    }

    bool CheckConnections()
    {
        const auto* connections = Table<LaneConnection>(ERoadTable_Connections);
        for (uint32_t c = 0; c < Count(ERoadTable_Connections); ++c)
        {
            const LaneConnection& connection = connections[c];
            const std::string name = "lane connection " + std::to_string(c);
            if (!Inside(connection.GetFirstRelated(), connection.GetRelatedCount(),
                        Count(ERoadTable_RelatedConnections)))
                return Fail(name + "'s related turns lie outside their table");
            if (connection.m_sourceLane >= Count(ERoadTable_Lanes) ||
                connection.m_targetLane >= Count(ERoadTable_Lanes))
                return Fail(name + " joins a lane outside the lane table");
        }
        const auto* related = Table<uint16_t>(ERoadTable_RelatedConnections);
        for (uint32_t r = 0; r < Count(ERoadTable_RelatedConnections); ++r)
        {
            // These entries are compared unmasked, so the full 16 bits are the connection index,
            // unlike the lane references.
            if (related[r] >= Count(ERoadTable_Connections))
                return Fail("related turn " + std::to_string(r) + " names a turn outside the connection table");
        }
        return true;
    }

    bool CheckPaths()
    {
        const auto* paths = Table<RoadLinkRecord>(ERoadTable_PedestrianPaths);
        const uint32_t crossings = Count(ERoadTable_Crossings);
        for (uint32_t p = 0; p < Count(ERoadTable_PedestrianPaths); ++p)
        {
            const RoadLinkRecord& path = paths[p];
            const std::string name = "pedestrian path " + std::to_string(p);
            if (!CheckShape(path.m_shape, name))
                return false;
            // Both ends of a path have their own run of continuations and their own pair of
            // crossings, and one bad end rejects the block.
            for (uint32_t end = 0; end < 2; ++end)
            {
                if (!Inside(path.m_firstRef[end], path.m_refCount[end], Count(ERoadTable_PathRefs)))
                    return Fail(name + "'s continuations lie outside their table");
                // As with signals, kNoCrossing stands for an absent crossing and is let through,
                // so it has to be ruled out before indexing.
                if ((path.m_unsignalledCrossing[end] != kNoCrossing && path.m_unsignalledCrossing[end] >= crossings) ||
                    (path.m_signalledCrossing[end] != kNoCrossing && path.m_signalledCrossing[end] >= crossings))
                    return Fail(name + "'s crossing lies outside the crossing table");
            }
        }
        const uint32_t pathCount = Count(ERoadTable_PedestrianPaths);
        const auto* refs = Table<uint16_t>(ERoadTable_PathRefs);
        for (uint32_t r = 0; r < Count(ERoadTable_PathRefs); ++r)
        {
            if ((refs[r] & kPackedIndexMask) >= pathCount)
                return Fail("pedestrian path reference " + std::to_string(r) + " names a path outside its table");
        }
        const auto* table = Table<PedestrianCrossing>(ERoadTable_Crossings);
        for (uint32_t c = 0; c < crossings; ++c)
        {
            // Both sides carry a packed path index, so they are masked before the comparison.
            // There is no marker for a missing side: a crossing must name two existing paths.
            if ((table[c].m_thisSide & kPackedIndexMask) >= pathCount ||
                (table[c].m_otherSide & kPackedIndexMask) >= pathCount)
                return Fail("crossing " + std::to_string(c) + " names a path outside the pedestrian path table");
        }
        return true;
    }

    bool CheckShapesAndLists()
    {
        const auto* extras = Table<ExtraLaneShape>(ERoadTable_ExtraShapes);
        for (uint32_t e = 0; e < Count(ERoadTable_ExtraShapes); ++e)
        {
            if (!CheckShape(extras[e], "extra shape " + std::to_string(e)))
                return false;
        }
        const uint32_t sections = Count(ERoadTable_Sections);
        const ERoadTable lists[3] = {ERoadTable_AdjacencyA, ERoadTable_AdjacencyB, ERoadTable_CellSections};
        const char* names[3] = {"adjacency A entry ", "adjacency B entry ", "cell section entry "};
        // The adjacency lists pack other bits beside the section index, while a cell entry is the
        // plain index, so its mask keeps all 16 bits. GatherRoadLitterPatches passes cell entries
        // to GetSection unmasked, which matches this.
        const uint16_t masks[3] = {kPackedIndexMask, kPackedIndexMask, 0xFFFF};
        for (uint32_t l = 0; l < 3; ++l)
        {
            const auto* entries = Table<uint16_t>(lists[l]);
            for (uint32_t i = 0; i < Count(lists[l]); ++i)
            {
                if ((entries[i] & masks[l]) >= sections)
                    return Fail(names[l] + std::to_string(i) + " names a section outside the section table");
            }
        }
        return true;
    }

    const uint8_t* m_block;
    uint64_t m_size;
    RoadTableExtents& m_extents;
    std::string& m_fault;
    // Stays null until Check has confirmed size and alignment; Table and the individual steps
    // dereference it without a test.
    const RoadNetworkHeader* m_header = nullptr;
};
} // namespace

// The counts are reset first, so a block refused at its header leaves no values from an earlier
// call. The fault text is written only on failure, so a successful call keeps whatever the string
// held before.
bool CheckRoadNetworkBlock(const uint8_t* block, uint64_t size, RoadTableExtents& extents, std::string& fault)
{
    extents = RoadTableExtents{};
    return BlockChecker(block, size, extents, fault).Check();
}
