/*
 * Samples the demo city into one navigation map a region. RegionMap first gives every cell the
 * code of the ground beneath its centre, then overwrites the cells under buildings as blocked, so
 * the two passes can't be swapped. Both passes work out a cell's centre with the same formula and
 * must be changed together. RegionEntry encodes the finished map along with the region's number
 * and corner.
 */
#include "tools/content/DemoNavMapData.h"

#include <cmath>

namespace DemoNavMapData
{
uint8_t GroundCode(const DemoGroundData::Table& ground, float x, float z)
{
    switch (ground.SurfaceAt(x, z))
    {
    case DemoGroundData::ESurface_Road:
        return NavMapFormat::ENavCode_Road;
    case DemoGroundData::ESurface_Kerb:
        return NavMapFormat::ENavCode_Kerb;
    default:
        return NavMapFormat::ENavCode_Open;
    }
}

NavMapWriter RegionMap(const DemoCityData::Table& city, const DemoGroundData::Table& ground, uint32_t region,
                       uint32_t gridSize)
{
    float west = 0.0f;
    float south = 0.0f;
    DemoGroundData::RegionCorner(region, gridSize, west, south);
    NavMapWriter map;
    for (int32_t row = 0; row < NavMapWriter::kCells; ++row)
        for (int32_t column = 0; column < NavMapWriter::kCells; ++column)
        {
            const float x = west + (float(column) + 0.5f) * NavMapFormat::kCellSize;
            // Odd columns are staggered: their centres lie 1.2 further along z than those of even
            // columns, so row 0 is sampled at south + 1.2 or south + 2.4.
            const float z = south + float(row) * NavMapFormat::kCellSize + ((column & 1) != 0 ? 2.4f : 1.2f);
            map.SetCode(column, row, GroundCode(ground, x, z));
        }
    // The buildings' footprints: every cell whose centre lies on one.
    for (const DemoCityData::Placement& building : city.m_buildings)
    {
        const DemoCityData::Model& model = city.m_models[building.m_model];
        // An odd number of quarter turns swaps the footprint's x and z extents; a half turn leaves
        // them as they are.
        const bool turned = (building.m_quarterTurns & 1) != 0;
        const float halfX = turned ? model.m_halfZ : model.m_halfX;
        const float halfZ = turned ? model.m_halfX : model.m_halfZ;
        // A rough range of columns, one wider at each end than the footprint; the exact test on
        // the centre's x follows in the loop.
        const int32_t first = int32_t(std::floor((building.m_x - halfX - west) / NavMapFormat::kCellSize)) - 1;
        const int32_t last = int32_t(std::ceil((building.m_x + halfX - west) / NavMapFormat::kCellSize)) + 1;
        for (int32_t column = first; column <= last; ++column)
        {
            // All the city's buildings are tried for every region, so a footprint may lie partly
            // or wholly outside this map.
            if (column < 0 || column >= NavMapWriter::kCells)
                continue;
            const float x = west + (float(column) + 0.5f) * NavMapFormat::kCellSize;
            if (std::fabs(x - building.m_x) > halfX)
                continue;
            for (int32_t row = 0; row < NavMapWriter::kCells; ++row)
            {
                const float z = south + float(row) * NavMapFormat::kCellSize + ((column & 1) != 0 ? 2.4f : 1.2f);
                if (std::fabs(z - building.m_z) <= halfZ)
                    map.SetCode(column, row, NavMapFormat::ENavCode_Blocked);
            }
        }
    }
    return map;
}

std::vector<uint8_t> RegionEntry(const DemoCityData::Table& city, const DemoGroundData::Table& ground, uint32_t region,
                                 uint32_t gridSize)
{
    float west = 0.0f;
    float south = 0.0f;
    DemoGroundData::RegionCorner(region, gridSize, west, south);
    return RegionMap(city, ground, region, gridSize).EncodeEntry(int32_t(region), west, south);
}
} // namespace DemoNavMapData
