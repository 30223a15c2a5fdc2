/*
 * Maps a world position to a 240-unit grid cell and then to that cell's record in one graph,
 * giving null for an empty network or a position off the grid.
 */
#include "ai/population/roads/RoadGrid.h"

#include "ai/population/roads/RoadNetwork.h"

#include <cmath>

void RoadCellOf(const Vector4& position, int32_t& cellX, int32_t& cellZ)
{
    constexpr float kInverseCell = 1.0f / kRoadCellSize;
    cellX = int32_t(std::floor(position.x * kInverseCell));
    cellZ = int32_t(std::floor(position.z * kInverseCell));
}

const RoadGridCell* FindRoadGridCell(const RoadNetwork& network, uint32_t graph, const Vector4& position)
{
    // At this bound the cell number is about 4.2 million, so the float-to-int32 casts in
    // RoadCellOf stay in range; NaN and infinity never reach them.
    if (network.IsEmpty() || !std::isfinite(position.x) || !std::isfinite(position.z) || std::fabs(position.x) > 1e9f ||
        std::fabs(position.z) > 1e9f)
        return nullptr;
    const RoadGraph& grid = network.GetGraph(graph);
    int32_t cellX = 0;
    int32_t cellZ = 0;
    RoadCellOf(position, cellX, cellZ);
    const int64_t column = int64_t(cellX) - grid.m_minCellX;
    const int64_t row = int64_t(cellZ) - grid.m_minCellZ;
    if (column < 0 || row < 0 || column >= grid.m_width || row >= grid.m_height)
        return nullptr;
    return network.GetCells(graph) + (row * grid.m_width + column);
}
