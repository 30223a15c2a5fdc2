// The manager moves its pedestrians through the on-foot control step: the walk along the think's
// facing at the gait's speed, the hold of a waiting pedestrian, and the sidestep away from the last
// contact while bumps are counted down.
#include "tests/ai/population/pedestrians/PedestrianFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/// A character that remembers the commands of its last step.
class CommandedCharacter : public PlacedCharacter
{
public:
    void SetMoveDirection(const Vector4& velocity, bool /*flag*/, bool /*flag2*/) override { m_move = velocity; }
    void RequestHoldPose() override { m_holdAsked = true; }
    void Update() override { ++m_steps; }

    Vector4 m_move{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_holdAsked = false;
    int m_steps = 0;
};

class PedestrianControlTest : public PedestrianTest
{
protected:
    void UpdateFor(int steps)
    {
        for (int step = 0; step < steps; ++step)
        {
            ++m_clock.m_worldTickCount;
            m_character.m_holdAsked = false;
            m_manager->Update();
        }
    }

    CommandedCharacter m_character;
};
} // namespace

TEST_F(PedestrianControlTest, TheCharacterWalksItsWalkwayThenRunsAndHoldsStillWhenItWaits)
{
    Pedestrian* const pedestrian =
        OnWalkway(m_character, Vector4{0.0f, 0.0f, 0.0f, 1.0f}, Vector4{0.0f, 0.0f, 40.0f, 1.0f});
    ASSERT_NE(pedestrian, nullptr);
    m_manager->SetWaitingForTraffic(false);

    UpdateFor(8);
    EXPECT_EQ(m_character.m_steps, 8) << "the control step steps the character once an update";
    EXPECT_NEAR(m_character.m_move.z, 1.5f, 0.05f) << "at walking speed along the walkway";
    EXPECT_NEAR(m_character.m_move.x, 0.0f, 0.05f);
    EXPECT_FALSE(m_character.m_holdAsked);

    pedestrian->React(Pedestrian::kRunThenWait, 0);
    UpdateFor(120);
    EXPECT_NEAR(std::hypot(m_character.m_move.x, m_character.m_move.z), 5.0f, 0.05f) << "running";
    UpdateFor(120);
    EXPECT_EQ(pedestrian->GetState(), EPedestrianState_Wait);
    EXPECT_TRUE(m_character.m_holdAsked) << "a waiting pedestrian holds its character on the spot";
    EXPECT_FLOAT_EQ(std::hypot(m_character.m_move.x, m_character.m_move.z), 0.0f);
}

TEST_F(PedestrianControlTest, BumpsTurnTheWalkHalfAwayFromTheContactToTheSideItFacesAndManyBlockIt)
{
    struct Case
    {
        float m_pushX;      // the push-away direction, along x
        uint8_t m_bumps;    // before the update
        float m_expectedX;  // the sign of the walk's x
        bool m_blocked;     // reacts as blocked
    };
    for (const Case c : {Case{1.0f, 3, 1.0f, false}, Case{-1.0f, 3, -1.0f, false}, Case{1.0f, 30, 1.0f, true}})
    {
        CommandedCharacter character;
        Pedestrian* const pedestrian =
            OnWalkway(character, Vector4{0.0f, 0.0f, 0.0f, 1.0f}, Vector4{0.0f, 0.0f, 40.0f, 1.0f});
        ASSERT_NE(pedestrian, nullptr);
        m_manager->SetWaitingForTraffic(false);
        pedestrian->SetBumps(c.m_bumps);
        pedestrian->SetPushAway(Vector4{c.m_pushX, 0.0f, 0.0f, 0.0f});
        const uint32_t stepsBefore = pedestrian->GetStepCount();

        ++m_clock.m_worldTickCount;
        m_manager->Update();

        EXPECT_EQ(pedestrian->GetBumps(), uint8_t(c.m_bumps - 1)) << "push " << c.m_pushX;
        EXPECT_FALSE(pedestrian->IsPushPending());
        // Half the push-away direction and half its perpendicular on the walking side (+z).
        EXPECT_NEAR(character.m_move.x, c.m_expectedX * 1.5f * std::sqrt(0.5f), 0.01f) << "push " << c.m_pushX;
        EXPECT_NEAR(character.m_move.z, 1.5f * std::sqrt(0.5f), 0.01f) << "push " << c.m_pushX;
        EXPECT_EQ(pedestrian->GetStepCount() != stepsBefore, c.m_blocked) << "bumps " << int(c.m_bumps);
        m_manager->ReleasePedestrian(pedestrian);
    }
}
