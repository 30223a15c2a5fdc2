/*
 * Checks that a RenderParameterBlock stores each numbered parameter according to its kind: byte,
 * integer, float, three-part vector or four-part vector. The kind decides how many bytes
 * SetRenderParameter reads through its untyped pointer and which getter gives the value back, the
 * other getters answering zero. Whole blocks are compared through BlockSnapshot, which shows that
 * a reset restores the defaults and that rejected writes leave no trace. A parameterised test then
 * pins the kind of each number.
 */
#include "render/core/RenderParameters.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Compares exactly, without a tolerance, because the block hands back the values it was given and
// does no arithmetic on them.
void ExpectVector(const Vector4& actual, float x, float y, float z, float w)
{
    EXPECT_EQ(actual.x, x);
    EXPECT_EQ(actual.y, y);
    EXPECT_EQ(actual.z, z);
    EXPECT_EQ(actual.w, w);
}

/// Every parameter read back as its own kind, for comparing whole blocks.
struct BlockSnapshot
{
    // One slot for each number from 0 to the last, so that the number itself is the index.
    int32_t integers[ERenderParameter_Last + 1];
    float floats[ERenderParameter_Last + 1];
    Vector4 vectors[ERenderParameter_Last + 1];

    explicit BlockSnapshot(const RenderParameterBlock& block)
    {
        // Each number is read through all three getters. Those that do not match its kind give
        // zero, so no kind has to be looked up here and every slot is filled.
        for (int32_t id = 0; id <= ERenderParameter_Last; ++id)
        {
            integers[id] = block.GetInteger(id);
            floats[id] = block.GetFloat(id);
            vectors[id] = block.GetVector(id);
        }
    }

    bool operator==(const BlockSnapshot& other) const
    {
        // Compares bits, not values: 0.0f and -0.0f would count as different, and a NaN with the
        // same bits as equal.
        return std::memcmp(integers, other.integers, sizeof integers) == 0 &&
               std::memcmp(floats, other.floats, sizeof floats) == 0 &&
               std::memcmp(vectors, other.vectors, sizeof vectors) == 0;
    }
};

// One parameter number with the kind it must have.
struct KindCase
{
    int32_t id;
    ERenderParameterKind kind;
};

class RenderParameterKindTest : public ::testing::TestWithParam<KindCase>
{
};

} // namespace

// Pins the defaults that are not zero, such as 32 for the specular intensity, 10 to 50 for the
// fade range and 2 for the playback state, next to some that are zero.
TEST(RenderParameterBlock, StartsWithTheRendererDefaults)
{
    const RenderParameterBlock block;
    EXPECT_EQ(block.GetInteger(ERenderParameter_MoviePlaying), 0);
    EXPECT_EQ(block.GetFloat(ERenderParameter_NightTimeLighting), 0.0f);
    ExpectVector(block.GetVector(ERenderParameter_CarSpecularColour), 0, 0, 0, 0);
    EXPECT_EQ(block.GetFloat(ERenderParameter_CarSpecularIntensity), 32.0f);
    ExpectVector(block.GetVector(ERenderParameter_ShinyRoadTint), 1, 0, 0, 0);
    EXPECT_EQ(block.GetFloat(ERenderParameter_CarEnvironmentLerpFactor), 0.5f);
    EXPECT_EQ(block.GetFloat(ERenderParameter_FadeRangeStart), 10.0f);
    EXPECT_EQ(block.GetFloat(ERenderParameter_FadeRangeEnd), 50.0f);
    ExpectVector(block.GetVector(ERenderParameter_ProjectedHeadlightColour), 1, 1, 1, 1);
    ExpectVector(block.GetVector(ERenderParameter_GlareColour), 1, 1, 1, 1);
    ExpectVector(block.GetVector(ERenderParameter_GlareDirectionA), 0, 0, 0, 0);
    EXPECT_EQ(block.GetInteger(ERenderParameter_VideoPlaybackState), 2);
}

// Each write passes a pointer to data of the parameter's own kind, since the block cannot tell
// from the pointer how much may be read.
TEST(RenderParameterBlock, StoresEachKindAsItIsRead)
{
    RenderParameterBlock block;
    const uint8_t on = 1;
    block.SetRenderParameter(ERenderParameter_MoviePlaying, &on);
    EXPECT_EQ(block.GetInteger(ERenderParameter_MoviePlaying), 1);

    // Only the byte is read: the bytes after it do not leak into the widened value.
    const uint8_t nightThenJunk[4] = {1, 0xff, 0xff, 0xff};
    block.SetRenderParameter(ERenderParameter_NightTime, nightThenJunk);
    EXPECT_EQ(block.GetInteger(ERenderParameter_NightTime), 1);

    // The fourth float is there to be ignored: a three-part vector reads x, y and z only, and its
    // w comes back as 0 and not 99.
    const float xyzThenJunk[4] = {1.0f, 2.0f, 3.0f, 99.0f};
    block.SetRenderParameter(ERenderParameter_CarSpecularColour, xyzThenJunk);
    ExpectVector(block.GetVector(ERenderParameter_CarSpecularColour), 1, 2, 3, 0);

    const float tint[4] = {0.25f, 0.5f, 0.75f, 2.0f};
    block.SetRenderParameter(ERenderParameter_ShinyRoadTint, tint);
    ExpectVector(block.GetVector(ERenderParameter_ShinyRoadTint), 0.25f, 0.5f, 0.75f, 2.0f);

    const float glare = 0.2f;
    block.SetRenderParameter(ERenderParameter_GlareSize, &glare);
    EXPECT_EQ(block.GetFloat(ERenderParameter_GlareSize), 0.2f);

    // Four different bytes, so a value cut short or stored as a single byte would not compare
    // equal.
    const int32_t playbackState = 0x01020304;
    block.SetRenderParameter(ERenderParameter_VideoPlaybackState, &playbackState);
    EXPECT_EQ(block.GetInteger(ERenderParameter_VideoPlaybackState), 0x01020304);

    // All kinds have been written by now, so equality with a new block shows that Reset restores
    // each of them, nonzero defaults included.
    block.Reset();
    EXPECT_EQ(BlockSnapshot(block), BlockSnapshot(RenderParameterBlock()));
}

// Numbers 0 and 28 lie just outside the used range of 1 to 27, and -1 and 1000 far enough out to
// catch an unchecked index. A null value must leave a valid parameter at its old value and not
// clear it.
TEST(RenderParameterBlock, UnknownNumbersAndNullValuesChangeNothing)
{
    RenderParameterBlock block;
    const BlockSnapshot before(block);
    const float values[4] = {7.0f, 7.0f, 7.0f, 7.0f};
    for (const int32_t id : {0, 28, 29, 1000, -1})
    {
        block.SetRenderParameter(id, values);
    }
    block.SetRenderParameter(ERenderParameter_GlareSize, nullptr);
    block.SetRenderParameter(ERenderParameter_GlareColour, nullptr);
    EXPECT_EQ(BlockSnapshot(block), before);
    // The snapshot stops at the last parameter, so reading 28 is checked separately.
    EXPECT_EQ(block.GetFloat(28), 0.0f);
    EXPECT_EQ(block.GetInteger(0), 0);
}

// The three parameters read here have nonzero defaults (32.0, 2 and 50.0), so a zero shows that
// the getter checks the kind and neither converts the value nor reinterprets its bits.
TEST(RenderParameterBlock, ReadingAsAnotherKindAnswersZero)
{
    const RenderParameterBlock block;
    EXPECT_EQ(block.GetInteger(ERenderParameter_CarSpecularIntensity), 0);
    EXPECT_EQ(block.GetFloat(ERenderParameter_VideoPlaybackState), 0.0f);
    ExpectVector(block.GetVector(ERenderParameter_FadeRangeEnd), 0, 0, 0, 0);
}

// Runs once for each KindCase in the list below.
TEST_P(RenderParameterKindTest, NumberHasItsKind)
{
    EXPECT_EQ(GetRenderParameterKind(GetParam().id), GetParam().kind);
}

// Uses plain numbers instead of the enumerators, so a parameter inserted or moved in the
// enumeration fails here. Numbers 1 to 27 have a kind, while 0, 28 and the negative -5 must give
// None. The last argument names each case after its number, as gtest needs names that are unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(
    AllNumbers, RenderParameterKindTest,
    ::testing::Values(KindCase{0, ERenderParameterKind_None}, KindCase{1, ERenderParameterKind_Byte},
                      KindCase{2, ERenderParameterKind_Float}, KindCase{3, ERenderParameterKind_Byte},
                      KindCase{4, ERenderParameterKind_Vector3}, KindCase{5, ERenderParameterKind_Float},
                      KindCase{6, ERenderParameterKind_Vector4}, KindCase{7, ERenderParameterKind_Byte},
                      KindCase{8, ERenderParameterKind_Float}, KindCase{9, ERenderParameterKind_Float},
                      KindCase{10, ERenderParameterKind_Float}, KindCase{11, ERenderParameterKind_Vector4},
                      KindCase{12, ERenderParameterKind_Float}, KindCase{13, ERenderParameterKind_Float},
                      KindCase{14, ERenderParameterKind_Vector4}, KindCase{15, ERenderParameterKind_Float},
                      KindCase{16, ERenderParameterKind_Float}, KindCase{17, ERenderParameterKind_Vector4},
                      KindCase{18, ERenderParameterKind_Vector4}, KindCase{19, ERenderParameterKind_Float},
                      KindCase{20, ERenderParameterKind_Float}, KindCase{21, ERenderParameterKind_Float},
                      KindCase{22, ERenderParameterKind_Vector4}, KindCase{23, ERenderParameterKind_Float},
                      KindCase{24, ERenderParameterKind_Float}, KindCase{25, ERenderParameterKind_Float},
                      KindCase{26, ERenderParameterKind_Vector4}, KindCase{27, ERenderParameterKind_Integer},
                      KindCase{28, ERenderParameterKind_None}, KindCase{-5, ERenderParameterKind_None}),
    [](const testing::TestParamInfo<KindCase>& entry) { return TestNames::Join("Id", entry.param.id); });
