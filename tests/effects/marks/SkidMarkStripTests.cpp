/*
 * Checks how skid marks are laid, stored and faded: ground points are packed into a coarse form,
 * and a strip turns them into sections, two edge points each, kept in a ring of fixed size. The
 * fixture opens a mark at the origin, and its helpers feed further points through AddPoint, which
 * moves the last section, adds one, splits the mark or starts a new one. The tests then read the
 * sections, the write position, the state and the vertices made from them. Positions given in
 * metres are compared within one packing step, while values copied from one section to another are
 * compared exactly.
 */
#include "effects/marks/SkidMarkStrip.h"

#include "render/services/DynamicVertex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr Vector4 kUp{0.0f, 1.0f, 0.0f, 0.0f};
constexpr Vector4 kAlongX{1.0f, 0.0f, 0.0f, 0.0f};

/// A strip with a full-strength mark started at the origin, laid along +x.
class StripTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_strip.m_intensity = 1.0f;
        m_strip.m_halfWidth = 0.1f;
        // The request lays nothing by itself; the point that follows begins the mark. The fade
        // step comes last and brings the alpha from 0 to 1, so sections laid by the tests are at
        // full strength while the first ones are not.
        m_strip.RequestStart();
        m_strip.AddPoint(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, kUp, kAlongX);
        m_strip.UpdateFade(1.0f);
    }
    void AddAt(float x, float z = 0.0f, const Vector4& direction = kAlongX)
    {
        m_strip.AddPoint(Vector4{x, 0.0f, z, 1.0f}, kUp, direction);
    }
    /// Lays points along a circle of 10 m, a tenth and a fifth of a radian apart in turn, each with
    /// its tangent: every point turns the mark, one new section a point.
    void Zigzag(int32_t points)
    {
        // The circle has its centre at z = 10 and touches the origin along +x, so it carries on
        // from the point laid in SetUp. The first angles are 0.1, 0.3, 0.4 and 0.6, which makes
        // steps of about 1 m and 2 m in turn: over the 0.2 m minimum and under the 20 m that
        // breaks a mark. Angle and turn count are kept between calls, so Zigzag(1) four times lays
        // the same points as Zigzag(4).
        for (int32_t i = 0; i < points; ++i)
        {
            m_angle += (m_turns++ % 2 == 0) ? 0.1f : 0.2f;
            const Vector4 tangent{std::cos(m_angle), 0.0f, std::sin(m_angle), 0.0f};
            m_strip.AddPoint(Vector4{10.0f * std::sin(m_angle), 0.0f, 10.0f - 10.0f * std::cos(m_angle), 1.0f}, kUp,
                             tangent);
        }
    }
    /// The current point on the ground, moved by (dx, dz).
    void AddBeside(float dx, float dz, const Vector4& direction = kAlongX)
    {
        const Vector4& current = m_strip.GetCurrentPoint();
        // Both sums are worked out before the point is added, so the strip moving its current
        // point cannot change them.
        AddAt(current.x + dx, current.z + dz, direction);
    }

    Marks::SkidMarkStrip m_strip{Marks::SkidMarkStripResource::IdWord(2), nullptr};
    float m_angle = 0.0f;
    int32_t m_turns = 0;
    float m_x = 0.0f;
};

// Compares edge points only; alpha and texture coordinate may differ. Exact comparison works
// because equal packed values unpack to equal floats.
bool SamePoints(const Marks::SkidMarkSection& a, const Marks::SkidMarkSection& b)
{
    const Vector4 a1 = a.m_first.Unpack();
    const Vector4 a2 = a.m_second.Unpack();
    const Vector4 b1 = b.m_first.Unpack();
    const Vector4 b2 = b.m_second.Unpack();
    return a1.x == b1.x && a1.y == b1.y && a1.z == b1.z && a2.x == b2.x && a2.y == b2.y && a2.z == b2.z;
}
} // namespace

TEST(PackedStripPointTest, RoundTripsWithinOneStepAcrossTheWholeRange)
{
    // The points lie just inside the limits: 5759 m sideways and heights from -49 to 99 m are
    // taken here, while 5770, -51 and 101 are refused in the next test. The last point is smaller
    // than one step sideways, so it may come back as far off as its own size.
    const Vector4 points[] = {{0.0f, 0.0f, 0.0f, 1.0f},          {5759.0f, 99.0f, -5759.0f, 1.0f},
                              {-5759.0f, 99.0f, -5759.0f, 1.0f}, {5759.0f, 99.0f, 5759.0f, 1.0f},
                              {12.34f, -49.0f, 3.21f, 1.0f},     {-0.02f, 0.01f, 0.03f, 1.0f}};
    for (const Vector4& point : points)
    {
        PackedStripPoint packed;
        ASSERT_TRUE(packed.Pack(point)) << point.x << " " << point.y << " " << point.z;
        const Vector4 back = packed.Unpack();
        EXPECT_NEAR(back.x, point.x, 0.044f) << point.x;
        EXPECT_NEAR(back.z, point.z, 0.044f) << point.z;
        EXPECT_NEAR(back.y, point.y, 0.037f) << point.y;
        EXPECT_EQ(back.w, 1.0f);
    }
}

TEST(PackedStripPointTest, APointOutsideTheFormOrNoNumberIsRefusedAndLeavesThePointAsItWas)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // A point that is not a number needs a test written as "accept if inside", since every ordered
    // comparison with NaN is false and "refuse if outside" would let it pass.
    const Vector4 points[] = {{5770.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -5770.0f, 1.0f}, {0.0f, -51.0f, 0.0f, 1.0f},
                              {0.0f, 101.0f, 0.0f, 1.0f},  {1e30f, 0.0f, 0.0f, 1.0f},    {kNaN, 0.0f, 0.0f, 1.0f},
                              {0.0f, kInf, 0.0f, 1.0f},    {0.0f, 0.0f, -kInf, 1.0f}};
    for (const Vector4& point : points)
    {
        PackedStripPoint packed;
        // A good point goes in first, so a refusal that had already written one coordinate before
        // finding a bad one, as with the infinite z, would show in the raw fields.
        ASSERT_TRUE(packed.Pack(Vector4{1.0f, 2.0f, 3.0f, 1.0f}));
        const PackedStripPoint before = packed;
        EXPECT_FALSE(packed.Pack(point)) << point.x << " " << point.y << " " << point.z;
        EXPECT_EQ(packed.m_lowX, before.m_lowX);
        EXPECT_EQ(packed.m_packed, before.m_packed);
        EXPECT_EQ(packed.m_lowZ, before.m_lowZ);
    }
}

TEST_F(StripTest, AMarkStartsWithTwoEqualSectionsAndPointsCloserThanTwentyCentimetresAddNothing)
{
    ASSERT_EQ(m_strip.GetState(), Marks::SkidMarkStrip::EState_Drawing);
    ASSERT_EQ(m_strip.GetSectionCount(), 2u);
    EXPECT_TRUE(SamePoints(m_strip.GetSection(0), m_strip.GetSection(1)));
    const Vector4 first = m_strip.GetSection(0).m_first.Unpack();
    EXPECT_NEAR(first.y, 0.1f, 0.037f) << "lifted above the surface";
    // For a mark along +x with the normal up, the first edge point lies towards -z and the second
    // towards +z.
    EXPECT_NEAR(first.z, -0.1f, 0.044f) << "half the width to the side";
    AddAt(0.1f);
    EXPECT_FLOAT_EQ(m_strip.GetCurrentPoint().x, 0.0f) << "0.1 m: nothing";
    EXPECT_TRUE(SamePoints(m_strip.GetSection(0), m_strip.GetSection(1)));
    // Distance is measured from the last point taken, still at 0, and not from the ignored one at
    // 0.1. Exactly 0.2 m is enough.
    AddAt(0.2f);
    EXPECT_FLOAT_EQ(m_strip.GetCurrentPoint().x, 0.2f) << "0.2 m covered";
}

TEST_F(StripTest, AStraightSkidMovesItsLastSectionAndACurveAddsSections)
{
    // Twenty points half a metre apart make 10 m. The end section is moved each time, and its
    // stored coordinate is sixteenths of a metre: 10 x 16 = 160.
    for (int32_t i = 1; i <= 20; ++i)
        AddAt(0.5f * float(i));
    EXPECT_EQ(m_strip.GetSectionCount(), 2u) << "the last quad grew";
    EXPECT_NEAR(m_strip.GetTextureCoordinate(), 10.0f, 1e-4f);
    EXPECT_NEAR(m_strip.GetSection(1).m_first.Unpack().x, 10.0f, 0.044f);
    EXPECT_EQ(m_strip.GetSection(1).m_coordinate, 160);
    // The circle starts at the origin, so this point leaps back about 9 m from x = 10 and also
    // takes the coordinate over 15.9. The count is therefore taken after it; the next four points
    // cover about 6 m without another split.
    Zigzag(1);
    const uint32_t count = m_strip.GetSectionCount();
    Zigzag(4);
    EXPECT_EQ(m_strip.GetSectionCount(), count + 4) << "every turn a section";
}

TEST_F(StripTest, AtFifteenPointNineMetresTheSectionIsWrittenTwiceTheCopyFifteenMetresBack)
{
    for (int32_t i = 1; i <= 32; ++i)
        AddAt(0.5f * float(i));
    // Straight to 15.5 m; the point at 16 m splits the mark at 15.9 m and goes on from 0.9 m.
    ASSERT_EQ(m_strip.GetSectionCount(), 5u);
    const Marks::SkidMarkSection& split = m_strip.GetSection(2);
    const Marks::SkidMarkSection& copy = m_strip.GetSection(3);
    EXPECT_NEAR(split.m_first.Unpack().x, 15.9f, 0.044f);
    EXPECT_EQ(split.m_coordinate, 254) << "15.9 x 16";
    EXPECT_TRUE(SamePoints(split, copy));
    // 15.9 x 16 is 254.4, cut to 254, still inside a byte, where 16 m would need 256. Taking off
    // 15 whole metres gives 14 and leaves the fraction of the picture as it was. Both sections
    // share their points, so the leap in the coordinate lies on a quad without area.
    EXPECT_EQ(copy.m_coordinate, 254 - 15 * 16);
    EXPECT_EQ(m_strip.GetSection(4).m_coordinate, 16) << "1 m of the new round";
    EXPECT_NEAR(m_strip.GetTextureCoordinate(), 1.0f, 1e-3f);
}

TEST_F(StripTest, AJumpOfMoreThanTwentyMetresStartsASeparateMarkBehindAJoin)
{
    Zigzag(3);
    const uint32_t count = m_strip.GetSectionCount();
    // 25 m is over the 20 m limit. Three sections follow: the join and the two equal ones every
    // mark starts with.
    AddBeside(25.0f, 0.0f);
    ASSERT_EQ(m_strip.GetSectionCount(), count + 3);
    const Marks::SkidMarkSection& join = m_strip.GetSection(count);
    const Vector4 joinFirst = join.m_first.Unpack();
    const Vector4 joinSecond = join.m_second.Unpack();
    const Vector4 oldEnd = m_strip.GetSection(count - 1).m_second.Unpack();
    const Vector4 newStart = m_strip.GetSection(count + 1).m_first.Unpack();
    // The join repeats the last corner of the old mark and the first corner of the new one. Drawn
    // as one strip of triangles, each triangle across the gap then has two equal corners and shows
    // nothing.
    EXPECT_EQ(joinFirst.x, oldEnd.x);
    EXPECT_EQ(joinFirst.z, oldEnd.z);
    EXPECT_EQ(joinSecond.x, newStart.x);
    EXPECT_EQ(joinSecond.z, newStart.z);
    EXPECT_TRUE(SamePoints(m_strip.GetSection(count + 1), m_strip.GetSection(count + 2)));
    EXPECT_EQ(m_strip.GetState(), Marks::SkidMarkStrip::EState_Drawing);
    EXPECT_EQ(m_strip.GetAlpha(), 0.0f) << "the new mark fades in";
    EXPECT_EQ(m_strip.GetSection(count + 1).m_alpha, 0);
}

TEST_F(StripTest, AReversedDirectionTurnsTheStripOverBehindAJoin)
{
    Zigzag(2);
    const uint32_t count = m_strip.GetSectionCount();
    // A copy, so that the comparison does not depend on what the strip does with its sections
    // afterwards.
    const Marks::SkidMarkSection last = m_strip.GetSection(count - 1);
    AddBeside(-1.0f, 0.0f, Vector4{-1.0f, 0.0f, 0.0f, 0.0f});
    ASSERT_EQ(m_strip.GetSectionCount(), count + 3);
    const Marks::SkidMarkSection& turned = m_strip.GetSection(count + 1);
    // With the direction reversed, the first edge falls on the other side. The old end is laid
    // again with its two points exchanged, so the strip turns over on the spot instead of twisting
    // across the next quad.
    EXPECT_EQ(turned.m_first.m_lowX, last.m_second.m_lowX);
    EXPECT_EQ(turned.m_first.m_lowZ, last.m_second.m_lowZ);
    EXPECT_EQ(turned.m_second.m_lowZ, last.m_first.m_lowZ);
    EXPECT_EQ(m_strip.GetSection(count).m_first.m_lowZ, last.m_second.m_lowZ) << "the join";
}

TEST_F(StripTest, AfterThreeHundredSectionsTheOldestAreOverwrittenAndTheFiveAfterTheWritePositionFade)
{
    Zigzag(297);
    ASSERT_EQ(m_strip.GetSectionCount(), Marks::SkidMarkStrip::kSectionCount);
    int32_t checked = 0;
    for (int32_t round = 0; round < 700; ++round)
    {
        const uint32_t writeBefore = m_strip.GetWriteIndex();
        Marks::SkidMarkSection before[Marks::SkidMarkStrip::kSectionCount];
        // The whole ring is copied before each point, because the expected fade is worked out from
        // the alphas as they were.
        for (uint32_t i = 0; i < Marks::SkidMarkStrip::kSectionCount; ++i)
            before[i] = m_strip.GetSection(i);
        Zigzag(1);
        ASSERT_EQ(m_strip.GetSectionCount(), Marks::SkidMarkStrip::kSectionCount);
        const uint32_t write = m_strip.GetWriteIndex();
        ASSERT_LT(write, Marks::SkidMarkStrip::kSectionCount);
        // One section written, one fade (a split of the texture coordinate writes two).
        if (write != (writeBefore + 1) % Marks::SkidMarkStrip::kSectionCount)
            continue;
        ++checked;
        for (uint32_t i = 0; i < 5; ++i)
        {
            const uint32_t index = (write + i + 1) % Marks::SkidMarkStrip::kSectionCount;
            const int32_t a = before[index].m_alpha;
            // The fade is applied twice, dropping the fraction each time. For an alpha of 127 and
            // i = 4, 101.6 becomes 101 and then 80.8 becomes 80; for i = 0 the result is 0, so the
            // section next to be overwritten is already invisible.
            const int32_t expected = int32_t(std::trunc(float(i) * std::trunc(float(i) * float(a) * 0.2f) * 0.2f));
            ASSERT_EQ(m_strip.GetSection(index).m_alpha, expected) << "round " << round << " i " << i;
        }
        // The section at the write position joins the newest section to the oldest kept.
        if (write == Marks::SkidMarkStrip::kSectionCount - 1)
            continue;
        const Marks::SkidMarkSection& join = m_strip.GetSection(write);
        EXPECT_EQ(join.m_first.m_lowX, m_strip.GetSection(write - 1).m_second.m_lowX);
        EXPECT_EQ(join.m_second.m_lowX, m_strip.GetSection(write + 1).m_first.m_lowX);
    }
    // Guards against rounds being skipped unnoticed. Steps average 1.5 m, so 700 rounds cover
    // about 1050 m and split around 70 times, which leaves well over 500 rounds to check.
    EXPECT_GT(checked, 500);
}

TEST_F(StripTest, AStoredCoordinateNeverWrapsOverItsByte)
{
    // Long straight runs, curves and wraps of the ring.
    for (int32_t i = 1; i < 4000; ++i)
    {
        // Forty points run straight, then forty drift sideways by 2 mm each, so sections are both
        // moved and added while the mark runs for about 1800 m, far inside the 5759 m limit.
        m_x += 0.45f;
        AddAt(m_x, (i / 40) % 2 == 0 ? 0.0f : 0.002f * float(i % 40));
        // Every section is checked after every point, since a moved section gets a new coordinate
        // as well as an added one. 254 is the value at the 15.9 m split.
        for (uint32_t s = 0; s < m_strip.GetSectionCount(); ++s)
            ASSERT_LE(m_strip.GetSection(s).m_coordinate, 254) << i;
    }
    EXPECT_EQ(m_strip.GetSectionCount(), Marks::SkidMarkStrip::kSectionCount);
}

TEST_F(StripTest, AStopWithAFadeEndsAfterThirtyStepsOfASixtiethAndAStepThatIsNoNumberIsIgnored)
{
    ASSERT_EQ(m_strip.GetAlpha(), 1.0f);
    m_strip.Stop(true);
    // Neither step may count: an infinite one would end the fade at once, and a NaN would stay in
    // the alpha for good.
    m_strip.UpdateFade(std::numeric_limits<float>::quiet_NaN());
    m_strip.UpdateFade(std::numeric_limits<float>::infinity());
    EXPECT_EQ(m_strip.GetAlpha(), 1.0f);
    for (int32_t i = 0; i < 29; ++i)
        m_strip.UpdateFade(1.0f / 60.0f);
    EXPECT_EQ(m_strip.GetState(), Marks::SkidMarkStrip::EState_Fading);
    EXPECT_GT(m_strip.GetAlpha(), 0.0f);
    // The thirtieth step must land on exactly 0 although 1/60 is rounded, since the change to off
    // goes with it.
    m_strip.UpdateFade(1.0f / 60.0f);
    EXPECT_EQ(m_strip.GetState(), Marks::SkidMarkStrip::EState_Off);
    EXPECT_EQ(m_strip.GetAlpha(), 0.0f);
    EXPECT_EQ(m_strip.GetSectionCount(), 2u) << "the marks stay";

    // A strip that is off can be started again; without this the stop below would act on a strip
    // already off.
    m_strip.RequestStart();
    AddAt(5.0f);
    m_strip.Stop(false);
    EXPECT_EQ(m_strip.GetState(), Marks::SkidMarkStrip::EState_Off) << "without a fade at once";
}

TEST_F(StripTest, ResetKeepsTheSectionsUnlessToldToClearAndTheStripIsIdleTenPointsLater)
{
    Zigzag(4);
    m_strip.Reset(false);
    EXPECT_EQ(m_strip.GetSectionCount(), 6u);
    EXPECT_EQ(m_strip.GetState(), Marks::SkidMarkStrip::EState_Off);
    EXPECT_FALSE(m_strip.IsIdle());
    // Points offered to an off strip lay nothing but are still counted. Nine leave it busy and the
    // tenth makes it idle.
    for (int32_t i = 0; i < 9; ++i)
        Zigzag(1);
    EXPECT_FALSE(m_strip.IsIdle());
    Zigzag(1);
    EXPECT_TRUE(m_strip.IsIdle());
    EXPECT_EQ(m_strip.GetSectionCount(), 6u) << "an off strip lays nothing";
    m_strip.Reset(true);
    EXPECT_EQ(m_strip.GetSectionCount(), 0u);
    EXPECT_EQ(m_strip.GetWriteIndex(), 0u);
}

TEST_F(StripTest, PointsOutsideTheWorldAndDirectionsAlongTheNormalAreNotLaid)
{
    Zigzag(2);
    const uint32_t count = m_strip.GetSectionCount();
    const Vector4 current = m_strip.GetCurrentPoint();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // One metre on from the current point, so the distance alone would let a point be laid and the
    // refusals below come from the bad height, normal or direction.
    const float x = current.x + 1.0f;
    m_strip.AddPoint(Vector4{5790.0f, 0.0f, 0.0f, 1.0f}, kUp, kAlongX);
    m_strip.AddPoint(Vector4{x, -60.0f, 0.0f, 1.0f}, kUp, kAlongX);
    m_strip.AddPoint(Vector4{kNaN, 0.0f, 0.0f, 1.0f}, kUp, kAlongX);
    // A direction along the normal, like a zero one, gives no sideways direction in which to set
    // the two edge points.
    m_strip.AddPoint(Vector4{x, 0.0f, 0.0f, 1.0f}, kUp, kUp);
    m_strip.AddPoint(Vector4{x, 0.0f, 0.0f, 1.0f}, kUp, Vector4{});
    m_strip.AddPoint(Vector4{x, 0.0f, 0.0f, 1.0f}, kUp, Vector4{kNaN, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(m_strip.GetSectionCount(), count);
    EXPECT_EQ(m_strip.GetCurrentPoint().x, current.x);
}

TEST_F(StripTest, VerticesAreTwoASectionWithTheirCoordinateAndAlpha)
{
    Zigzag(3);
    std::vector<DynamicVertex> vertices(Marks::SkidMarkStrip::kVertexCount);
    ASSERT_EQ(m_strip.WriteVertices(vertices.data()), 2 * m_strip.GetSectionCount());
    for (uint32_t s = 0; s < m_strip.GetSectionCount(); ++s)
    {
        const Marks::SkidMarkSection& section = m_strip.GetSection(s);
        for (uint32_t k = 0; k < 2; ++k)
        {
            const DynamicVertex& vertex = vertices[2 * s + k];
            const Vector4 point = (k == 0 ? section.m_first : section.m_second).Unpack();
            EXPECT_EQ(vertex.m_position.x, point.x);
            EXPECT_EQ(vertex.m_position.z, point.z);
            EXPECT_EQ(vertex.m_normal.y, 1.0f);
            // Dividing by 16 turns the stored sixteenths back into metres along the mark.
            EXPECT_FLOAT_EQ(vertex.m_u, float(section.m_coordinate) / 16.0f);
            EXPECT_EQ(vertex.m_v, float(k));
            EXPECT_FLOAT_EQ(vertex.m_colour.w, float(section.m_alpha) / 255.0f);
        }
    }
    // 0.5 x 255 is 127.5, stored as 127.
    EXPECT_EQ(m_strip.GetSection(3).m_alpha, 127) << "alpha 1 x intensity 1 x 0.5";
    // The low half is the 2 the fixture passed to IdWord.
    EXPECT_EQ(m_strip.GetIdWord(), (1087u << 16) | 2u);
}
