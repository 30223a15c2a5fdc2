#pragma once

#include "ai/population/roads/RoadNetworkFormat.h"

#include <cstdint>
#include <string>

/// How many records each table of a checked block holds room for.
struct RoadTableExtents
{
    uint32_t m_counts[ERoadTable_Count] = {};
    uint32_t m_cellCounts[2] = {};
};

/// Checks a road-network block once: every table inside the block (their extents from the sorted
/// offsets), every run of records inside its table, every index inside the table it names, the
/// grids' cell counts, the signal controllers' state words, and finite lengths and rotations.
/// False with the first bad record named in `fault`.
bool CheckRoadNetworkBlock(const uint8_t* block, uint64_t size, RoadTableExtents& extents, std::string& fault);
