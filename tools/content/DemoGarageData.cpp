#include "tools/content/DemoGarageData.h"

#include "game/garage/GarageCategories.h"
#include "game/garage/GarageTable.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace DemoGarageData
{
namespace
{
/// A garage's door direction (from its middle out of the door) on the ground: its heading's.
std::pair<float, float> DoorDirection(int32_t index)
{
    const float heading = GarageTable::kGarages[index].m_heading * std::numbers::pi_v<float> / 180.0f;
    return {std::round(std::sin(heading)), std::round(std::cos(heading))};
}

/// One piece of a garage: its model, its place across the door (x) and out of it (z) from the
/// garage's middle, its height above the floor's base, and whether it runs along the door axis.
struct Piece
{
    const char* m_model;
    float m_across;
    float m_out;
    float m_y;
};

uint32_t Float(float value)
{
    return std::bit_cast<uint32_t>(value);
}

// Upgrade bits the demo cars take (group 240 all performance parts and the three refills; group 243
// the tinted and bullet-proof glass and the bullet-proof tyres) and the paintable parts (the base
// colour and the bonnet: the demo car has no separate bumpers or spoilers).
constexpr uint32_t kPerformanceMask = 0x7FF;
constexpr uint32_t kPaintMask = 0x1 | 0x20;
constexpr uint32_t kBodyOptionsMask = 0;
constexpr uint32_t kAccessoryMask = 0x2 | 0x4 | 0x8;
} // namespace

std::pair<float, float> DoorPoint(int32_t index)
{
    const GarageTable::Garage& garage = GarageTable::kGarages[index];
    const auto [dx, dz] = DoorDirection(index);
    return {garage.m_position[0] + dx * kInsideHalfDepth, garage.m_position[2] + dz * kInsideHalfDepth};
}

bool AddGarage(DemoCityData::Table& table, int32_t index, std::string& error)
{
    if (index < 0 || index >= GarageTable::kGarageCount)
    {
        error = "garage " + std::to_string(index) + " is not in the garage table";
        return false;
    }
    const GarageTable::Garage& garage = GarageTable::kGarages[index];
    const auto [dx, dz] = DoorDirection(index);
    // Across the door: the door direction turned a quarter turn.
    const float ax = dz;
    const float az = -dx;
    const float wallOffset = kInsideHalfWidth + kWallHalfThickness;
    const float backOffset = kInsideHalfDepth + kWallHalfThickness;
    const Piece pieces[] = {
        {kFloorModel, 0.0f, 0.0f, 0.0f},
        {kSpotModel, 0.0f, 0.0f, 0.0f},
        {kSideWallModel, -wallOffset, 0.0f, 0.0f},
        {kSideWallModel, wallOffset, 0.0f, 0.0f},
        {kBackWallModel, 0.0f, -backOffset, 0.0f},
        {kRoofModel, 0.0f, 0.0f, kWallHeight},
    };
    // The floor's base stands a floor's thickness below the garage's place, so that its top is the
    // turntable's height; the spot lies on the floor.
    const int32_t floor = table.FindModel(kFloorModel);
    const float floorHeight = floor >= 0 ? table.m_models[size_t(floor)].m_height : 0.0f;
    const float base = garage.m_position[1] - floorHeight;
    for (const Piece& piece : pieces)
    {
        const int32_t model = table.FindModel(piece.m_model);
        if (model < 0)
        {
            error = std::string("the city table has no garage model ") + piece.m_model;
            return false;
        }
        DemoCityData::Placement placement;
        placement.m_model = uint32_t(model);
        placement.m_x = garage.m_position[0] + ax * piece.m_across + dx * piece.m_out;
        placement.m_z = garage.m_position[2] + az * piece.m_across + dz * piece.m_out;
        placement.m_y = base + piece.m_y + (piece.m_model == kSpotModel ? floorHeight : 0.0f);
        // The models' long sides run along z for a door facing north or south.
        placement.m_quarterTurns = dx != 0.0f ? 1u : 0u;
        table.m_buildings.push_back(placement);
    }
    return true;
}

uint8_t CategoryOf(uint16_t id)
{
    return GarageCategories::CategoryOf(id & 0xFFF);
}

std::vector<std::pair<uint32_t, uint32_t>> GarageHandling(uint16_t id)
{
    // The preview camera: 40 degrees round from the garage's heading, 12 degrees up, 5.2 m away,
    // looking at the middle of the car's doors (0.9 m above the turntable: the turntable lifts its
    // look-at point 1.3 m above the garage's place by itself); the stats bars' scales leave the handling bar as it is and put the demo car's top
    // speed and acceleration near the bars' middles.
    const bool racer = CategoryOf(id) == 7;
    return {{240, kPerformanceMask},
            {241, kPaintMask},
            {242, kBodyOptionsMask},
            {243, kAccessoryMask},
            {251, Float(40.0f)},
            {252, Float(12.0f)},
            {253, Float(5.2f)},
            {269, Float(-0.4f)},
            {271, 0u},
            {272, 0u},
            {273, 0u},
            {283, Float(1.0f)},
            {284, Float(racer ? 0.8f : 1.0f)},
            {285, Float(racer ? 0.8f : 1.0f)}};
}
} // namespace DemoGarageData
