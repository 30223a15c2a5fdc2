#include "tools/content/DemoMapModels.h"

#include "tools/content/DemoRing.h"

#include <algorithm>

namespace DemoMapModels
{
namespace
{
using DemoModelData::ColouredBox;

constexpr float kWorldToMap = 0.002f;
constexpr float kTileHalf = 1.5f;            ///< map units
constexpr float kTileSpacing = 3.0f;
constexpr float kTileOrigin = 16.5f;
constexpr float kGroundDepth = 0.01f;        ///< the ground slab lies below the map plane
constexpr float kRoadLift = 0.002f;          ///< roads and water lie just above it
constexpr float kIconDepth = 0.004f;
/// The icons' material type: the blended bin the car's glass uses, drawn after the minimap's disc
/// and ring, which the screen view draws in the screen pictures' bins.
constexpr uint32_t kIconMaterialType = 30;
/// Maps draw roads wider than they are, so that the ring reads on the small minimap.
constexpr float kRoadWidening = 4.0f;

/// A flat rectangle of the map, x0..x1 by y0..y1 (map units), from z0 to z1.
struct MapRectangle
{
    float m_x0, m_x1, m_y0, m_y1;
};

ColouredBox Slab(const MapRectangle& r, float z0, float z1, uint32_t argb, uint32_t materialType = 0)
{
    ColouredBox box;
    box.m_centre[0] = 0.5f * (r.m_x0 + r.m_x1);
    box.m_centre[1] = 0.5f * (r.m_y0 + r.m_y1);
    box.m_centre[2] = 0.5f * (z0 + z1);
    box.m_half[0] = 0.5f * (r.m_x1 - r.m_x0);
    box.m_half[1] = 0.5f * (r.m_y1 - r.m_y0);
    box.m_half[2] = 0.5f * (z1 - z0);
    box.m_argb = argb;
    box.m_materialType = materialType;
    return box;
}

/// A world rectangle (x and z ranges) on the map.
MapRectangle FromWorld(float x0, float x1, float z0, float z1)
{
    const float a = x0 * -kWorldToMap;
    const float b = x1 * -kWorldToMap;
    return {std::min(a, b), std::max(a, b), std::min(z0, z1) * kWorldToMap, std::max(z0, z1) * kWorldToMap};
}

/// The four sides of the ring road, corners included.
std::vector<MapRectangle> RingRoad()
{
    const float side = DemoRing::kCentreHalfSide;
    const float half = DemoRing::kRoadHalfWidth * kRoadWidening;
    const float outer = side + half;
    return {FromWorld(-outer, outer, side - half, side + half), FromWorld(-outer, outer, -side - half, -side + half),
            FromWorld(side - half, side + half, -outer, outer), FromWorld(-side - half, -side + half, -outer, outer)};
}

/// What of a rectangle lies in the tile centred at (cx, cy), placed about the tile's centre.
bool ClipToTile(const MapRectangle& r, float cx, float cy, MapRectangle& out)
{
    out = {std::max(r.m_x0, cx - kTileHalf) - cx, std::min(r.m_x1, cx + kTileHalf) - cx,
           std::max(r.m_y0, cy - kTileHalf) - cy, std::min(r.m_y1, cy + kTileHalf) - cy};
    return out.m_x0 < out.m_x1 && out.m_y0 < out.m_y1;
}

std::vector<ColouredBox> CityTile(uint32_t row, uint32_t column)
{
    const float cx = kTileSpacing * float(column) - kTileOrigin;
    const float cy = kTileOrigin - kTileSpacing * float(row);
    std::vector<ColouredBox> boxes;
    boxes.push_back(Slab({-kTileHalf, kTileHalf, -kTileHalf, kTileHalf}, -kGroundDepth, 0.0f, kGroundArgb));
    MapRectangle part;
    for (const MapRectangle& road : RingRoad())
        if (ClipToTile(road, cx, cy, part))
            boxes.push_back(Slab(part, 0.0f, kRoadLift, kRoadArgb));
    const MapRectangle harbour = FromWorld(DemoRing::kHarbourWest, DemoRing::kHarbourEast, DemoRing::kHarbourSouth,
                                           DemoRing::kHarbourNorth);
    if (ClipToTile(harbour, cx, cy, part))
        boxes.push_back(Slab(part, 0.0f, kRoadLift, kWaterArgb));
    return boxes;
}

/// An arrow pointing up the map: a shaft and a head narrowing in three steps.
std::vector<ColouredBox> Arrow(float size)
{
    std::vector<ColouredBox> boxes;
    boxes.push_back(Slab({-0.25f * size, 0.25f * size, -size, 0.0f}, 0.0f, kIconDepth, kIconArgb, kIconMaterialType));
    const float widths[3] = {1.0f, 0.65f, 0.3f};
    for (int step = 0; step < 3; ++step)
    {
        const float w = widths[step] * size;
        const float y0 = 0.33f * size * float(step);
        boxes.push_back(Slab({-w, w, y0, y0 + 0.33f * size}, 0.0f, kIconDepth, kIconArgb, kIconMaterialType));
    }
    return boxes;
}

/// The icons the mission markers show (kinds 8 and 9, by their icon number): 2, 3 and 8-13.
bool IsMissionIcon(uint32_t number)
{
    return number == 2 || number == 3 || (number >= 8 && number <= 13);
}

/// A square marker with a smaller square of a second depth on it, sized by the icon number so
/// that the icons tell apart. A mission's icon is twice as large as the others, at least 0.048 map
/// units across: about 9 pixels at 1024 x 768 on the full map (where lifted markers stand 7 map
/// units under the camera), and a little more on the minimap.
std::vector<ColouredBox> Marker(uint32_t number)
{
    const float half = (IsMissionIcon(number) ? 2.0f : 1.0f) * (0.012f + 0.001f * float(number % 5));
    std::vector<ColouredBox> boxes;
    boxes.push_back(Slab({-half, half, -half, half}, 0.0f, kIconDepth, kIconArgb, kIconMaterialType));
    if (number % 2 == 0)
        boxes.push_back(Slab({-0.4f * half, 0.4f * half, half, 1.6f * half}, 0.0f, kIconDepth, kIconArgb, kIconMaterialType));
    return boxes;
}
} // namespace

std::vector<std::vector<ColouredBox>> Models()
{
    std::vector<std::vector<ColouredBox>> models(kModelCount);
    constexpr float kArrowSize = 0.045f;
    models[1] = Arrow(kArrowSize);
    for (uint32_t icon = 2; icon <= 14; ++icon)
        models[icon] = Marker(icon);
    models[15] = Arrow(0.6f * kArrowSize);
    for (const TilePlace& tile : kCityTiles)
        models[tile.m_number] = CityTile(tile.m_row, tile.m_column);
    return models;
}
} // namespace DemoMapModels
