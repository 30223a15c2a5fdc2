#pragma once

#include "tools/content/DemoModelData.h"

#include <cstdint>
#include <vector>

/// The map's models, seen from above by the HUD's map camera (x right, y up the map, z toward the
/// camera; one map unit is 500 world units with world x negated): the icons 1-15 the markers show
/// and the tiles of the city, each 3 map units square, written from the ring road's numbers.
namespace DemoMapModels
{
/// The map models' table (handle 0x350000 plus the model number).
inline constexpr uint32_t kMapModelTable = 0x35;
inline constexpr const char* kEntryName = "MapModels";
inline constexpr uint32_t kModelCount = 53;   ///< numbers 0-52; the tiles run 16-52
/// The tiles round the city's middle, by row and column of the map's tile table (tile centres lie
/// at world x = 8250 - 1500 column, z = 8250 - 1500 row): 32 and 33 north of it, 39 and 40 south;
/// 41 lies west of 40, beyond the city's edge, and shows its ground.
struct TilePlace
{
    uint32_t m_number;
    uint32_t m_row;
    uint32_t m_column;
};
inline constexpr TilePlace kCityTiles[] = {{32, 5, 5}, {33, 5, 6}, {39, 6, 5}, {40, 6, 6}, {41, 6, 7}};
inline constexpr uint32_t kGroundArgb = 0xFF4F7A3Au;
inline constexpr uint32_t kRoadArgb = 0xFFC8A050u;   ///< amber, as maps draw main roads
inline constexpr uint32_t kWaterArgb = 0xFF2E5E9Eu;
inline constexpr uint32_t kIconArgb = 0xFFFFFFFFu;   ///< white: the markers tint them

/// The boxes of every map model, by number.
std::vector<std::vector<DemoModelData::ColouredBox>> Models();
} // namespace DemoMapModels
