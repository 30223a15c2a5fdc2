// The think: the heading and goal it leaves, the corridor pull, the moving-obstacle turn and the
// separation of pedestrians from each other and from the player.
#include "tests/ai/population/pedestrians/PedestrianFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The walkway runs 50 m straight along +z at x = 0, so a heading of 0 follows it and a character's
// x is its distance from the centre line.
constexpr Vector4 kStart{0.0f, 0.0f, 0.0f, 1.0f};
constexpr Vector4 kEnd{0.0f, 0.0f, 50.0f, 1.0f};

class PedestrianThinkTest : public PedestrianTest
{
protected:
    void SetUp() override
    {
        PedestrianTest::SetUp();
        // The character is placed 10 m along the walkway before the pedestrian is made for it.
        m_character.m_position = Vector4{0.0f, 0.0f, 10.0f, 1.0f};
        m_pedestrian = OnWalkway(m_character, kStart, kEnd);
        m_pedestrian->SetGroup(Pedestrian::kFirstGroup);
    }
    PlacedCharacter m_character;
    Pedestrian* m_pedestrian = nullptr;
};

// Height is left out, as the tests measure steps and offsets on the ground plane.
float HorizontalLength(const Vector4& v)
{
    return std::sqrt(v.x * v.x + v.z * v.z);
}
} // namespace

TEST_F(PedestrianThinkTest, AStandingPedestrianKeepsItsGoalAndTurnsAtAQuarterOfTheWalkingRate)
{
    // Walking along +z with the character turned 0.4 rad off: an eighth of the difference a think.
    m_character.m_heading = 0.4f;
    PedestrianThought walking;
    m_pedestrian->Think(walking);
    EXPECT_NEAR(walking.m_headingOffset, -0.4f * 0.125f, 0.01f);
    EXPECT_GT(walking.m_goal.z, m_character.m_position.z) << "a step ahead";

    // Standing is set before the heading, so the 1 rad asked for next is what the second think
    // works towards.
    m_pedestrian->SetGait(EPedestrianGait_Stand, 1);
    m_pedestrian->SetHeading(1.0f); // what facing a target asked
    // With the character back at 0 the difference to turn through is the whole 1 rad.
    m_character.m_heading = 0.0f;
    PedestrianThought standing;
    m_pedestrian->Think(standing);
    // The goal is the character's own position, so a standing pedestrian is given nowhere to walk.
    EXPECT_FLOAT_EQ(standing.m_goal.x, m_character.m_position.x);
    EXPECT_FLOAT_EQ(standing.m_goal.z, m_character.m_position.z);
    // An eighth of 1 rad, then a quarter of that: 0.03125 rad in one think.
    EXPECT_NEAR(standing.m_headingOffset, 1.0f * 0.125f * 0.25f, 1e-5f);
}

TEST_F(PedestrianThinkTest, AGoalBesideTheCorridorComesBackToItsEdgeWithItsLengthKept)
{
    // 0.2 of the 50 m walkway is 10 m, which matches where the character stands.
    m_pedestrian->SetRouteParameter(0.2f);
    // The walkway runs along +z; its side points along -x.
    Vector4 offset{-1.2f, 0.0f, 1.0f, 0.0f};
    // The offset is sqrt(1.44 + 1) = 1.562 m long. Held to 0.75 m sideways, it needs sqrt(2.44 -
    // 0.5625) = 1.370 m along the walk to stay that long.
    const float length = HorizontalLength(offset);
    // KeepInCorridor rewrites the offset in place and returns whether the corridor applied, so the
    // length has to be taken before the call.
    ASSERT_TRUE(m_pedestrian->KeepInCorridor(offset));
    EXPECT_NEAR(-offset.x, 0.75f, 1e-5f) << "on the nearer edge";
    EXPECT_NEAR(HorizontalLength(offset), length, 1e-5f);
    EXPECT_GT(offset.z, 0.0f) << "the rest goes on along the walk";
    Vector4 inside{-0.5f, 0.0f, 1.0f, 0.0f};
    EXPECT_FALSE(m_pedestrian->KeepInCorridor(inside));
    // Standing 1 m out on the other side, a short step further out turns back toward the edge.
    m_character.m_position.x = 1.0f;
    // The edge is 0.25 m back from x = 1, further than this 0.1 m step can reach, so the whole
    // step goes sideways and nothing is left for moving along.
    Vector4 shortOne{0.1f, 0.0f, 0.0f, 0.0f};
    ASSERT_TRUE(m_pedestrian->KeepInCorridor(shortOne));
    EXPECT_NEAR(shortOne.x, -0.1f, 1e-5f) << "shorter than the way to the edge: straight sideways";
    EXPECT_NEAR(shortOne.z, 0.0f, 1e-5f);
}

TEST_F(PedestrianThinkTest, OnlyObstaclesComingAtThePedestrianTurnIt)
{
    PlacedCharacter other;
    Pedestrian* const obstacle = OnWalkway(other, kStart, kEnd);
    ASSERT_NE(obstacle, nullptr);
    const Vector4 position = m_character.m_position;
    const Vector4 ahead{0.0f, 0.0f, 1.0f, 0.0f};
    struct Case
    {
        Vector4 m_at;
        Vector4 m_velocity;
        bool m_turns;
        const char* m_what;
    };
    // The obstacle is 0.2 m to the side in each case, so distance and velocity decide the outcome.
    // From z = 10 it is 3 m behind, 3 m ahead or, in the last case, 6 m ahead.
    const Case cases[] = {
        {{0.2f, 0.0f, 7.0f, 1.0f}, {0.0f, 0.0f, -1.0f, 0.0f}, false, "behind, moving away"},
        {{0.2f, 0.0f, 13.0f, 1.0f}, {0.0f, 0.0f, -1.5f, 0.0f}, true, "ahead, coming at it"},
        {{0.2f, 0.0f, 13.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, false, "ahead, moving away"},
        {{0.2f, 0.0f, 13.0f, 1.0f}, {0.3f, 0.0f, 0.000001f, 0.0f}, false, "ahead, not closing"},
        {{0.2f, 0.0f, 16.0f, 1.0f}, {0.0f, 0.0f, -1.5f, 0.0f}, false, "beyond 5 m"},
    };
    for (const Case& c : cases)
    {
        other.m_position = c.m_at;
        other.m_velocity = c.m_velocity;
        // The goal starts 10 m from the pedestrian, so the length check below also proves that the
        // call rewrites it when no turn is made.
        Vector4 goal{0.0f, 0.0f, 0.0f, 1.0f};
        float heading = 0.0f;
        m_pedestrian->SteerAroundMoving(position, ahead, goal, heading, 0.05f);
        // The size of the turn is tested without its sign, so the side it turns to is left open.
        EXPECT_EQ(std::fabs(heading) > 1e-4f, c.m_turns) << c.m_what << " " << heading;
        // The obstacle with almost no speed along z is the case that could divide by nearly zero.
        EXPECT_TRUE(std::isfinite(heading)) << c.m_what;
        EXPECT_NEAR(HorizontalLength(goal.Subtract(position)), 0.05f, 1e-5f) << "one step along the heading";
    }
}

TEST_F(PedestrianThinkTest, PedestriansTooCloseArePushedApartAndThePlayerPushesOneAway)
{
    PlacedCharacter other;
    other.m_position = Vector4{0.4f, 0.0f, 10.0f, 1.0f};
    OnWalkway(other, kStart, kEnd);
    m_pedestrian->DoorAndAvoidCheck();
    // The pair is 0.1 m short of 0.5 m, and this pedestrian moves the whole 0.1 m itself, from x =
    // 0 to -0.1.
    EXPECT_NEAR(m_character.m_position.x, -0.1f, 1e-5f) << "0.4 m apart: out to 2 × 0.25";
    EXPECT_FLOAT_EQ(m_character.m_position.z, 10.0f);

    // The other pedestrian is moved 50 m off so that the player alone can push.
    other.m_position = Vector4{50.0f, 0.0f, 10.0f, 1.0f};
    m_character.m_position = Vector4{0.0f, 0.0f, 10.0f, 1.0f};
    PlacePlayer(Vector4{0.0f, 0.0f, 10.7f, 1.0f});
    m_pedestrian->DoorAndAvoidCheck();
    // 0.7 m is 0.12 m short of 0.82 m, so z goes from 10 to 9.88.
    EXPECT_NEAR(m_character.m_position.z, 10.7f - 0.82f, 1e-5f) << "the player at 0.7 m: out to 2 × 0.41";
    m_pedestrian->DoorAndAvoidCheck();
    EXPECT_NEAR(m_character.m_position.z, 10.7f - 0.82f, 1e-5f) << "apart: no more push";
}
