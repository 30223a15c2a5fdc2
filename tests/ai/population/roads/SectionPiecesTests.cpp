// The pieces of one section inside the spawn circle and outside the exclusion circle, from the
// parameters where the section crosses each: damaged geometry can give crossings that are no
// number or lists out of order, and the lists are read within their counts all the same.
#include "ai/population/roads/RoadSectionSampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct PiecesCase
{
    const char* m_name;
    std::vector<float> m_onA;
    bool m_insideA;
    std::vector<float> m_onB;
    bool m_insideB;
    std::vector<SectionPiece> m_expected;
};

void PrintTo(const PiecesCase& value, std::ostream* out)
{
    *out << value.m_name;
}

/// A list on the heap of exactly its size, so that a read past its count is caught.
std::unique_ptr<float[]> Exact(const std::vector<float>& values)
{
    std::unique_ptr<float[]> copy(new float[values.size()]);
    std::copy(values.begin(), values.end(), copy.get());
    return copy;
}

class SectionPiecesTest : public ::testing::TestWithParam<PiecesCase>
{
};
} // namespace

TEST_P(SectionPiecesTest, ThePiecesLieInsideAAndOutsideBWithinBothLists)
{
    const PiecesCase& c = GetParam();
    const auto onA = Exact(c.m_onA);
    const auto onB = Exact(c.m_onB);
    SectionPiece pieces[8];

    const uint32_t count = SectionPiecesInsideAOutsideB(onA.get(), uint32_t(c.m_onA.size()), c.m_insideA, onB.get(),
                                                        uint32_t(c.m_onB.size()), c.m_insideB, pieces, 8);

    ASSERT_EQ(count, c.m_expected.size());
    for (uint32_t i = 0; i < count; ++i)
    {
        EXPECT_FLOAT_EQ(pieces[i].m_from, c.m_expected[i].m_from) << i;
        EXPECT_FLOAT_EQ(pieces[i].m_to, c.m_expected[i].m_to) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Crossings, SectionPiecesTest,
    ::testing::Values(
        PiecesCase{"EntersAAndLeavesB", {0.5f}, false, {0.25f}, true, {{0.5f, 1.0f}}},
        PiecesCase{"StartsInsideALeavesAtTheEnd", {}, true, {}, false, {{0.0f, 1.0f}}},
        PiecesCase{"BCutsAHole", {0.1f, 0.9f}, false, {0.3f, 0.6f}, false, {{0.1f, 0.3f}, {0.6f, 0.9f}}},
        // A crossing that is no number, last in A while B is done: it is left out, not merged
        // against the end of B.
        PiecesCase{"NaNLastInA", {0.4f, kNaN}, false, {}, false, {{0.4f, 1.0f}}},
        PiecesCase{"NaNFirstInB", {0.2f}, false, {kNaN, 0.7f}, false, {{0.2f, 0.7f}}},
        PiecesCase{"InfiniteCrossings", {kInfinity, 0.5f}, false, {-kInfinity}, false, {{0.5f, 1.0f}}},
        PiecesCase{"OnlyNaN", {kNaN, kNaN}, true, {kNaN}, false, {{0.0f, 1.0f}}},
        // Out of order, and beyond the section's end: each list is still taken once, in step, and
        // a piece that runs backwards or off the section is not handed on.
        PiecesCase{"OutOfOrderA", {0.8f, 0.2f}, false, {}, false, {}},
        PiecesCase{"BBeyondTheEnd", {0.5f}, false, {3.0f, 2.5f}, false, {{0.5f, 1.0f}}},
        PiecesCase{"ABeyondTheEnd", {5.0f, 4.0f}, true, {0.1f}, false, {{0.0f, 0.1f}}}),
    [](const ::testing::TestParamInfo<PiecesCase>& entry) { return std::string(entry.param.m_name); });
