/*
 * Packs entity positions, class and type bits, payload fields and orientations into small
 * integers, unpacks them, and compares the result with the input or with bit patterns worked out
 * by hand. Positions run from a table through one parameterised test; the other tests build their
 * own records or orientations, so no test needs another to have run first. Lossy fields are
 * compared within a tolerance tied to their step, and positions, colours and extents beyond their
 * range must land on a limit. The last test reads a record as raw bytes, which ties the position
 * setter to the layout's reader.
 */
#include "world/static/PackedEntityRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Writes the words directly instead of calling SetPosition, so the decoders can be checked without
// relying on the encoder.
PackedEntityRecord MakePackedRecord(uint16_t word0, uint16_t word1, uint16_t word2, uint16_t flags)
{
    PackedEntityRecord record{};
    record.m_position[0] = word0;
    record.m_position[1] = word1;
    record.m_position[2] = word2;
    record.m_flags = flags;
    return record;
}

struct PackedPositionCase
{
    const char* m_name;
    Vector4 m_position;
    // Selects the form: true stores each axis in 16 bits at 42 steps per unit, false stores x and
    // z in 18 bits at 22 steps and y in 12 bits at 13 steps.
    bool m_local;
    Vector4 m_expected;   ///< as decoded, within one step of the form
};

const std::vector<PackedPositionCase>& PackedPositionCases()
{
    // The local form reaches from -32256 / 42 = -768 to 33279 / 42, about 792.36, so 790 fits and
    // 1000 clamps. The wide form reaches from -5760 to about 6155.6 in x and z, and from -100 to
    // 215 in y. A NaN coordinate must land on the low limit.
    static const std::vector<PackedPositionCase> s_cases = {
        {"LocalOrigin", {0.0f, 0.0f, 0.0f, 1.0f}, true, {0.0f, 0.0f, 0.0f, 1.0f}},
        {"LocalInside", {-700.25f, 3.5f, 790.0f, 1.0f}, true, {-700.25f, 3.5f, 790.0f, 1.0f}},
        {"LocalClampedHigh", {1000.0f, 0.0f, 0.0f, 1.0f}, true, {float(0xFFFF - 0x7E00) / 42.0f, 0.0f, 0.0f, 1.0f}},
        {"LocalClampedLow", {-1000.0f, 0.0f, 0.0f, 1.0f}, true, {-float(0x7E00) / 42.0f, 0.0f, 0.0f, 1.0f}},
        {"WideInside", {-5000.5f, 20.0f, 6000.0f, 1.0f}, false, {-5000.5f, 20.0f, 6000.0f, 1.0f}},
        {"WideCityCorner", {-1152.0f, -2.0f, 1151.9f, 1.0f}, false, {-1152.0f, -2.0f, 1151.9f, 1.0f}},
        {"WideClampedHigh", {7000.0f, 500.0f, 7000.0f, 1.0f}, false,
         {float((1 << 18) - 1 - 126720) / 22.0f, float(0xFFF - 1300) / 13.0f, float((1 << 18) - 1 - 126720) / 22.0f, 1.0f}},
        {"WideClampedLow", {-6000.0f, -200.0f, -9000.0f, 1.0f}, false, {-5760.0f, -100.0f, -5760.0f, 1.0f}},
        {"WideNotANumber", {std::nanf(""), 0.0f, 0.0f, 1.0f}, false, {-5760.0f, 0.0f, 0.0f, 1.0f}},
    };
    return s_cases;
}

class PackedPositionTest : public ::testing::TestWithParam<PackedPositionCase>
{
};
} // namespace

TEST_P(PackedPositionTest, EncodesAndDecodesWithinOneStepOfItsForm)
{
    const PackedPositionCase& position = GetParam();
    // Sets all six class bits first, so a SetPosition that overwrote the whole flags word would
    // lose class 63.
    PackedEntityRecord record = MakePackedRecord(0, 0, 0, 0xFC00);
    record.SetPosition(position.m_position, position.m_local);
    EXPECT_EQ(record.IsLocalForm(), position.m_local);
    EXPECT_EQ(record.GetEntityClass(), 63u) << "the other flags stay";
    const Vector4 decoded = record.GetPosition();
    // A whole step is allowed because an input can fall between two codes: -700.25 * 42 + 32256 =
    // 2845.5.
    const float stepXz = position.m_local ? 1.0f / 42.0f : 1.0f / 22.0f;
    const float stepY = position.m_local ? 1.0f / 42.0f : 1.0f / 13.0f;
    EXPECT_NEAR(decoded.x, position.m_expected.x, stepXz);
    EXPECT_NEAR(decoded.y, position.m_expected.y, stepY);
    EXPECT_NEAR(decoded.z, position.m_expected.z, stepXz);
    EXPECT_EQ(decoded.w, 1.0f);
}

// The case name becomes part of the test name, so it must be unique and hold only characters
// googletest accepts there.
INSTANTIATE_TEST_SUITE_P(Cases, PackedPositionTest, ::testing::ValuesIn(PackedPositionCases()),
                         [](const ::testing::TestParamInfo<PackedPositionCase>& entry) { return std::string(entry.param.m_name); });

TEST(PackedEntityRecordDecoding, TheFormsZeroPoints)
{
    // 0x7E00 is 32256, the bias taken off before dividing by 42, so this word decodes to exactly
    // zero.
    const Vector4 local = MakePackedRecord(0x7E00, 0x7E00, 0x7E00, PackedEntityRecord::kLocalFormFlag).GetPosition();
    EXPECT_EQ(local.x, 0.0f);
    EXPECT_EQ(local.y, 0.0f);
    EXPECT_EQ(local.z, 0.0f);
    const Vector4 wide = MakePackedRecord(0, 0, 0, 0).GetPosition();
    EXPECT_EQ(wide.x, -5760.0f);
    EXPECT_EQ(wide.y, -100.0f);
    EXPECT_EQ(wide.z, -5760.0f);
    // The high bits of x and z ride in word 1: x bits 16-17 in its bits 12-13, z's in 14-15.
    const Vector4 high = MakePackedRecord(0, 0xF000 | 1300, 0, 0).GetPosition();
    // 0xF000 sets both bit pairs to 3. With zero low words, x and z are 3 << 16 = 196608, and
    // (196608 - 126720) / 22 is about 3176.7. The low 12 bits hold 1300, y's bias, so y is 0.
    EXPECT_FLOAT_EQ(high.x, float(0x30000 - 126720) / 22.0f);
    EXPECT_FLOAT_EQ(high.z, float(0x30000 - 126720) / 22.0f);
    EXPECT_FLOAT_EQ(high.y, 0.0f);
}

TEST(PackedEntityRecordDecoding, SizesByClass)
{
    // Indexed by class. The smallest size, 8, is just the three position words and the flags word.
    const uint32_t expected[] = {8, 10, 8, 12, 18, 18, 8, 22, 16, 8, 8, 10, 12, 18, 18, 10};
    for (uint32_t entityClass = 0; entityClass < 16; ++entityClass)
        EXPECT_EQ(PackedEntityRecord::GetSize(entityClass), expected[entityClass]) << entityClass;
    // The class field can hold 0 to 63 but only 0 to 15 have a size. A caller that advances by the
    // size must check for 0, or it would stay on the same record.
    EXPECT_EQ(PackedEntityRecord::GetSize(16), 0u);
    EXPECT_EQ(PackedEntityRecord::GetSize(63), 0u);
    PackedEntityRecordLayout layout;
    EXPECT_EQ(layout.RecordSize(8), 16u);
    EXPECT_EQ(layout.RecordSize(17), 0u);
}

TEST(PackedEntityRecordDecoding, TypeIdsByClassAndVariant)
{
    PackedEntityRecord record = MakePackedRecord(0, 0, 0, 0);
    record.SetEntityClass(2);
    // Puts variant 5 into the flags by hand; a class with a single type id must ignore it.
    record.SetFlag(uint16_t(5 << PackedEntityRecord::kVariantShift), true);
    EXPECT_EQ(record.GetTypeId(), 0u) << "a class of one type id";
    record.SetEntityClass(1);
    // SetTypeId turns the id into a variant of the current class, so the class has to be set
    // first. Under class 1, id 104 becomes variant 3.
    record.SetTypeId(104);
    EXPECT_EQ(record.GetVariant(), 3u);
    EXPECT_EQ(record.GetTypeId(), 104u);
    record.SetTypeId(0);
    EXPECT_EQ(record.GetVariant(), 0u);
    // Every id of every class with a range comes back.
    for (uint32_t entityClass = 0; entityClass < 16; ++entityClass)
    {
        uint32_t first = 0;
        uint32_t last = 0;
        PackedEntityRecord::GetTypeIdRange(entityClass, first, last);
        record.SetEntityClass(entityClass);
        EXPECT_EQ(record.GetEntityClass(), entityClass);
        // The upper end is inclusive. A range with equal ends is skipped, as it offers no ids to
        // tell apart.
        for (uint32_t id = first; id <= last && first != last; ++id)
        {
            record.SetTypeId(id);
            EXPECT_EQ(record.GetTypeId(), id);
        }
    }
    record.SetEntityClass(1);
    record.SetTypeId(300);
    EXPECT_EQ(record.GetVariant(), 0u) << "an id of another class";
    // The first argument is a mask, so one call can set several bits; clearing 1 from 3 then
    // leaves 2 and the class untouched.
    record.SetFlag(0x0003, true);
    EXPECT_EQ(record.m_flags & 0x0003, 0x0003);
    record.SetFlag(0x0001, false);
    EXPECT_EQ(record.m_flags & 0x0003, 0x0002);
    EXPECT_EQ(record.GetEntityClass(), 1u);
}

TEST(PackedEntityRecordDecoding, PayloadFieldsRoundTrip)
{
    // Red takes the top five bits and blue the low five: 31 << 11 | 31 = 0xF81F.
    EXPECT_EQ(PackedEntityPayload::PackRgb565(1.0f, 0.0f, 1.0f), 0xF81F);
    const Vector4 colour = PackedEntityPayload::UnpackRgb565(PackedEntityPayload::PackRgb565(0.5f, 0.25f, 2.0f));
    // Packing drops the fraction: 0.5 * 31 = 15.5 and 0.25 * 63 = 15.75 are both stored as 15.
    EXPECT_NEAR(colour.x, 15.0f / 31.0f, 1e-6f);
    EXPECT_NEAR(colour.y, 15.0f / 63.0f, 1e-6f);
    EXPECT_EQ(colour.z, 1.0f) << "clamped";
    EXPECT_EQ(colour.w, 1.0f);
    int16_t first = 0;
    int16_t second = 0;
    // The negative byte checks sign extension; without it -3 would come back as 253.
    PackedEntityPayload::UnpackSignedBytePair(PackedEntityPayload::PackSignedBytePair(-3, 100), first, second);
    EXPECT_EQ(first, -3);
    EXPECT_EQ(second, 100);
    EXPECT_EQ(PackedEntityPayload::PackScaled16(1.0f), 85u);
    // One step is about 0.01172, so 1.0 lies near 85.3 and returns slightly smaller once stored as
    // 85.
    EXPECT_NEAR(PackedEntityPayload::UnpackScaled16(85), 0.99611f, 1e-4f);
    EXPECT_EQ(PackedEntityPayload::PackScaled16(-2.0f), 0u);
    EXPECT_EQ(PackedEntityPayload::PackScaled16(1e6f), 0xFFFFu);
}

TEST(PackedEntityRecordDecoding, FullExtentsAreTwentyUnits)
{
    PackedOrientation orientation{};
    // Together the words hold 30 set bits, three extents of 10 bits each. At 51.15 steps per unit,
    // 1023 / 51.15 = 20, whose square is 400.
    orientation.m_extentsHigh = 0x3FFF;
    orientation.m_extentsLow = 0xFFFF;
    const Vector4 squared = orientation.GetSquaredExtents();
    EXPECT_FLOAT_EQ(squared.x, 400.0f);
    EXPECT_FLOAT_EQ(squared.y, 400.0f);
    EXPECT_FLOAT_EQ(squared.z, 400.0f);
    EXPECT_EQ(squared.w, 0.0f);
}

TEST(PackedEntityRecordDecoding, RotationAndExtentsComeBackFromAMatrix)
{
    const Quaternion turn = Quaternion::FromAxisAngle(Vector4(0.3f, 0.8f, -0.5f, 0.0f).SetNormalised3(), 1.1f);
    Matrix44 matrix = Matrix44::FromQuaternionAndPosition(turn, Vector4(5.0f, 6.0f, 7.0f, 1.0f));
    const float lengths[3] = {2.0f, 3.0f, 25.0f};
    // Each row gets its own length so that swapped axes would show, and 25 lies beyond the largest
    // extent of 20.
    for (int i = 0; i < 3; ++i)
        matrix.m_rows[i] = matrix.m_rows[i].Scale(lengths[i]);
    PackedOrientation orientation{};
    orientation.SetRotationAndExtents(matrix);
    const Vector4 extents = orientation.GetExtents();
    EXPECT_NEAR(extents.x, 2.0f, 1.0f / 51.15f);
    EXPECT_NEAR(extents.y, 3.0f, 1.0f / 51.15f);
    EXPECT_FLOAT_EQ(extents.z, 20.0f) << "clamped";
    const Matrix44 rotation = orientation.m_rotation.ToMatrix();
    for (int i = 0; i < 3; ++i)
    {
        // Divides by the true length, so the third row must keep its direction even though its
        // extent was cut to 20.
        const Vector4 expected = matrix.m_rows[i].Scale(1.0f / lengths[i]);
        EXPECT_NEAR(rotation.m_rows[i].x, expected.x, 0.01f) << i;
        EXPECT_NEAR(rotation.m_rows[i].y, expected.y, 0.01f) << i;
        EXPECT_NEAR(rotation.m_rows[i].z, expected.z, 0.01f) << i;
    }
    // Turning the x axis must give row 0, which holds RotateVector and ToMatrix to the same row
    // convention.
    const Vector4 turned = orientation.m_rotation.RotateVector(Vector4(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(turned.x, rotation.m_rows[0].x, 1e-5f);
    EXPECT_NEAR(turned.y, rotation.m_rows[0].y, 1e-5f);
    EXPECT_NEAR(turned.z, rotation.m_rows[0].z, 1e-5f);
    const Matrix44 scaled = orientation.ToScaledMatrix();
    // The scaled matrix carries squared extents: a length of 3 gives a row about 9 long.
    EXPECT_NEAR(scaled.m_rows[1].Length3(), extents.y * extents.y, 0.01f);
}

TEST(PackedEntityRecordDecoding, AFlatMatrixStillPacksARotation)
{
    Matrix44 matrix = Matrix44::Identity();
    // A zero row has no direction to normalise, so packing must still produce three unit rows
    // while keeping this extent at 0.
    matrix.m_rows[1] = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    matrix.m_rows[0] = matrix.m_rows[0].Scale(4.0f);
    PackedOrientation orientation{};
    orientation.SetRotationAndExtents(matrix);
    EXPECT_EQ(orientation.GetExtents().y, 0.0f);
    EXPECT_NEAR(orientation.GetExtents().x, 4.0f, 1.0f / 51.15f);
    const Matrix44 rotation = orientation.m_rotation.ToMatrix();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(rotation.m_rows[i].Length3(), 1.0f, 1e-3f) << i;
    EXPECT_NEAR(rotation.m_rows[0].Dot3(rotation.m_rows[1]), 0.0f, 1e-2f);
    EXPECT_NEAR(rotation.m_rows[0].x, 1.0f, 1e-2f);
}

TEST(PackedEntityRecordDecoding, TheLayoutReadsTheGroundPositionInPlace)
{
    PackedEntityRecord record{};
    record.SetPosition(Vector4(100.0f, 2.0f, -200.0f, 1.0f), false);
    PackedEntityRecordLayout layout;
    float x = 0.0f;
    float z = 0.0f;
    // The wide codes are 100 * 22 + 126720 = 128920 and -200 * 22 + 126720 = 122320. Both exceed
    // 65535, so the reader must also merge the high bits from word 1.
    layout.GroundPosition(reinterpret_cast<const uint8_t*>(&record), x, z);
    EXPECT_NEAR(x, 100.0f, 1.0f / 22.0f);
    EXPECT_NEAR(z, -200.0f, 1.0f / 22.0f);
}
