/*
 * Checks how far a shadow volume is extruded and which axis its light mostly follows. The
 * extrusion cases sit in one table that feeds a parameterised test, so a new case needs only a new
 * row with its own name. The axis cases are a local table walked in a single test.
 */
#include "render/core/ViewLighting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
struct ExtrusionCase
{
    const char* m_name;
    Vector4 m_size;
    uint32_t m_type;
    float m_positionY;
    float m_directionY;
    float m_expected;
};

// The grounded rows fit a base of 20 plus height over the size of the y direction: 2 / 0.5 = 4
// gives 24, while 8 / 0.1 = 80 would give 100 and is held to 35. A flat model under a horizontal
// light must give 20, though the same quotient would be 0 / 0.
const ExtrusionCase kExtrusionCases[] = {
    {"raised", {4.0f, 2.0f, 6.0f, 0.0f}, 0, 1.0f, -0.5f, 14.0f},
    {"raised long", {40.0f, 2.0f, 6.0f, 0.0f}, 0, 1.0f, -0.5f, 35.0f},
    {"grounded", {4.0f, 2.0f, 6.0f, 0.0f}, 0, 0.0f, -0.5f, 24.0f},
    {"grounded low sun", {4.0f, 8.0f, 6.0f, 0.0f}, 0, 0.0f, -0.1f, 35.0f},
    {"type 5", {1.0f, 2.0f, 1.0f, 0.0f}, 5, 1.0f, -1.0f, 7.0f},
    {"type 5 long", {9.0f, 2.0f, 1.0f, 0.0f}, 5, 1.0f, -1.0f, 10.0f},
    {"type 6", {9.0f, 9.0f, 9.0f, 0.0f}, 6, 1.0f, -0.5f, 6.0f},
    {"type 6 low sun", {9.0f, 9.0f, 9.0f, 0.0f}, 6, 1.0f, -0.01f, 35.0f},
    {"horizontal light", {4.0f, 2.0f, 6.0f, 0.0f}, 0, 1.0f, 0.0f, 35.0f},
    {"horizontal light grounded flat", {4.0f, 0.0f, 6.0f, 0.0f}, 0, 0.0f, 0.0f, 20.0f},
    {"horizontal light type 5", {1.0f, 2.0f, 1.0f, 0.0f}, 5, 1.0f, 0.0f, 10.0f},
};

class ShadowExtrusionTests : public testing::TestWithParam<ExtrusionCase>
{
};
} // namespace

TEST_P(ShadowExtrusionTests, LengthFollowsTheModelTypeAndStaysWithinItsLimit)
{
    const ExtrusionCase& c = GetParam();
    const float length = ShadowExtrusionLength(c.m_size, c.m_type, c.m_positionY, c.m_directionY);
    EXPECT_TRUE(std::isfinite(length));
    EXPECT_NEAR(length, c.m_expected, 1e-4f);
    // Type 5 has a tighter limit, 10 instead of 35.
    EXPECT_LE(length, c.m_type == 5 ? 10.0f : 35.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShadowExtrusionTests, testing::ValuesIn(kExtrusionCases),
                         [](const testing::TestParamInfo<ExtrusionCase>& entry) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique, so two rows may not differ only by
                             // space and underscore.
                             std::string name = entry.param.m_name;
                             for (char& c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });

TEST(ShadowAxisTests, DominantAxisOfTheNegatedDirection)
{
    struct Case
    {
        Vector4 m_direction;
        uint32_t m_axis;
        uint32_t m_negative;
    };
    // The axis is chosen after negation: (0, 1, 0) becomes (0, -1, 0), so m_negative repeats the
    // axis value. It is 0 when the negated component is positive.
    const Case cases[] = {
        {{0.0f, -1.0f, 0.0f, 0.0f}, ShadowAxis::kY, 0},
        {{0.0f, 1.0f, 0.0f, 0.0f}, ShadowAxis::kY, ShadowAxis::kY},
        {{-0.9f, 0.3f, 0.1f, 0.0f}, ShadowAxis::kX, 0},
        {{0.2f, 0.3f, 0.9f, 0.0f}, ShadowAxis::kZ, ShadowAxis::kZ},
        // A tie has no strictly largest component.
        {{0.5f, -0.5f, 0.1f, 0.0f}, 0, 0},
    };
    for (const Case& c : cases)
    {
        const ShadowAxis axis = ShadowAxis::FromShadowDirection(c.m_direction);
        EXPECT_EQ(axis.m_axis, c.m_axis) << c.m_direction.x << " " << c.m_direction.y << " " << c.m_direction.z;
        EXPECT_EQ(axis.m_negative, c.m_negative) << c.m_direction.x << " " << c.m_direction.y;
    }
}
