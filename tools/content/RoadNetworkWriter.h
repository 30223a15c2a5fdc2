#pragma once

#include "ai/population/roads/RoadRecords.h"

#include <cstdint>
#include <vector>

/// The tables of a road-network export, record by record, with indices in place of offsets: each
/// graph's first section is a section index, each controller's first state a state-word index.
struct RoadNetworkTables
{
    struct Graph
    {
        uint32_t m_firstSection = 0;
        uint32_t m_sectionCount = 0;
        int32_t m_minCellX = 0;
        int32_t m_minCellZ = 0;
        int32_t m_width = 0;
        int32_t m_height = 0;
        std::vector<RoadGridCell> m_cells;
    };
    struct Controller
    {
        uint32_t m_phaseCount = 0;
        uint32_t m_firstState = 0;
    };
    Graph m_graphs[2];
    std::vector<Controller> m_controllers;
    std::vector<RoadSection> m_sections;
    std::vector<RoadSegment> m_segments;
    std::vector<PathStep> m_steps;
    std::vector<LaneOffsetStep> m_offsetSteps;
    std::vector<RoadLane> m_lanes;
    std::vector<uint16_t> m_laneRefs;
    std::vector<LaneConnection> m_connections;
    std::vector<uint16_t> m_related;
    std::vector<RoadLinkRecord> m_paths;
    std::vector<uint16_t> m_pathRefs;
    std::vector<PedestrianCrossing> m_crossings;
    std::vector<ExtraLaneShape> m_extraShapes;
    std::vector<uint16_t> m_adjacencyA;
    std::vector<uint16_t> m_adjacencyB;
    std::vector<uint16_t> m_cellSections;
    std::vector<uint32_t> m_signalStates;
};

/// Writes the "Cities\AIExport" block: the 140-byte header, then the tables in header order, each
/// on a 4-byte boundary, then the two graphs' cell tables.
namespace RoadNetworkWriter
{
std::vector<uint8_t> Write(const RoadNetworkTables& tables);
/// The two packed words of a position (centimetres, truncated toward zero).
void PackPosition(const Vector4& position, uint32_t words[2]);
/// The path step that runs `length` metres along the ground direction (dx, dz).
PathStep FlatStep(float dx, float dz, float length);
}
