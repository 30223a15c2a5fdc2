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
inline constexpr uint32_t kModelCount = 53;   ///< numbers 0-52; the tiles run 16-52
/// The tiles that hold the city: rows 5 and 6, columns 5 and 6 of the map's tile table.
inline constexpr uint32_t kCityTiles[4] = {32, 33, 40, 41};
inline constexpr uint32_t kGroundArgb = 0xFF4F7A3Au;
inline constexpr uint32_t kRoadArgb = 0xFFC8A050u;   ///< amber, as maps draw main roads
inline constexpr uint32_t kWaterArgb = 0xFF2E5E9Eu;
inline constexpr uint32_t kIconArgb = 0xFFFFFFFFu;   ///< white: the markers tint them

/// The boxes of every map model, by number.
std::vector<std::vector<DemoModelData::ColouredBox>> Models();
} // namespace DemoMapModels
