/*
 * Checks the renderer's tweakable table against a full list of expected rows: index, name, limits
 * and default. The fixture fills a fresh table before each of its tests, so a value stored by one
 * cannot reach the next; the unfilled table is tested separately. Lookups go by index through the
 * table's getters. Two tests pin down stores: limits are not applied to them, while indices
 * outside the table are refused. The last test reaches the process-wide instance through its base
 * interface.
 */
#include "render/core/RenderTweakables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// One expected record. The default need not lie inside its own limits: row 53 runs from 1 to 6 yet
// starts at 0, so a fill that clamped would fail the comparison.
struct TweakableRow
{
    int32_t index;
    // Compared byte for byte, so letter case counts, and so do the spaces around the name of row
    // 62.
    const char* name;
    int32_t minimum;
    int32_t maximum;
    int32_t value;
};

// The table as it must read after the renderer state fills it.
const TweakableRow kExpectedRows[] = {
    {0, "Use draw*UP calls", 0, 1, 0},
    {1, "Full bright brightness", 0, 200, 118},
    {2, "Ambient Intensity", 0, 100, 35},
    {3, "Serialise draw lists", 0, 1, 1},
    {4, "min hyperlow screen width", 0, 100, 25},
    {5, "min hyperlow screen height", 0, 100, 8},
    {6, "Use high lod for low lod statics", 0, 1, 1},
    {7, "Ambient Bias", 0, 100, 10},
    {8, "Disable Texture Clamp", 0, 1, 0},
    {9, "Glow colour threshold R", 0, 255, 230},
    {10, "Glow colour threshold G", 0, 255, 230},
    {11, "Glow colour threshold B", 0, 255, 230},
    {12, "Glow pp multiply", 0, 300, 100},
    {13, "Glow filter pass count", 1, 100, 4},
    {14, "Glow per pass blend amount", 0, 100, 100},
    {15, "Glow filter initial radius", 0, 100, 2},
    {16, "Glow filter radius increment", 0, 100, 4},
    {17, "Glow final blend", -1, 100, 20},
    {18, "Glow initial copy radius", 0, 100, 11},
    {19, "Soft shadows", 0, 1, 1},
    {20, "Enable Shadow culling", 0, 1, 1},
    {21, "Rarezuvav trip amount", 0, 100, 0},
    {22, "Specular Red channel", 0, 255, 0},
    {23, "Specular Green channel", 0, 255, 0},
    {24, "Specular Blue channel", 0, 255, 0},
    {25, "Car specular power", 0, 255, 40},
    {26, "Road Shine Red channel", 0, 255, 0},
    {27, "Road Shine Green channel", 0, 255, 0},
    {28, "Road Shine Blue channel", 0, 255, 0},
    {29, "Gamma Red", 0, 300, 110},
    {30, "Gamma Green", 0, 300, 110},
    {31, "Gamma Blue", 0, 300, 110},
    {32, "Lowest Model Container", 0, 65536, 0},
    {33, "Highest Model Container", 0, 65536, 65536},
    {34, "Lowest Model Handle", 0, 65535, 0},
    {35, "Highest Model Handle", 0, 65535, 65535},
    {36, "Lowest SubModel", 0, 65535, 0},
    {37, "Highest SubModel", 0, 65535, 65535},
    {38, "Lowest Bin", 0, 65535, 0},
    {39, "Highest Bin", 0, 65535, 65535},
    {40, "Draw untextured", 0, 1, 0},
    {41, "GPU timings", 0, 1, 0},
    {42, "Lock frame to 2 vsyncs", 0, 1, 0},
    {43, "Indepth pix debugging", 0, 1, 0},
    {44, "FOV override", 0, 314, 0},
    {45, "Near plane", 0, 100, 0},
    {46, "FOG Start", 0, 5000, 0},
    {47, "FOG End", 0, 5000, 0},
    {48, "FOG clamp", 0, 100, 0},
    {49, "FOG Colour", 0, 255, 255},
    {50, "Display Num Materials", 0, 1, 0},
    {51, "Display ModelHandles", 0, 1, 0},
    {52, "Display UID", 0, 1, 0},
    {53, "Choose Lod", 1, 6, 0},
    {54, "Draw Bounding Boxes", 0, 1, 0},
    {55, "Display Total Lod Instances", 0, 2, 0},
    {56, "Display Total Non ID Lod Instances", 0, 2, 0},
    {57, "Night emiSsive", 0, 100, 0},
    {58, "unused", 0, 1, 0},
    {59, "Display Num Polys", 0, 1, 0},
    {60, "Environment Additive amount", 0, 100, 60},
    {61, "Environment Lerp factor", 0, 100, 35},
    {62, " unused ", 0, 255, 166},
    {63, " unused ", 0, 255, 160},
    {64, "Shadows On or Off", 0, 1, 1},
    {65, "Particles On or Off", 0, 1, 1},
    {66, "Contrast", 0, 200, 100},
    {67, "Hyperlow near cull", 0, 1000, 175},
    {68, "Hyperlow far cull", 0, 1000, 200},
    {69, "Lowest Render Bin", 0, 72, 0},
    {70, "Highest Render Bin", 0, 72, 72},
    {71, "Show Overdraw", 0, 1, 0},
    {72, "Projected head light FOV", 5, 120, 60},
    {73, "Water Shine Red channel", 0, 255, 60},
    {74, "Water Shine Green channel", 0, 255, 60},
    {75, "Water Shine Blue channel", 0, 255, 60},
    {76, "Show Room Masks", 0, 1, 0},
};

class RendererTweakableTableTest : public ::testing::Test
{
protected:
    void SetUp() override { m_table.FillDefaults(); }

    RendererTweakableTable m_table;
};

} // namespace

TEST(RendererTweakableTable, RecordsBeforeFillingAreUnnamedHalfWayBetweenZeroAndHundred)
{
    RendererTweakableTable table;
    // A wrong count stops the test here, since the loop takes its bound from the same call: with a
    // count of 0 it would check nothing and pass.
    ASSERT_EQ(table.GetCount(), 77);
    for (int32_t index = 0; index < table.GetCount(); ++index)
    {
        const RendererTweakableRecord* record = table.GetRecord(index);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->m_name[0], '\0') << index;
        EXPECT_EQ(record->m_minimum, 0) << index;
        EXPECT_EQ(record->m_maximum, 100) << index;
        EXPECT_EQ(record->m_value, 50) << index;
    }
}

TEST_F(RendererTweakableTableTest, FilledTableHoldsEveryNamedRowWithItsLimitsAndDefault)
{
    // Both must be equally long, otherwise a record added to the table without a row here would go
    // unnoticed: the loop walks the list and not the table.
    ASSERT_EQ(std::size(kExpectedRows), static_cast<size_t>(m_table.GetCount()));
    for (const TweakableRow& row : kExpectedRows)
    {
        const RendererTweakableRecord* record = m_table.GetRecord(row.index);
        ASSERT_NE(record, nullptr) << row.index;
        // Building a string compares contents instead of addresses. It reads up to the first zero
        // byte, which is why the padding needs a check of its own.
        EXPECT_EQ(std::string(record->m_name), row.name) << row.index;
        EXPECT_EQ(m_table.GetMinimum(row.index), row.minimum) << row.index;
        EXPECT_EQ(m_table.GetMaximum(row.index), row.maximum) << row.index;
        EXPECT_EQ(m_table.GetValue(row.index), row.value) << row.index;
        // The name field is zero-padded to its full size.
        const size_t length = std::strlen(row.name);
        // Starts at the terminator and runs to the end of the array, so bytes left behind a short
        // name are found. For row 47, "FOG End", the check begins at byte 7.
        for (size_t at = length; at < sizeof record->m_name; ++at)
        {
            ASSERT_EQ(record->m_name[at], '\0') << row.index;
        }
    }
}

TEST_F(RendererTweakableTableTest, StoresIgnoreTheLimits)
{
    // 500 lies above the maximum of 100, and the -7 stored next lies below that row's minimum of
    // -1. Both must read back unchanged, so a caller that needs a value in range has to clamp it
    // first.
    m_table.SetValue(ERendererTweakable_GlowFilterPassCount, 500);
    EXPECT_EQ(m_table.GetValue(ERendererTweakable_GlowFilterPassCount), 500);
    m_table.SetValue(ERendererTweakable_GlowFinalBlend, -7);
    EXPECT_EQ(m_table.GetValue(ERendererTweakable_GlowFinalBlend), -7);
    EXPECT_EQ(m_table.GetMaximum(ERendererTweakable_GlowFilterPassCount), 100);
}

TEST_F(RendererTweakableTableTest, IndicesPastTheTableAnswerZeroAndStoreNothing)
{
    // The last row is 76, so 77 is the first index outside. The index is signed, which is why -1
    // needs refusing as well as large numbers.
    for (const int32_t index : {77, 78, 100000, -1})
    {
        EXPECT_EQ(m_table.GetRecord(index), nullptr) << index;
        EXPECT_EQ(m_table.GetMinimum(index), 0) << index;
        EXPECT_EQ(m_table.GetMaximum(index), 0) << index;
        EXPECT_EQ(m_table.GetValue(index), 0) << index;
        // Reading zero back does not show that the store left other records alone; the loop over
        // the expected rows afterwards does.
        m_table.SetValue(index, 9);
        EXPECT_EQ(m_table.GetValue(index), 0) << index;
    }
    for (const TweakableRow& row : kExpectedRows)
    {
        EXPECT_EQ(m_table.GetValue(row.index), row.value) << row.index;
    }
}

TEST(RendererTweakableTable, ProcessTableIsOneObjectReachedThroughTheInterface)
{
    RendererTweakables& tweakables = RendererTweakableTable::Instance();
    EXPECT_EQ(&tweakables, &RendererTweakableTable::Instance());
    EXPECT_EQ(tweakables.GetCount(), 77);
}
