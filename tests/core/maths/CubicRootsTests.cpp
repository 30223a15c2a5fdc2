#include "core/maths/CubicRoots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
struct CubicCase
{
    const char* m_name;
    float m_a, m_b, m_c, m_d;
    int32_t m_count;
    float m_roots[3];
};

class CubicRootsTable : public testing::TestWithParam<CubicCase>
{
};

const CubicCase kCubicCases[] = {
    // (x - 2)(x² + 1): one real root.
    {"OneRootWithComplexPair", 1.0f, -2.0f, 1.0f, -2.0f, 1, {2.0f}},
    // -2 (x + 1)(x - 2)(x - 3): three roots, in ascending order.
    {"ThreeRootsAscending", -2.0f, 8.0f, -2.0f, -12.0f, 3, {-1.0f, 2.0f, 3.0f}},
    // (x - 1)²(x + 2): a double root counts twice.
    {"DoubleRootCountedTwice", 1.0f, 0.0f, -3.0f, 2.0f, 3, {-2.0f, 1.0f, 1.0f}},
    // (x - 1)³.
    {"TripleRoot", 1.0f, -3.0f, 3.0f, -1.0f, 3, {1.0f, 1.0f, 1.0f}},
    // x³ = 8 without a square term.
    {"PureCube", 1.0f, 0.0f, 0.0f, -8.0f, 1, {2.0f}},
    // No cubic: a leading 0 and a coefficient that is not a number.
    {"LeadingZeroIsNoCubic", 0.0f, 1.0f, 1.0f, 1.0f, 0, {}},
    {"NotANumberIsNoCubic", 1.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f, 0, {}},
};
} // namespace

TEST_P(CubicRootsTable, CountsAndFindsTheRealRoots)
{
    const CubicCase& c = GetParam();
    const CubicRoots roots = SolveCubic(c.m_a, c.m_b, c.m_c, c.m_d);
    ASSERT_EQ(roots.m_count, c.m_count);
    for (int32_t i = 0; i < roots.m_count; ++i)
    {
        EXPECT_NEAR(roots.m_roots[i], c.m_roots[i], 2e-3f) << "root " << i;
        const double x = roots.m_roots[i];
        EXPECT_NEAR(((c.m_a * x + c.m_b) * x + c.m_c) * x + c.m_d, 0.0, 5e-3) << "root " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(CubicRoots, CubicRootsTable, testing::ValuesIn(kCubicCases),
                         [](const testing::TestParamInfo<CubicCase>& caseInfo) { return std::string(caseInfo.param.m_name); });
