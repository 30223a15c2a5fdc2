/*
 * Pins down the linear fog maths by worked numbers. A start, an end and a clamp become a slope, an
 * offset and a clamp term, and a stored fog is turned into the block that holds such a range.
 * Results are compared within small tolerances, as they come from float divisions.
 */
#include "render/effects/PacketComponent.h"
#include "render/core/ViewFog.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
void ExpectVector(const Vector4& actual, const Vector4& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
    EXPECT_NEAR(actual.w, expected.w, 1e-5f);
}
} // namespace

TEST(ViewFogTests, FogParamsFromRangeGivesTheLinearCurve)
{
    // Slope is -1 / (200 - 175) = -0.04 and offset 200 / 25 = 8; the clamp of 1200 is held to 100,
    // so z is 1 - 100 / 100 = 0.
    ExpectVector(FogParamsFromRange(175.0f, 200.0f, 1200.0f), {-0.04f, 8.0f, 0.0f, 0.78f});
    ExpectVector(FogParamsFromRange(10.0f, 50.0f, 1.0f), {-0.025f, 1.25f, 0.99f, 0.78f});
    // The clamp is a percentage limited to 0-100.
    ExpectVector(FogParamsFromRange(0.0f, 100.0f, -50.0f), {-0.01f, 1.0f, 1.0f, 0.78f});
}

TEST(ViewFogTests, EqualStartAndEndMakeAHardEdgeInsteadOfInfinity)
{
    const Vector4 params = FogParamsFromRange(120.0f, 120.0f, 100.0f);
    EXPECT_TRUE(std::isfinite(params.x) && std::isfinite(params.y));
    // Fully clear just before the end, fully fogged at it: factor = −k·d + end·k.
    EXPECT_GE(params.x * 119.0f + params.y, 1.0f);
    // Two terms of at least 120 cancel here, so the tolerance is wider than elsewhere.
    EXPECT_NEAR(params.x * 120.0f + params.y, 0.0f, 1e-2f);
}

TEST(ViewFogTests, StoredFogShiftsTheNearAndScalesTheFar)
{
    FogBlock block{};
    ViewFog fog;
    fog.m_nearDistance = 10.0f;
    fog.m_nearValue = 0.25f;
    fog.m_farDistance = 100.0f;
    fog.m_farValue = 50.0f;
    fog.m_colour = {0.1f, 0.2f, 0.3f, 1.0f};
    ViewFogMaths::StoreFog(fog, block);
    EXPECT_FLOAT_EQ(block.m_fogStart, 38.0f);
    EXPECT_NEAR(block.m_fogEnd, 16.7f, 1e-4f);
    EXPECT_FLOAT_EQ(block.m_fogNear, 0.25f);
    EXPECT_FLOAT_EQ(block.m_fogClamp, 40.0f);
    ExpectVector(block.m_colour, fog.m_colour);
}
