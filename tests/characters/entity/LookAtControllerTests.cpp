/*
 * Steps a LookAtController through timed, endless and cone-limited looks and measures the bearing
 * of the direction or head matrix it returns. The fixture acquires the controller against a
 * proximity list before a test and releases it afterwards. The frames and orientations passed in
 * are identities, so forward is +z and bearings can be compared directly with those given to
 * AtBearing. Time moves only when a test calls Update, by a thirtieth of a second.
 */
#include "characters/LookAtController.h"
#include "characters/ProximityList.h"
#include "core/maths/MathsConstants.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float kStep = 1.0f / 30.0f;

class LookAtControllerTest : public ::testing::Test
{
protected:
    void SetUp() override { m_look.Acquire(&m_proximity); }
    // The last test has already released the controller when this runs, so Release has to accept a
    // second call.
    void TearDown() override { m_look.Release(&m_proximity); }

    void Look(const Vector4& point, float duration, bool cone = false, float limit = 0.0f)
    {
        m_look.LookAtPoint(point, Quaternion::Identity(), Quaternion::Identity(), duration, cone, limit);
    }
    Vector4 Direction()
    {
        return m_look.GetLookDirection(Matrix44::Identity(), Vector4{}, Quaternion::Identity(), Quaternion::Identity());
    }
    const Matrix44& Head()
    {
        return m_look.GetHeadMatrix(Matrix44::Identity(), Vector4{}, Quaternion::Identity(), Quaternion::Identity());
    }
    // Checks after the update and counts from 1, so the result is the number of steps taken; -1
    // means the limit ran out first. The condition is a plain function pointer, so a lambda passed
    // here cannot capture anything.
    int StepsUntil(bool (*done)(const LookAtController&), int limit)
    {
        for (int i = 1; i <= limit; ++i)
        {
            m_look.Update(kStep);
            if (done(m_look))
                return i;
        }
        return -1;
    }

    // Declared before the controller so that it is destroyed after it.
    ProximityList m_proximity;
    LookAtController m_look;
};

// Bearing 0 is +z and 90 is +x, at a horizontal distance of 10: 30 degrees gives x = 5 and z =
// 8.66. Height changes y alone.
Vector4 AtBearing(float degrees, float height = 0.0f)
{
    const float radians = degrees * kPi / 180.0f;
    return Vector4{10.0f * std::sin(radians), height, 10.0f * std::cos(radians), 1.0f};
}

// Inverse of AtBearing, ignoring y. A zero vector also reads as 0 degrees, so the tests detect "no
// direction" by squared length instead.
float DegreesFromForward(const Vector4& v)
{
    return std::atan2(v.x, v.z) * 180.0f / kPi;
}

TEST_F(LookAtControllerTest, ATimedLookEasesInHoldsEasesOutAndEndsIdle)
{
    Look(AtBearing(30.0f), 2.0f);
    EXPECT_FLOAT_EQ(m_look.GetBlendInTime(), 0.25f);
    EXPECT_TRUE(m_look.IsLooking(false));
    const float early = DegreesFromForward(Direction());
    EXPECT_LT(early, 1.0f) << "the look starts from the start orientation";

    // The blend-in time turns negative once it has run out. 0.25 s is 7.5 steps, so the eighth
    // step is the first beyond it.
    const int blendedIn = StepsUntil([](const LookAtController& l) { return l.GetBlendInTime() < 0.0f; }, 100);
    EXPECT_EQ(blendedIn, 8) << "the first step past 0.25 s";
    EXPECT_NEAR(DegreesFromForward(Direction()), 30.0f, 0.5f);

    const int ended = StepsUntil([](const LookAtController& l) { return !l.IsLooking(false); }, 100);
    // The second count continues from the first, so the sum is measured from the start of the
    // look: 60 steps make 2 s and the 61st passes it.
    EXPECT_EQ(blendedIn + ended, 61) << "the first step past 2 s";
    EXPECT_TRUE(m_look.IsLooking(true)) << "easing out";
    EXPECT_FLOAT_EQ(m_look.GetBlendOutTime(), 0.275f);

    // 0.275 s is 8.25 steps, hence nine.
    const int idle = StepsUntil([](const LookAtController& l) { return !l.IsLooking(true); }, 100);
    EXPECT_EQ(idle, 9) << "the first step past 0.275 s";
    EXPECT_EQ(m_look.GetLookTime(), LookAtController::kLookNone);
    m_look.Update(kStep);
    EXPECT_EQ(Direction().Dot3(Direction()), 0.0f);
}

TEST_F(LookAtControllerTest, ALookWithoutDurationHasNoBlendInAndNeverEnds)
{
    Look(AtBearing(-40.0f), 0.0f);
    EXPECT_FALSE(m_look.GetBlendInTime() >= LookAtController::kTimeEpsilon);
    EXPECT_NEAR(DegreesFromForward(Direction()), -40.0f, 0.5f) << "no easing in";
    // 3000 steps are 100 s, far beyond the timed look above.
    for (int i = 0; i < 3000; ++i)
        m_look.Update(kStep);
    EXPECT_TRUE(m_look.IsLooking(false));
    // False starts the easing out, which still counts as looking when IsLooking is asked with
    // true; EndLook(true) drops the look at once.
    m_look.EndLook(false);
    EXPECT_FALSE(m_look.IsLooking(false));
    EXPECT_TRUE(m_look.IsLooking(true));
    m_look.EndLook(true);
    EXPECT_FALSE(m_look.IsLooking(true));
}

TEST_F(LookAtControllerTest, TheConeHoldsTheLookOnItsEdge)
{
    // 70 degrees in radians. Bearings outside are held at the nearer edge, so 120 becomes 70,
    // while a point straight behind gives forward, not either edge.
    const float limit = 1.2217306f;
    struct Case
    {
        float m_bearing;
        float m_expected;
    } cases[] = {{120.0f, 70.0f}, {-120.0f, -70.0f}, {50.0f, 50.0f}, {180.0f, 0.0f}};
    for (const Case& c : cases)
    {
        Look(AtBearing(c.m_bearing), 0.0f, true, limit);
        const Vector4 v = Direction();
        EXPECT_NEAR(DegreesFromForward(v), c.m_expected, 0.5f) << c.m_bearing;
        EXPECT_NEAR(v.Length3(), 1.0f, 0.001f) << c.m_bearing;
    }
}

TEST_F(LookAtControllerTest, ConeLimitsOfAnySizeAreBroughtIntoOneTurn)
{
    // Whole turns are taken off until the limit lies within half a turn either way, keeping the
    // angle. 7 - 2pi = 0.717 needs one turn; 10 needs two, since 10 - 2pi = 3.717 is still above
    // pi.
    struct Case
    {
        float m_limit;
        float m_stored;
    } cases[] = {{7.0f, 0.7168145f}, {1.2217306f, 1.2217306f}, {-7.0f, -0.7168145f}, {10.0f, 10.0f - kTwoPi * 2.0f}};
    for (const Case& c : cases)
    {
        Look(AtBearing(0.0f), 0.0f, true, c.m_limit);
        EXPECT_NEAR(m_look.GetConeLimit(), c.m_stored, 1e-5f) << c.m_limit;
        EXPECT_LE(std::fabs(m_look.GetConeLimit()), kPi) << c.m_limit;
    }
    // Infinity and NaN cannot be reduced by turns, so both are stored as pi.
    Look(AtBearing(0.0f), 0.0f, true, INFINITY);
    EXPECT_FLOAT_EQ(m_look.GetConeLimit(), kPi);
    Look(AtBearing(0.0f), 0.0f, true, NAN);
    EXPECT_FLOAT_EQ(m_look.GetConeLimit(), kPi);
    Look(AtBearing(0.0f), 0.0f, false, 0.5f);
    EXPECT_FLOAT_EQ(m_look.GetConeLimit(), kPi) << "no cone without the mode";
}

TEST_F(LookAtControllerTest, TheHeadTurnsWithoutPitching)
{
    Look(AtBearing(45.0f, 6.0f), 0.0f);
    // Copied, because Head returns a reference and the next call may change the matrix behind it.
    const Matrix44 above = Head();
    Look(AtBearing(45.0f, 0.0f), 0.0f);
    const Matrix44 level = Head();
    for (int row = 0; row < 4; ++row)
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(above.m_rows[row][i], level.m_rows[row][i], 1e-5f) << row << "," << i;
    // Row 1 is the up axis and row 2 the facing axis: up stays vertical and facing stays level
    // although the first target was 6 above the head.
    EXPECT_NEAR(above.m_rows[1].y, 1.0f, 1e-6f);
    EXPECT_NEAR(DegreesFromForward(above.m_rows[2]), 45.0f, 0.5f);
    EXPECT_NEAR(above.m_rows[2].y, 0.0f, 1e-6f);
}

TEST_F(LookAtControllerTest, WithoutARegisteredReferenceNothingIsLookedAt)
{
    // Undoes the fixture's Acquire, so the look requested next has no reference to work with and
    // is dropped.
    m_look.Release(&m_proximity);
    Look(AtBearing(20.0f), 1.0f);
    EXPECT_FALSE(m_look.IsLooking(true));
    EXPECT_EQ(Direction().Dot3(Direction()), 0.0f);
}
} // namespace
