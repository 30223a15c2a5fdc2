#pragma once

#include "tools/content/DemoCityData.h"
#include "tools/content/DemoGroundData.h"
#include "tools/content/NavMapWriter.h"

#include <cstdint>
#include <vector>

/// The demo city's navigation maps: one "GEBR" entry in each region's block, the ground's surfaces
/// and the buildings' footprints sampled at the cells' centres (road 1, kerb 2, pavement and gravel
/// 4, buildings 0).
namespace DemoNavMapData
{
inline constexpr uint8_t kEntryVersion = 0;

/// The code of the demo ground at a point, buildings aside.
uint8_t GroundCode(const DemoGroundData::Table& ground, float x, float z);
/// The map of region `region` of an n × n grid.
NavMapWriter RegionMap(const DemoCityData::Table& city, const DemoGroundData::Table& ground, uint32_t region,
                       uint32_t gridSize);
/// The region's chunk entry: its number, its west and south edges, the map.
std::vector<uint8_t> RegionEntry(const DemoCityData::Table& city, const DemoGroundData::Table& ground, uint32_t region,
                                 uint32_t gridSize);
} // namespace DemoNavMapData
