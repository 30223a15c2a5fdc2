#pragma once

#include "tools/content/DemoCityData.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/// The demo's garages as the content builder makes them: each garage of the game's garage table
/// as a building (a floor, the turntable's spot, three walls and a roof, the door side open towards
/// its vehicle exit), the point before each door where free roam starts the vehicle editor, the
/// garage values of the demo cars' handling and the category byte of each demo model.
namespace DemoGarageData
{
/// The inside of a garage: half its width across the door and half its depth from the door to
/// the back wall, the walls' height and thickness (metres).
inline constexpr float kInsideHalfWidth = 6.0f;
inline constexpr float kInsideHalfDepth = 7.0f;
inline constexpr float kWallHeight = 4.5f;
inline constexpr float kWallHalfThickness = 0.2f;
/// The garage models' names in the city table ("Box" lines there give their sizes and colours).
inline constexpr const char* kFloorModel = "GarageFloor";
inline constexpr const char* kSpotModel = "GarageSpot";
inline constexpr const char* kSideWallModel = "GarageSideWall";
inline constexpr const char* kBackWallModel = "GarageBackWall";
inline constexpr const char* kRoofModel = "GarageRoof";

/// The garage's pages in each era (the level records' "VEditMenu").
inline constexpr const char* kMenuNow = "GUI\\VEGarageNow";
inline constexpr const char* kMenuThen = "GUI\\VEGarageThen";
/// The tutorial garage's pages, in both eras (the level records' "VEditTutorialMenu").
inline constexpr const char* kMenuTutorial = "GUI\\VETutThen";

/// The middle of garage `index`'s door opening, on the ground (x, z).
std::pair<float, float> DoorPoint(int32_t index);
/// Adds garage `index`'s pieces to the table's buildings; false with a reason when the table lacks
/// a garage model or the index is not a garage's.
bool AddGarage(DemoCityData::Table& table, int32_t index, std::string& error);

/// The model's category byte (its record's byte 1): the garage's vehicle lists hold every demo
/// id (commercial 0, utility 1, muscle 2, four doors 3, two doors 4, sports 5, motorbikes 6, race 7).
uint8_t CategoryOf(uint16_t id);
/// The garage values of a demo car's handling: its upgrade masks (values 240-243, 241 the paint
/// mask), standard equipment (271-273), preview camera (251-253, 269) and stats bars' scales
/// (283-285), as (index, 32-bit value) entries.
std::vector<std::pair<uint32_t, uint32_t>> GarageHandling(uint16_t id);
} // namespace DemoGarageData
