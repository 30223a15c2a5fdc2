// The map's tiles and icons as the builder writes them into the level's map archive: one model entry
// of the map model table, each model a submodel under its number, the city tiles showing the ring
// road where the ground and the layout have it.
#include "render/resources/ModelData.h"
#include "tools/content/DemoMapModels.h"
#include "tools/content/DemoRing.h"
#include "tools/content/ModelBlockWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr float kWorldToMap = 0.002f;
constexpr float kTileSpacing = 3.0f;
constexpr float kTileOrigin = 16.5f;

/// Whether a box of the model covers the map point (x, y) given about the model's origin.
bool Covers(const DemoModelData::ColouredBox& box, float x, float y)
{
    return x >= box.m_centre[0] - box.m_half[0] && x <= box.m_centre[0] + box.m_half[0] &&
           y >= box.m_centre[1] - box.m_half[1] && y <= box.m_centre[1] + box.m_half[1];
}

/// The top colour of the tile model at a world point (x, z): the highest box covering it.
uint32_t ColourAt(const std::vector<DemoModelData::ColouredBox>& tile, uint32_t row, uint32_t column, float x, float z)
{
    const float mapX = x * -kWorldToMap - (kTileSpacing * float(column) - kTileOrigin);
    const float mapY = z * kWorldToMap - (kTileOrigin - kTileSpacing * float(row));
    uint32_t colour = 0;
    float top = -1.0f;
    for (const DemoModelData::ColouredBox& box : tile)
        if (Covers(box, mapX, mapY) && box.m_centre[2] + box.m_half[2] > top)
        {
            top = box.m_centre[2] + box.m_half[2];
            colour = box.m_argb;
        }
    return colour;
}
} // namespace

TEST(DemoMapModels, TheEntryIsTheMapModelTableWithOneSubmodelPerNumber)
{
    std::vector<uint8_t> block;
    std::string error;
    ASSERT_TRUE(ModelBlockWriter::Write(
        DemoModelData::ColouredModelsSpec(DemoMapModels::kMapModelTable, DemoMapModels::Models()), block, error))
        << error;
    ModelData data;
    ASSERT_EQ(data.Attach(DataBounds(block.data(), block.size())), EModelDataResult_Ok);
    EXPECT_EQ(data.GetHeader().m_containerId, DemoMapModels::kMapModelTable);
    EXPECT_EQ(data.GetSubmodelCount(), DemoMapModels::kModelCount);
    // The icons 1-15 and the city's tiles draw something; the numbers between draw nothing.
    const auto models = DemoMapModels::Models();
    for (uint32_t icon = 1; icon <= 15; ++icon)
    {
        uint32_t count = 0;
        data.GetDrawEntries(icon, 0, count);
        EXPECT_GT(count, 0u) << "icon " << icon;
    }
    for (const DemoMapModels::TilePlace& tile : DemoMapModels::kCityTiles)
        EXPECT_FALSE(models[tile.m_number].empty()) << "tile " << tile.m_number;
    EXPECT_TRUE(models[0].empty());
    EXPECT_TRUE(models[20].empty());
}

TEST(DemoMapModels, TheCityTilesShowTheRingRoadWhereTheCityHasItAndGroundBesideIt)
{
    const auto models = DemoMapModels::Models();
    const float side = DemoRing::kCentreHalfSide;
    struct Point
    {
        float m_x;
        float m_z;
        uint32_t m_colour;
    };
    // The start on the south side, each side's middle, a corner, the middle of the city, the harbour.
    const Point points[] = {
        {DemoRing::kStartPosition[0], DemoRing::kStartPosition[2], DemoMapModels::kRoadArgb},
        {0.0f, side, DemoMapModels::kRoadArgb},
        {side, 200.0f, DemoMapModels::kRoadArgb},
        {-side, -200.0f, DemoMapModels::kRoadArgb},
        {side, side, DemoMapModels::kRoadArgb},
        {100.0f, 100.0f, DemoMapModels::kGroundArgb},
        {0.0f, -side + 60.0f, DemoMapModels::kGroundArgb},
        {0.5f * (DemoRing::kHarbourWest + DemoRing::kHarbourEast), 0.0f, DemoMapModels::kWaterArgb},
    };
    for (const Point& point : points)
    {
        // The tile under the point: centres at world 8250 - 1500 x column (x) and row (z).
        const auto column = uint32_t((9000.0f - point.m_x) / 1500.0f);
        const auto row = uint32_t((9000.0f - point.m_z) / 1500.0f);
        uint32_t number = 0;
        for (const DemoMapModels::TilePlace& tile : DemoMapModels::kCityTiles)
            if (tile.m_row == row && tile.m_column == column)
                number = tile.m_number;
        ASSERT_NE(number, 0u) << point.m_x << ", " << point.m_z;
        EXPECT_EQ(ColourAt(models[number], row, column, point.m_x, point.m_z), point.m_colour)
            << "tile " << number << " at " << point.m_x << ", " << point.m_z;
    }
}
