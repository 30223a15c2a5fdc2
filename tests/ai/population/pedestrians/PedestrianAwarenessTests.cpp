// What pedestrians notice: vehicles coming at them, the player aiming at them, a held horn,
// alarm spreading to neighbours, and reported incidents.
#include "core/registry/ServiceIds.h"
#include "tests/ai/population/pedestrians/PedestrianFixture.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "world/seams/SimulationSeams.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/// A vehicle at a place moving at a velocity, 2 m wide and 4 m long.
class MovingHazard final : public PositionedObject
{
public:
    void GetPosition(Vector4& out) const override { out = m_at; }
    void GetVelocity(Vector4& out) const override { out = m_velocity; }
    float GetHeading() const override { return 0.0f; }
    float GetRadius() const override { return 2.0f; }
    float GetWidth() const override { return 2.0f; }
    float GetLength() const override { return 4.0f; }
    Vector4 m_at{0.0f, 0.0f, 30.0f, 1.0f};
    Vector4 m_velocity{0.0f, 0.0f, -12.0f, 0.0f};
};

/// The police response hears of vehicles near pedestrians.
class ListeningPolice final : public PoliceResponse
{
public:
    void ReportVehicleNearPedestrian(const Vector4& position) override { m_reports.push_back(position); }
    std::vector<Vector4> m_reports;
};

/// The player's car, parked or with the horn held.
class HornCar final : public LeastVehicleBody
{
public:
    void GetPosition(Vector4& out) const override { out = m_at; }
    float GetControlAux() const override { return m_horn; }
    Vector4 m_at{3.0f, 0.0f, 10.0f, 1.0f};
    float m_horn = 0.0f;
};

// The pedestrian stands at z = 10 on a walkway running from z = 0 to z = 50, so a larger z is
// ahead of it and a smaller z behind. The distances in the tests are measured from that point.
class PedestrianAwarenessTest : public PedestrianTest
{
protected:
    void SetUp() override
    {
        PedestrianTest::SetUp();
        // The table holds a bare pointer to a member of this fixture, so TearDown has to clear it
        // before the fixture is destroyed.
        ServiceTable[EWorldService_PoliceResponse] = &m_police;
        m_character.m_position = Vector4{0.0f, 0.0f, 10.0f, 1.0f};
        m_pedestrian = OnWalkway(m_character, Vector4{0.0f, 0.0f, 0.0f, 1.0f}, Vector4{0.0f, 0.0f, 50.0f, 1.0f});
        // 0.2 of the 50 m walkway is z = 10, which keeps the route in step with the place given to
        // the character.
        m_pedestrian->SetRouteParameter(0.2f);
    }
    void TearDown() override
    {
        ServiceTable[EWorldService_PoliceResponse] = nullptr;
        PedestrianTest::TearDown();
    }
    // An empty list gives -1 instead of reading a first step that is not there, so a missing
    // reaction fails the comparison cleanly.
    int32_t FrontState() const { return m_pedestrian->GetStepCount() > 0 ? m_pedestrian->GetSteps()[0].m_state : -1; }

    ListeningPolice m_police;
    PlacedCharacter m_character;
    Pedestrian* m_pedestrian = nullptr;
};
} // namespace

TEST_F(PedestrianAwarenessTest, AVehicleComingAtThePedestrianMakesItRerouteOrDodgeByTheTimeLeft)
{
    // The default hazard is 20 m ahead and closes at 12 m/s. The ratio compares squared distance
    // with squared speed, so its threshold of 2 means about 1.41 s to impact: 20 / 12 = 1.67 s
    // leaves time to reroute.
    MovingHazard hazard;
    m_pedestrian->HazardReaction(hazard);
    EXPECT_EQ(FrontState(), EPedestrianState_Reroute) << "400 / 144 > 2: reaction 8";
    EXPECT_EQ(m_pedestrian->GetSteps()[1].m_state, EPedestrianState_Run);
    ASSERT_EQ(m_police.m_reports.size(), 1u) << "the police hear of it";
    EXPECT_FLOAT_EQ(m_police.m_reports[0].z, 30.0f);

    // From the same place at 15 m/s the time left is 20 / 15 = 1.33 s, below the threshold. The
    // new reaction has to take the front of the list from the reroute still queued there.
    hazard.m_velocity = Vector4{0.0f, 0.0f, -15.0f, 0.0f};
    m_pedestrian->HazardReaction(hazard);
    EXPECT_EQ(FrontState(), EPedestrianState_Dodge) << "400 / 225 < 2: reaction 9";
}

TEST_F(PedestrianAwarenessTest, AHazardMovingAwayBehindOrSlowOnlyNarrowsTheLimits)
{
    struct Case
    {
        Vector4 m_at;
        Vector4 m_velocity;
        const char* m_what;
    };
    // Each case breaks one condition for a reaction: the first is ahead and fast but receding, the
    // second closes fast from 7 m behind, the third closes from ahead at only 1.7 m/s.
    const Case cases[] = {{{0.0f, 0.0f, 30.0f, 1.0f}, {0.0f, 0.0f, 12.0f, 0.0f}, "moving away"},
                          {{0.0f, 0.0f, 3.0f, 1.0f}, {0.0f, 0.0f, 12.0f, 0.0f}, "behind"},
                          {{0.0f, 0.0f, 30.0f, 1.0f}, {0.0f, 0.0f, -1.7f, 0.0f}, "slow"}};
    for (const Case& c : cases)
    {
        // Without the reset, limits narrowed by one case would let the next one pass without doing
        // anything.
        m_pedestrian->GetRoute().ResetAllLimits();
        MovingHazard hazard;
        hazard.m_at = c.m_at;
        hazard.m_velocity = c.m_velocity;
        m_pedestrian->HazardReaction(hazard);
        // The list is not cleared between cases, so zero here also shows that no earlier case
        // queued a step.
        EXPECT_EQ(m_pedestrian->GetStepCount(), 0u) << c.m_what;
        const PedestrianRouteNode* const node = m_pedestrian->GetRoute().Current();
        // A free upper limit is 9.9, as the end of the test shows, so a value below 1 proves
        // narrowing. Either side may be the one narrowed.
        EXPECT_TRUE(node->GetUpperLimit() < 1.0f || node->GetLowerLimit() > 0.0f) << c.m_what;
    }
    EXPECT_TRUE(m_police.m_reports.empty());
    // Off the walkway the limits stay free.
    m_pedestrian->GetRoute().ResetAllLimits();
    // It keeps the default 12 m/s approach that causes a reroute in the test above; only the 9 m
    // sideways offset differs.
    MovingHazard far;
    far.m_at = Vector4{9.0f, 0.0f, 30.0f, 1.0f};
    m_pedestrian->HazardReaction(far);
    EXPECT_FLOAT_EQ(m_pedestrian->GetRoute().Current()->GetUpperLimit(), 9.9f);
}

TEST_F(PedestrianAwarenessTest, AimingAlarmsWithinFiveMetresBehindAndTwentyAhead)
{
    PlacedCharacter& player = m_player.m_character;
    // The pedestrian is at z = 10 and faces +z, so the player at z = 4 is 6 m behind it.
    player.m_position = Vector4{0.0f, 0.0f, 4.0f, 1.0f};
    m_pedestrian->AimedAtCheck(&player);
    EXPECT_EQ(m_pedestrian->GetEvents() & EPedestrianEvent_AimedAt, 0) << "6 m behind: out of 5 m";
    EXPECT_EQ(m_character.m_target.GetKind(), ETargetKind_Character) << "the player is the target all the same";
    player.m_position = Vector4{0.0f, 0.0f, 29.0f, 1.0f};
    m_pedestrian->AimedAtCheck(&player);
    EXPECT_NE(m_pedestrian->GetEvents() & EPedestrianEvent_AimedAt, 0) << "19 m ahead: within 20 m";
    // A null aimer is the call that withdraws the alarm; the bit set by the call before must go.
    m_pedestrian->AimedAtCheck(nullptr);
    EXPECT_EQ(m_pedestrian->GetEvents() & EPedestrianEvent_AimedAt, 0) << "no longer aimed at";
}

TEST_F(PedestrianAwarenessTest, AHeldHornCountsUpToThirteenPassesBeforeThePedestrianMayReact)
{
    HornCar car;
    // The count must still be 0 after more passes than a full round of 13, so being near the car
    // is not enough without the horn.
    for (int pass = 0; pass < 20; ++pass)
        m_pedestrian->HornCheck(car);
    EXPECT_EQ(m_pedestrian->GetHornCount(), 0) << "an idle car never counts";
    car.m_horn = 1.0f;
    // The horn pass runs on every 2nd world step: 13 passes are 26 steps.
    for (int pass = 0; pass < 12; ++pass)
        m_pedestrian->HornCheck(car);
    EXPECT_EQ(m_pedestrian->GetHornCount(), 12);
    EXPECT_FALSE(m_character.m_target.IsSet());
    m_pedestrian->HornCheck(car);
    EXPECT_EQ(m_pedestrian->GetHornCount(), 0) << "the 13th rise restarts the count";
    EXPECT_EQ(m_character.m_target.GetKind(), ETargetKind_Point) << "and looks at the car";
    // The horn is still held, so within earshot this pass would raise the count to 1; staying at 0
    // shows that distance alone stops it.
    car.m_at = Vector4{16.0f, 0.0f, 10.0f, 1.0f};
    m_pedestrian->HornCheck(car);
    EXPECT_EQ(m_pedestrian->GetHornCount(), 0) << "15 m or farther away: not heard";
    // Over many rounds about a quarter react: bit 0x0080 stops the counting.
    car.m_at = Vector4{3.0f, 0.0f, 10.0f, 1.0f};
    int32_t passes = 0;
    // The count starts at 0, so each round takes 13 passes. With a chance of about a quarter per
    // round, 60 rounds without a reaction are practically impossible; the limit only keeps a
    // failure from looping forever.
    while ((m_pedestrian->GetEvents() & EPedestrianEvent_Horn) == 0 && passes < 13 * 60)
    {
        m_pedestrian->HornCheck(car);
        ++passes;
    }
    EXPECT_NE(m_pedestrian->GetEvents() & EPedestrianEvent_Horn, 0);
    // A reaction can come only as a round ends. If the 13th pass above already caused it, the loop
    // is skipped and 0 fits as well.
    EXPECT_EQ(passes % 13, 0);
    EXPECT_EQ(FrontState(), EPedestrianState_ReturnToPavement) << "reaction 10";
}

TEST_F(PedestrianAwarenessTest, NeighboursInheritAnAlarmByItsAge)
{
    PlacedCharacter neighbour;
    neighbour.m_position = Vector4{1.0f, 0.0f, 10.0f, 1.0f};
    Pedestrian* const other = OnWalkway(neighbour, Vector4{0.0f, 0.0f, 0.0f, 1.0f}, Vector4{0.0f, 0.0f, 50.0f, 1.0f});
    PlacedCharacter cause;
    struct Case
    {
        float m_age;
        int32_t m_kind;
        bool m_alarmed;
    };
    // The inherited target fades with the alarm's age: the character itself at 4 s, only a point
    // at 8 s, no target at 15 s, and no alarm at all at 25 s.
    const Case cases[] = {{4.0f, ETargetKind_Character, true},
                          {8.0f, ETargetKind_Point, true},
                          {15.0f, ETargetKind_None, true},
                          {25.0f, ETargetKind_None, false}};
    for (const Case& c : cases)
    {
        // The clock runs at 120 ticks a second, so this is second 100, and an age of 4 s means an
        // alarm time of 96.
        m_clock.m_worldTickCount = 120 * 100;
        m_pedestrian->SetEventWord(EPedestrianEvent_Alarmed);
        m_pedestrian->SetAlarmTime(100.0f - c.m_age);
        m_character.m_target.SetObject(&cause);
        // The neighbour starts each case calm and without a target, or what it inherited in the
        // case before would still be there.
        other->SetEventWord(0);
        neighbour.m_target.Reset();
        m_manager->AlarmPass();
        EXPECT_EQ((other->GetEvents() & EPedestrianEvent_Alarmed) != 0, c.m_alarmed) << c.m_age;
        EXPECT_EQ(neighbour.m_target.GetKind(), c.m_kind) << c.m_age;
        EXPECT_EQ(m_character.m_target.IsSet(), c.m_age <= 20.0f) << "after 20 s the cause is forgotten";
    }
}

TEST_F(PedestrianAwarenessTest, TheFirstStoredIncidentWithinTwentyFiveMetresAlarms)
{
    // Exactly 25 m is already out of range. This incident stays stored and must be passed over
    // again in the second check.
    m_manager->ReportIncident(Vector4{25.0f, 0.0f, 10.0f, 1.0f});
    m_manager->IncidentCheck(*m_pedestrian);
    EXPECT_EQ(m_pedestrian->GetEvents() & EPedestrianEvent_Alarmed, 0) << "25 m off in the ground plane";
    // It is 10 m away in the ground plane but about 31.6 m away counting its height, so it alarms
    // only if height is ignored.
    m_manager->ReportIncident(Vector4{0.0f, 30.0f, 20.0f, 1.0f});
    // This one is nearer, at 5 m, but stored later; the target's z of 20 tells the two apart and
    // shows that storage order decides, not distance.
    m_manager->ReportIncident(Vector4{5.0f, 0.0f, 10.0f, 1.0f});
    // 600 ticks at 120 a second give the alarm time of 5 s expected below.
    m_clock.m_worldTickCount = 600;
    m_manager->IncidentCheck(*m_pedestrian);
    EXPECT_NE(m_pedestrian->GetEvents() & EPedestrianEvent_Alarmed, 0);
    ASSERT_EQ(m_character.m_target.GetKind(), ETargetKind_Point);
    EXPECT_FLOAT_EQ(m_character.m_target.m_point.z, 20.0f) << "the first stored in range, whatever its height";
    EXPECT_FLOAT_EQ(m_pedestrian->GetAlarmTime(), 5.0f);
}
