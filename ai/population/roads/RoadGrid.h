#pragma once

#include "ai/population/roads/RoadNetworkFormat.h"

#include <cstdint>

class RoadNetwork;
struct Vector4;

/// The grid cell of a position: (floor(x / 240), floor(z / 240)).
void RoadCellOf(const Vector4& position, int32_t& cellX, int32_t& cellZ);
/// The cell of a graph's grid that holds `position`, or null outside the grid.
const RoadGridCell* FindRoadGridCell(const RoadNetwork& network, uint32_t graph, const Vector4& position);
