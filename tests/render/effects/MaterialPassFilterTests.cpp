/*
 * Runs a table of passes, bins and expected answers through MaterialPassFilter. Each row sets only
 * the bin of a fresh RenderMaterial, so the answer rests on the pass, the bin and the material's
 * defaults. A separate test passes a null material, which draws in both passes tried.
 */
#include "render/effects/MaterialPassFilter.h"
#include "render/core/RenderHandleTables.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

namespace
{
struct FilterCase
{
    uint32_t m_pass;
    uint8_t m_bin;
    bool m_draws;
};

class MaterialPassFilterTest : public testing::TestWithParam<FilterCase>
{
};

TEST_P(MaterialPassFilterTest, DecidesByBinAndPass)
{
    RenderMaterial material;
    material.m_renderBin = GetParam().m_bin;
    EXPECT_EQ(MaterialPassFilter(&material, GetParam().m_pass), GetParam().m_draws);
}

// Neighbouring rows pin the edges: pass 7 draws bin 30 but not 31, pass 2 draws bin 100 but not
// 101, and bin 12 draws in pass 2 but not in pass 8. Keep rows distinct, since their fields form
// the test names, which must be unique.
INSTANTIATE_TEST_SUITE_P(Bins, MaterialPassFilterTest,
                         testing::Values(FilterCase{8, 12, false}, FilterCase{8, 10, true}, FilterCase{7, 26, true},
                                         FilterCase{7, 30, true}, FilterCase{7, 31, false}, FilterCase{8, 0, false},
                                         FilterCase{2, 14, false}, FilterCase{2, 12, true}, FilterCase{2, 0, false},
                                         FilterCase{2, 1, false}, FilterCase{4, 7, false}, FilterCase{2, 8, false},
                                         FilterCase{17, 2, true}, FilterCase{2, 100, true}, FilterCase{2, 101, false},
                                         FilterCase{8, 101, false}, FilterCase{2, 200, false}),
                         [](const testing::TestParamInfo<FilterCase>& entry) {
                             return TestNames::Join("Pass", entry.param.m_pass, "Bin", entry.param.m_bin, "Draws",
                                                    entry.param.m_draws);
                         });

TEST(MaterialPassFilterNullTest, NoMaterialAlwaysDraws)
{
    EXPECT_TRUE(MaterialPassFilter(nullptr, 8));
    EXPECT_TRUE(MaterialPassFilter(nullptr, 2));
}
} // namespace
