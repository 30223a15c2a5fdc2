// The packed placement of a static instance: field decodes, the rotation's identity rule, the
// matrix, the encoder the builder shares, and the matrix the world reads of an instance.
#include "world/static/PackedPlacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// Takes the raw words so that decoding can be checked without Encode. The high half of the
// rotation word is the cosine and the low half the sine.
PackedPlacement PlacementOfWords(uint32_t rotation, uint32_t x, uint32_t y, uint32_t z)
{
    return PackedPlacement{rotation, x, y, z};
}

struct PlacementDecodeCase
{
    const char* m_name;
    PackedPlacement m_placement;
    Vector4 m_position;
    float m_cosine;
    float m_sine;
};

class PlacementDecodeTest : public ::testing::TestWithParam<PlacementDecodeCase>
{
};

// The flag shares x's word but lies above its 20 position bits, so setting it must not move the
// instance.
constexpr uint32_t kPlacementPacked = PackedPlacement::kPackedFlag;
// Each half decodes as (value - 32767) / 32767, so 32767 gives 0 and 65534 gives 1. This pair is
// not a real rotation; it gives the position cases a fixed result to expect.
constexpr uint32_t kUnitRotation = 32767u << 16 | 32767u;   // c = 0, s = 0
} // namespace

TEST_P(PlacementDecodeTest, DecodesPositionAndRotation)
{
    const PlacementDecodeCase& c = GetParam();
    const Vector4 position = c.m_placement.GetPosition();
    EXPECT_FLOAT_EQ(position.x, c.m_position.x);
    EXPECT_FLOAT_EQ(position.y, c.m_position.y);
    EXPECT_FLOAT_EQ(position.z, c.m_position.z);
    EXPECT_FLOAT_EQ(position.w, 1.0f);
    float cosine = 0.0f;
    float sine = 0.0f;
    c.m_placement.GetRotation(cosine, sine);
    EXPECT_FLOAT_EQ(cosine, c.m_cosine);
    EXPECT_FLOAT_EQ(sine, c.m_sine);
}

// x and z take 20 bits with a bias of 0x5A000 = 368640 at 64 steps per unit, so they run from
// -5760 to about 10623.98. y takes 16 bits with a bias of 12800 at 128 steps, from -100 to about
// 411.99. A cosine half of 65534 means no rotation, and the sine is dropped: 40000 would otherwise
// read as about 0.22. One code lower, 65533, the sine counts again.
INSTANTIATE_TEST_SUITE_P(
    Fields, PlacementDecodeTest,
    ::testing::Values(
        PlacementDecodeCase{"ZeroFieldsAreTheOrigin", PlacementOfWords(kUnitRotation, 0x5A000 | kPlacementPacked, 12800, 0x5A000),
                            {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, 0.0f},
        PlacementDecodeCase{"LowestCorner", PlacementOfWords(kUnitRotation, 0, 0, 0), {-5760.0f, -100.0f, -5760.0f, 1.0f}, 0.0f, 0.0f},
        PlacementDecodeCase{"HighestCorner", PlacementOfWords(kUnitRotation, 0xFFFFF, 0xFFFF, 0xFFFFF),
                            {(float(0xFFFFF) - float(0x5A000)) / 64.0f, (65535.0f - 12800.0f) / 128.0f,
                             (float(0xFFFFF) - float(0x5A000)) / 64.0f, 1.0f},
                            0.0f, 0.0f},
        PlacementDecodeCase{"UpperBitsDoNotMoveIt",
                            PlacementOfWords(kUnitRotation, 0x5A040 | kPlacementPacked, (12800 + 128) | 0xFFFF0000u, 0x5A000 | 0xFFF00000u),
                            {1.0f, 1.0f, 0.0f, 1.0f}, 0.0f, 0.0f},
        PlacementDecodeCase{"CosineAboveTheLimitIsNoRotation", PlacementOfWords(65534u << 16 | 40000u, 0x5A000, 12800, 0x5A000),
                            {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0.0f},
        PlacementDecodeCase{"CosineAtTheLimitKeepsItsSine",
                            PlacementOfWords(uint32_t(32767 + 32766) << 16 | 32768u, 0x5A000, 12800, 0x5A000),
                            {0.0f, 0.0f, 0.0f, 1.0f}, 32766.0f / 32767.0f, 1.0f / 32767.0f},
        PlacementDecodeCase{"QuarterTurn", PlacementOfWords(32767u << 16 | 65534u, 0x5A000, 12800, 0x5A000),
                            {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, 1.0f}),
    [](const ::testing::TestParamInfo<PlacementDecodeCase>& entry) { return std::string(entry.param.m_name); });

TEST(PackedPlacement, MatrixRowsFollowTheRotationAndPosition)
{
    // A quarter turn, cosine 0 and sine 1, moved to (3, 2, -5): each offset is the distance times
    // the steps per unit, such as 128 * 2 for y.
    const PackedPlacement placement = PlacementOfWords(32767u << 16 | 65534u, 0x5A000 + 64 * 3, 12800 + 128 * 2, 0x5A000 - 64 * 5);
    Matrix44 m;
    placement.GetMatrix(m);
    EXPECT_FLOAT_EQ(m.m_rows[0].x, 0.0f);
    // Row 0 holds the cosine in x and the sine in z, and row 2 holds the negated sine and the
    // cosine. With the sign on the other row the instance would turn the opposite way.
    EXPECT_FLOAT_EQ(m.m_rows[0].z, 1.0f);
    EXPECT_FLOAT_EQ(m.m_rows[1].y, 1.0f);
    EXPECT_FLOAT_EQ(m.m_rows[2].x, -1.0f);
    EXPECT_FLOAT_EQ(m.m_rows[2].z, 0.0f);
    EXPECT_FLOAT_EQ(m.m_rows[3].x, 3.0f);
    EXPECT_FLOAT_EQ(m.m_rows[3].y, 2.0f);
    EXPECT_FLOAT_EQ(m.m_rows[3].z, -5.0f);
    EXPECT_FLOAT_EQ(m.m_rows[3].w, 1.0f);
}

TEST(PackedPlacement, ModelAndChainFieldsDecode)
{
    // Fills each field to its maximum so that a wrong shift or mask would show. Above y's 16 bits
    // sit ten bits of model index and six of model table; above z's 20 bits sit twelve of chain.
    // The x word is 0, so the packed flag is clear.
    const PackedPlacement placement = PlacementOfWords(0, 0, 12800 | 1023u << 16 | 63u << 26, 4095u << 20);
    EXPECT_EQ(placement.GetModelIndex(), 1023u);
    EXPECT_EQ(placement.GetModelTable(), 63u);
    // The model id joins the two numbers with the table in the upper half, so equal indices in
    // different tables stay distinct.
    EXPECT_EQ(placement.GetModelId(), 63u << 16 | 1023u);
    EXPECT_EQ(placement.GetChainNext(), 4095u);
    EXPECT_FALSE(placement.IsPacked());
}

TEST(PackedPlacement, EncodeRoundTripsWithinTheFieldSteps)
{
    // m_packed keeps its default here, and the IsPacked check below relies on that default being
    // true.
    PlacementFields fields;
    fields.m_x = 123.4f;
    fields.m_y = -7.25f;
    fields.m_z = -4321.0f;
    fields.m_angle = 0.7f;
    fields.m_modelTable = 5;
    fields.m_modelIndex = 700;
    fields.m_chainNext = 12;
    const PackedPlacement placement = PackedPlacement::Encode(fields);
    const Vector4 position = placement.GetPosition();
    // Half a step is allowed, so Encode has to round to nearest. 123.4 * 64 = 7897.6 becomes 7898,
    // or 123.40625; cutting it to 7897 would give about 123.3906 and fail.
    EXPECT_NEAR(position.x, 123.4f, 0.5f / 64.0f);
    EXPECT_NEAR(position.y, -7.25f, 0.5f / 128.0f);
    EXPECT_NEAR(position.z, -4321.0f, 0.5f / 64.0f);
    float c = 0.0f;
    float s = 0.0f;
    placement.GetRotation(c, s);
    EXPECT_NEAR(c, std::cos(0.7f), 1e-4f);
    EXPECT_NEAR(s, std::sin(0.7f), 1e-4f);
    EXPECT_TRUE(placement.IsPacked());
    EXPECT_EQ(placement.GetModelId(), 5u << 16 | 700u);
    EXPECT_EQ(placement.GetChainNext(), 12u);
}

TEST(PackedPlacement, EncodeClampsPositionsAndNumbersPastTheirFields)
{
    PlacementFields fields;
    fields.m_x = -100000.0f;
    fields.m_y = 100000.0f;
    // NaN must give the world origin on this axis, not the low corner that a plain clamp could
    // leave it at.
    fields.m_z = NAN;
    fields.m_modelTable = 99;
    fields.m_modelIndex = 5000;
    fields.m_chainNext = 9000;
    const PackedPlacement placement = PackedPlacement::Encode(fields);
    const Vector4 position = placement.GetPosition();
    EXPECT_FLOAT_EQ(position.x, -5760.0f);
    EXPECT_FLOAT_EQ(position.y, (65535.0f - 12800.0f) / 128.0f);
    EXPECT_FLOAT_EQ(position.z, 0.0f) << "a position that is not a number packs as 0";
    // Oversized numbers must stop at the field's maximum. Masking instead would turn table 99 into
    // 35, a different and valid-looking table.
    EXPECT_EQ(placement.GetModelTable(), 63u);
    EXPECT_EQ(placement.GetModelIndex(), 1023u);
    EXPECT_EQ(placement.GetChainNext(), 4095u);
    // Starts again from the defaults so that the packed flag is the one setting changed.
    fields = PlacementFields{};
    fields.m_packed = false;
    EXPECT_FALSE(PackedPlacement::Encode(fields).IsPacked());
}

TEST(PackedPlacement, WorldPropMatrixOfAPackedRecordIsItsPlacement)
{
    PlacementFields fields;
    fields.m_x = 10.0f;
    fields.m_z = 20.0f;
    const PackedPlacement placement = PackedPlacement::Encode(fields);
    Matrix44 m;
    // Goes through the world's own entry points, by reference here and by pointer below, which
    // must agree with the placement's position.
    WorldProp::GetMatrix(placement, m);
    EXPECT_FLOAT_EQ(m.m_rows[3].x, 10.0f);
    EXPECT_FLOAT_EQ(m.m_rows[3].z, 20.0f);
    Matrix44 decoded;
    WorldProp::DecodeItemMatrix(&placement, decoded);
    EXPECT_FLOAT_EQ(decoded.m_rows[3].x, 10.0f);
}

TEST(PackedPlacement, AnUnpackedRecordDecodesItsQuaternionWhateverTheTilt)
{
    PlacementFields fields;
    fields.m_x = 4.0f;
    fields.m_y = 1.0f;
    fields.m_z = -8.0f;
    fields.m_angle = 0.7f; // a packed record's turn, not read for an unpacked one
    fields.m_packed = false;
    const float tilt = 0.3f;
    // A tilt about x cannot be expressed by the packed form, whose cosine and sine only turn about
    // the vertical axis.
    fields.m_orientation = Quaternion::FromAxisAngle({1.0f, 0.0f, 0.0f, 0.0f}, tilt);
    const PackedPlacement placement = PackedPlacement::Encode(fields);
    // Stops the test here if the flag is set, because the comparison below makes sense only for
    // the quaternion form.
    ASSERT_FALSE(placement.IsPacked());
    // Built from the unrounded quaternion, so the 0.005 tolerance below has to cover the loss from
    // packing it.
    const Matrix44 expected = Matrix44::FromQuaternionAndPosition(fields.m_orientation, {4.0f, 1.0f, -8.0f, 1.0f});
    Matrix44 decoded;
    WorldProp::DecodeItemMatrix(&placement, decoded);
    for (int row = 0; row < 4; ++row)
    {
        EXPECT_NEAR(decoded.m_rows[row].x, expected.m_rows[row].x, 0.005f) << row;
        EXPECT_NEAR(decoded.m_rows[row].y, expected.m_rows[row].y, 0.005f) << row;
        EXPECT_NEAR(decoded.m_rows[row].z, expected.m_rows[row].z, 0.005f) << row;
        EXPECT_NEAR(decoded.m_rows[row].w, expected.m_rows[row].w, 0.005f) << row;
    }
    // An upright instance would have exactly 1 here, while a tilt of 0.3 gives cos(0.3), about
    // 0.955. This would catch a decoder that used only the turn angle.
    EXPECT_LT(decoded.m_rows[1].y, 0.99f) << "tilted, not upright";
}
