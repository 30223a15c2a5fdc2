#pragma once

#include "ai/population/roads/RoadNetworkFormat.h"
#include "ai/population/roads/RoadRecords.h"

#include <cstdint>
#include <string>
#include <vector>

/// What a network query found: the record (section, and the lane, pedestrian path or extra shape of a
/// path query), its parameter along the section, the squared distance, the point, and the lane's
/// direction (2 when no lane was found).
struct RoadQueryResult
{
    const RoadSection* m_section = nullptr;
    const RoadLane* m_lane = nullptr;
    const RoadLinkRecord* m_pedestrianPath = nullptr;
    const ExtraLaneShape* m_extraShape = nullptr;
    float m_parameter = 0.0f;
    float m_distanceSquared = 3.4028235e38f;
    Vector4 m_point{0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t m_direction = 2;
};

/// Which sections a search accepts.
using RoadSectionFilter = bool (*)(const RoadSection& section);
namespace RoadSectionFilters
{
bool Any(const RoadSection& section);
bool HasLanes(const RoadSection& section);
bool HasPedestrianPaths(const RoadSection& section);
bool HasExtraShapes(const RoadSection& section);
bool HasLanesOrExtraShapes(const RoadSection& section);
bool HasAnyPath(const RoadSection& section);
bool FirstKind(const RoadSection& section);
bool SecondKind(const RoadSection& section);
} // namespace RoadSectionFilters

/// The city's streets for traffic, pedestrians and the AI: one export block, used in place and
/// never written, with its tables' addresses and its own copy of the signal state words.
class RoadNetwork
{
public:
    /// Checks the block of `size` bytes at `block` (every offset, count and index once) and takes
    /// its tables. A damaged block is refused whole: false, `fault` names the first bad record, and
    /// the network holds nothing.
    bool Relocate(const uint8_t* block, uint64_t size, std::string& fault);
    /// Lets go of the block.
    void Clear();
    bool IsEmpty() const { return m_block == nullptr; }
    const uint8_t* GetBlock() const { return m_block; }

    const RoadGraph& GetGraph(uint32_t graph) const { return m_header->m_graphs[graph != 0 ? 1 : 0]; }
    /// The index of a graph's first section in the section table.
    uint32_t GetGraphFirstSection(uint32_t graph) const;
    /// Number of records of a table.
    uint32_t Count(ERoadTable table) const { return m_counts[table]; }
    uint32_t GetSectionCount() const { return m_counts[ERoadTable_Sections]; }
    uint32_t GetLaneCount() const { return m_counts[ERoadTable_Lanes]; }
    uint32_t GetControllerCount() const { return m_header->m_controllerCount; }

    const RoadSection& GetSection(uint32_t index) const { return m_sections[index]; }
    uint32_t IndexOf(const RoadSection& section) const { return uint32_t(&section - m_sections); }
    const RoadSegment& GetSegment(uint32_t index) const { return m_segments[index]; }
    const PathStep& GetPathStep(uint32_t index) const { return m_pathSteps[index]; }
    const LaneOffsetStep& GetOffsetStep(uint32_t index) const { return m_offsetSteps[index]; }
    const RoadLane& GetLane(uint32_t index) const { return m_lanes[index]; }
    uint32_t IndexOf(const RoadLane& lane) const { return uint32_t(&lane - m_lanes); }
    uint16_t GetLaneRef(uint32_t index) const { return m_laneRefs[index]; }
    const LaneConnection& GetConnection(uint32_t index) const { return m_connections[index]; }
    uint16_t GetRelatedConnection(uint32_t index) const { return m_related[index]; }
    const RoadLinkRecord& GetPedestrianPath(uint32_t index) const { return m_paths[index]; }
    uint16_t GetPathRef(uint32_t index) const { return m_pathRefs[index]; }
    const PedestrianCrossing& GetCrossing(uint32_t index) const { return m_crossings[index]; }
    const ExtraLaneShape& GetExtraShape(uint32_t index) const { return m_extraShapes[index]; }
    uint16_t GetAdjacencyA(uint32_t index) const { return m_adjacencyA[index]; }
    uint16_t GetAdjacencyB(uint32_t index) const { return m_adjacencyB[index]; }
    const SignalController& GetController(uint32_t index) const { return m_controllers[index]; }
    /// The controller's first state word, as an index into the state words.
    uint32_t GetControllerFirstState(uint32_t index) const;
    /// The grid cells of a graph and the cell section list.
    const RoadGridCell* GetCells(uint32_t graph) const { return m_cells[graph != 0 ? 1 : 0]; }
    uint16_t GetCellSection(uint32_t index) const { return m_cellSections[index]; }

    /// The nearest accepted section of graph 0 through its grid: a growing rectangle of cells from
    /// the position's cell (clamped into the grid), the first rectangle holding one decides.
    RoadQueryResult SearchGrid(const Vector4& position, RoadSectionFilter filter) const;
    /// The nearest section of the kinds wanted (neither: nothing).
    RoadQueryResult FindNearestSection(const Vector4& position, bool firstKind, bool secondKind) const;
    /// The nearest path of a kind inside the nearest section that has one.
    RoadQueryResult FindNearestLane(const Vector4& position) const;
    RoadQueryResult FindNearestPedestrianPath(const Vector4& position) const;
    RoadQueryResult FindNearestExtraShape(const Vector4& position) const;

    /// The signal state words: the network's own copy, which the signal clock rewrites.
    uint32_t GetSignalStateCount() const { return uint32_t(m_signalStates.size()); }
    const uint32_t* GetSignalState(uint32_t index) const { return &m_signalStates[index]; }
    uint32_t* GetSignalStates() { return m_signalStates.data(); }

    /// The network every record look-up resolves against; never null (empty when none is current).
    static const RoadNetwork& Current() { return *s_current; }
    static void SetCurrent(const RoadNetwork* network);

private:
    bool SearchCellRect(const Vector4& position, RoadSectionFilter filter, int32_t x0, int32_t z0, int32_t x1,
                        int32_t z1, RoadQueryResult& best) const;

    static const RoadNetwork* s_current;

    const uint8_t* m_block = nullptr;
    const RoadNetworkHeader* m_header = &kEmptyRoadNetworkHeader;
    uint32_t m_counts[ERoadTable_Count] = {};
    const SignalController* m_controllers = nullptr;
    const RoadSection* m_sections = nullptr;
    const RoadSegment* m_segments = nullptr;
    const PathStep* m_pathSteps = nullptr;
    const LaneOffsetStep* m_offsetSteps = nullptr;
    const RoadLane* m_lanes = nullptr;
    const uint16_t* m_laneRefs = nullptr;
    const LaneConnection* m_connections = nullptr;
    const uint16_t* m_related = nullptr;
    const RoadLinkRecord* m_paths = nullptr;
    const uint16_t* m_pathRefs = nullptr;
    const PedestrianCrossing* m_crossings = nullptr;
    const ExtraLaneShape* m_extraShapes = nullptr;
    const uint16_t* m_adjacencyA = nullptr;
    const uint16_t* m_adjacencyB = nullptr;
    const uint16_t* m_cellSections = nullptr;
    const RoadGridCell* m_cells[2] = {};
    std::vector<uint32_t> m_signalStates;
};
