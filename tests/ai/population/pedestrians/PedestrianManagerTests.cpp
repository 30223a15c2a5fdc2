// The pedestrian manager on its own: density, the calm that paces spawning, incidents, the hand-over
// list, the spawn ring and the camera score; the type tables and the passers-by's chatter.
#include "ai/population/pedestrians/AmbientChatter.h"
#include "ai/population/pedestrians/PedestrianManagerService.h"
#include "ai/population/pedestrians/PedestrianRoute.h"
#include "ai/population/pedestrians/PedestrianTypeTables.h"
#include "core/app/timing/GameClock.h"
#include "core/maths/RandomGenerator.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/characters/IdleCharacter.h"
#include "world/GameWorld.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/// A player standing at a place, moving at a velocity.
class PlacedPlayer final : public PlayerObject
{
public:
    void GetPosition(Vector4& out) const override { out = m_position; }
    void GetVelocity(Vector4& out) const override { out = m_velocity; }
    // The default place is off the origin in x, y and z, so a result measured from the origin
    // instead of from the player fails the tests that compare against it.
    Vector4 m_position{10.0f, 2.0f, -20.0f, 1.0f};
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
};

/// A traffic driver on foot: a civilian the traffic hands over.
class HandedOverDriver final : public IdleCharacter
{
public:
    // Kind 3 is accepted by HandOverCharacter, while the plain IdleCharacter used beside it is
    // refused as kind 2.
    int32_t GetList() const override { return 3; }
};

/// The camera stands at a place looking along -z.
Vector4 s_cameraPlace{0.0f, 0.0f, 0.0f, 1.0f};
// The matrix is built from s_cameraPlace at each call, so a test moves the camera by assigning
// that variable, even after the camera has been created.
class PlacedCamera final : public Camera
{
public:
    Matrix44 GetMatrix() const override
    {
        Matrix44 m;
        m.m_rows[3] = s_cameraPlace;
        return m;
    }
};
Camera* MakePlacedCamera()
{
    return new PlacedCamera();
}

// Runs the manager against a bare clock, world and player and no characters, so spawn attempts
// find nobody and the tests read the pacing and the ring instead.
class PedestrianManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ServiceTable[EService_GameClock] = &m_clock;
        ServiceTable[EWorldService_GameWorld] = &m_world;
        m_world.SetPlayer(&m_player);
        // The manager is a member and so already constructed here; the fixed seed reaches
        // Initialise and whatever is drawn later, which keeps the runs repeatable.
        PedestrianManagerService::SetSeedSource([] { return 77u; });
        m_manager.Initialise();
    }
    void TearDown() override
    {
        // The table holds raw pointers to members of this fixture, so the entries are cleared
        // before those members are destroyed and the next test installs its own.
        ServiceTable[EWorldService_GameWorld] = nullptr;
        ServiceTable[EService_GameClock] = nullptr;
        PedestrianManagerService::SetSeedSource(nullptr);
        // The camera and its factory are global and outlive a test. Just the tests that need a
        // camera create one, hence the check.
        if (GetCurrentCamera() != nullptr)
            DestroyCamera();
        SetCameraFactory(nullptr);
    }

    /// Paced attempts until one passes the pacing (the calm restarts at 0); the number of calls.
    int32_t CallsUntilPacedSpawn()
    {
        // A call that finds the calm at 10 and leaves it at 0 is the attempt that passed. From
        // calm 0, ten calls count up to 10 and the eleventh resets it, which gives 11. The bound
        // ends the search with -1 if the calm never gets there.
        for (int32_t calls = 1; calls < 5000; ++calls)
        {
            const int32_t before = m_manager.GetCalm();
            m_manager.TrySpawn(0.0f);
            if (before == 10 && m_manager.GetCalm() == 0)
                return calls;
        }
        return -1;
    }

    GameClock m_clock{0.0f, 0};
    PlacedPlayer m_player;
    GameWorld m_world;
    // Declared last so that it is destroyed first, while the clock, player and world it was set up
    // with still exist.
    PedestrianManagerService m_manager;
};
} // namespace

TEST_F(PedestrianManagerTest, DensityGivesTheLimitAndTheSpacing)
{
    EXPECT_EQ(m_manager.GetLimit(), 32u) << "full after Initialise";
    EXPECT_FLOAT_EQ(m_manager.GetSpacing(), 3.0f);
    // Both values run linearly with the density: the limit is 32 times the density and the spacing
    // falls from 10 m to 3 m, so 0.5 gives 16 and 10 - 3.5 = 6.5.
    m_manager.SetDensity(0.0f);
    EXPECT_EQ(m_manager.GetLimit(), 0u);
    EXPECT_FLOAT_EQ(m_manager.GetSpacing(), 10.0f);
    m_manager.SetDensity(0.5f);
    EXPECT_EQ(m_manager.GetLimit(), 16u);
    EXPECT_FLOAT_EQ(m_manager.GetSpacing(), 6.5f);
    m_manager.SetDensity(3.0f);
    EXPECT_EQ(m_manager.GetLimit(), 32u) << "clamped to 1";
}

TEST_F(PedestrianManagerTest, NoPacedSpawnIsTriedUntilTheTrafficHasFilledTheStreets)
{
    // A running count would go 1 to 10 and back to 0 every 11 updates. After 50 updates it would
    // stand at 6, so a calm of 0 cannot be a count that happened to wrap.
    for (int step = 0; step < 50; ++step)
        m_manager.Update();
    EXPECT_TRUE(m_manager.IsWaitingForTraffic());
    EXPECT_EQ(m_manager.GetCalm(), 0) << "no paced attempt counted the calm up";
    m_manager.SetWaitingForTraffic(false);
    m_manager.Update();
    EXPECT_EQ(m_manager.GetCalm(), 1);
}

TEST_F(PedestrianManagerTest, AnIncidentHoldsBackTheNextPacedSpawnByThePlayersSpeed)
{
    struct Case
    {
        float m_speedSquared;
        int32_t m_calls;
    };
    // 700 + 120 + 11 slow; the step halved between 150 and 300; above 300 nothing changes.
    for (const Case c : {Case{0.0f, 831}, Case{200.0f, 771}, Case{400.0f, 11}})
    {
        // The cases give the squared speed, so the root turns it back into a velocity: 200 becomes
        // about 14.1 along x. Beyond the 11 calls that calm 0 needs, the incident costs 820, 760
        // and 0 calls; the 60 between the first two is half of 120.
        m_player.m_velocity = Vector4{std::sqrt(c.m_speedSquared), 0.0f, 0.0f, 0.0f};
        m_manager.SetCalm(0);
        m_manager.ReportIncident(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
        EXPECT_EQ(CallsUntilPacedSpawn(), c.m_calls) << "squared speed " << c.m_speedSquared;
    }
}

TEST_F(PedestrianManagerTest, CalmStopsFallingAtItsMinimumButALowerFloorAppliesAtOnce)
{
    m_manager.SetCalm(-1500);
    m_manager.ReportIncident(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(m_manager.GetCalm(), -1500);
    // The plain sum would be -1500 - 120 = -1620, yet the calm lands on the floor of -2000 itself.
    m_manager.AdjustCalm(-120, -2000);
    EXPECT_EQ(m_manager.GetCalm(), -2000);

    m_manager.SetCalm(-400);
    // For a rising step the second argument is an upper bound: -400 + 300 = -100 stays below 0 and
    // is applied. A step that would pass the bound is dropped whole rather than cut to fit, so
    // -200 below stays -200 and does not become 0.
    m_manager.AdjustCalm(300, 0);
    EXPECT_EQ(m_manager.GetCalm(), -100);
    m_manager.SetCalm(-200);
    m_manager.AdjustCalm(300, 0);
    EXPECT_EQ(m_manager.GetCalm(), -200) << "-200 + 300 would pass 0";
}

TEST_F(PedestrianManagerTest, SixteenIncidentsAreKeptUntilTheNextEighthUpdate)
{
    // The x of each place carries its report number, so the entries left behind show which report
    // was dropped: 2 to 17 remain in order, and 1 is gone.
    for (int n = 1; n <= 17; ++n)
        m_manager.ReportIncident(Vector4{float(n), 0.0f, 0.0f, 1.0f});
    ASSERT_EQ(m_manager.GetIncidentCount(), 16u);
    EXPECT_EQ(m_manager.GetIncident(0).x, 2.0f) << "the oldest went";
    EXPECT_EQ(m_manager.GetIncident(15).x, 17.0f);
    int updates = 0;
    // The list is emptied on one update in eight. The test does not assume where in that cycle the
    // manager stands, so it accepts anything up to eight updates, and the bound keeps the loop
    // from running on.
    while (m_manager.GetIncidentCount() != 0 && updates < 8)
    {
        m_manager.Update();
        ++updates;
    }
    EXPECT_EQ(m_manager.GetIncidentCount(), 0u);
    EXPECT_LE(updates, 8);
}

TEST_F(PedestrianManagerTest, OnlyOfficersAndCiviliansAreHandedOver)
{
    IdleCharacter other;
    HandedOverDriver driver;
    EXPECT_FALSE(m_manager.HandOverCharacter(nullptr));
    EXPECT_FALSE(m_manager.HandOverCharacter(&other)) << "a character of kind 2 is refused";
    // Handing over is idempotent: the second call also reports success but adds no second entry,
    // so a single removal empties the list. Removal answers whether the character was there, hence
    // false the second time.
    EXPECT_TRUE(m_manager.HandOverCharacter(&driver));
    EXPECT_TRUE(m_manager.HandOverCharacter(&driver)) << "already there";
    EXPECT_EQ(m_manager.GetHandedOverCount(), 1u);
    EXPECT_TRUE(m_manager.RemoveCharacter(&driver));
    EXPECT_EQ(m_manager.GetHandedOverCount(), 0u);
    EXPECT_FALSE(m_manager.RemoveCharacter(&driver));
}

TEST_F(PedestrianManagerTest, TheSpawnRingFollowsTheCameraOnlyWithinItsBand)
{
    SetCameraFactory(&MakePlacedCamera);
    // The factory has to be set first, as CreateCamera gets its camera from it.
    ASSERT_NE(CreateCamera(), nullptr);
    m_manager.SetSpawnFromCamera(true);
    bool cameraBased = false;
    s_cameraPlace = m_player.m_position.Add3(Vector4{100.0f, 0.0f, 0.0f, 0.0f});
    s_cameraPlace.w = 1.0f;
    // The camera is 100 m from the player, and 10064 is 100² + 64, so the ring lies at about 100.3
    // m, slightly beyond the camera's own distance.
    EXPECT_NEAR(m_manager.SpawnRadius(cameraBased), std::sqrt(10064.0f), 1e-3f);
    EXPECT_TRUE(cameraBased);
    s_cameraPlace = m_player.m_position.Add3(Vector4{300.0f, 0.0f, 0.0f, 0.0f});
    s_cameraPlace.w = 1.0f;
    // At 300 m the camera is outside the band, so the radius falls back to 66 m and the flag,
    // still true from the call before, must be written false.
    EXPECT_FLOAT_EQ(m_manager.SpawnRadius(cameraBased), 66.0f);
    EXPECT_FALSE(cameraBased);
    m_manager.SetSpawnFromCamera(false);
    s_cameraPlace = m_player.m_position.Add3(Vector4{100.0f, 0.0f, 0.0f, 0.0f});
    s_cameraPlace.w = 1.0f;
    EXPECT_FLOAT_EQ(m_manager.SpawnRadius(cameraBased), 66.0f) << "a burst's ring never follows the camera";
}

TEST_F(PedestrianManagerTest, ABurstSearchesTenMetresEitherSideOfItsRadius)
{
    struct Case
    {
        float m_radius;
        float m_inner;
        float m_outer;
    };
    for (const Case c : {Case{20.0f, 10.0f, 30.0f}, Case{5.0f, 1.0f, 15.0f}})
    {
        // The ring is recorded even though the burst fails, which lets the bounds be checked
        // without characters. Radius 20 gives 10 to 30; radius 5 would give -5 to 15, and the
        // inner bound is raised to 1.
        EXPECT_FALSE(m_manager.BurstSpawn(c.m_radius)) << "nobody to spawn without characters";
        EXPECT_FLOAT_EQ(m_manager.GetLastRingInner(), c.m_inner);
        EXPECT_FLOAT_EQ(m_manager.GetLastRingOuter(), c.m_outer);
        EXPECT_TRUE(m_manager.GetSpawnFromCamera()) << "set again after the burst";
    }
    // A paced attempt searches from the spawn radius to 20 m beyond.
    m_manager.SetCalm(10);
    // With the calm at 10 this call passes the pacing and searches, where a lower calm would
    // merely be counted up. There is no camera in this test, so the radius is the fixed 66 m.
    m_manager.TrySpawn(0.0f);
    EXPECT_FLOAT_EQ(m_manager.GetLastRingInner(), 66.0f);
    EXPECT_FLOAT_EQ(m_manager.GetLastRingOuter(), 86.0f);
}

TEST_F(PedestrianManagerTest, TheCameraScoresNearerAndInFrontHigher)
{
    const Vector4 camera{0.0f, 0.0f, 0.0f, 1.0f};
    const Vector4 view{0.0f, 0.0f, -1.0f, 0.0f};
    // In front the score is 400 less the squared distance, here 400 - 100 = 300.
    EXPECT_FLOAT_EQ(PedestrianManagerService::CameraScore(Vector4{0.0f, 0.0f, -10.0f, 1.0f}, camera, view, false),
                    300.0f);
    // Behind the camera it starts from 100 instead: 100 - 25 = 75. At 50 m that would be 100 -
    // 2500, far below zero, so the minimum of 10 applies.
    EXPECT_FLOAT_EQ(PedestrianManagerService::CameraScore(Vector4{0.0f, 0.0f, 5.0f, 1.0f}, camera, view, false),
                    75.0f);
    EXPECT_FLOAT_EQ(PedestrianManagerService::CameraScore(Vector4{0.0f, 0.0f, 50.0f, 1.0f}, camera, view, false),
                    10.0f)
        << "at least 10";
    // The last argument halves the score: the 300 of the first check becomes 150.
    EXPECT_FLOAT_EQ(PedestrianManagerService::CameraScore(Vector4{0.0f, 0.0f, -10.0f, 1.0f}, camera, view, true),
                    150.0f);
}

// --- Type tables -----------------------------------------------------------------------------------

TEST(PedestrianTypeTables, EventsPickTheirReactionsByPriority)
{
    struct Case
    {
        int32_t m_class;
        uint16_t m_events;
        int32_t m_reaction;
    };
    PedestrianTypeTables tables;
    RandomGenerator random(5);
    const Case cases[] = {
        {0x1, 0x0800, 3}, // an incident near an ordinary pedestrian
        {0x1, 0x0C00, 3}, // the incident masks the armed player away
        {0x1, 0x2000, 0}, // a row of no reaction
        {0x1, 0x8000, 0}, // no row at all: nothing to draw from
        {0x8, 0x0800, 0}, // a class word without any of the three bits
        {0x4, 0x0001, 35},
        {0x1, 0x4000, 36},
        {0x2, 0x0008, 0}, // bold acts as ordinary while both switches are off
        {0x1, 0x0000, 0},
    };
    for (const Case& c : cases)
    {
        // A reaction is drawn at random from the row found, so each case is repeated; these rows
        // must give the same answer whatever the generator yields.
        for (int draw = 0; draw < 8; ++draw)
            EXPECT_EQ(tables.PickReaction(c.m_class, c.m_events, false, random), c.m_reaction)
                << "class " << c.m_class << " events " << c.m_events;
    }
    EXPECT_EQ(tables.PickReaction(0x2, 0x0008, true, random), 16) << "with a switch on the bold row counts";
}

TEST(PedestrianTypeTables, TheFiltersKeepTheStrongerEvent)
{
    // 0x0C00 is 0x0800 and 0x0400 together, and the weaker 0x0400 is removed. The pairs in 0x0006
    // and 0x0280 do not mask each other, and the lone 0x8000 passes even though no reaction row
    // exists for it.
    EXPECT_EQ(PedestrianTypeTables::FilterEvents(0x0C00), 0x0800);
    EXPECT_EQ(PedestrianTypeTables::FilterEvents(0x0006), 0x0006);
    EXPECT_EQ(PedestrianTypeTables::FilterEvents(0x8000), 0x8000);
    EXPECT_EQ(PedestrianTypeTables::FilterEvents(0x0280), 0x0280);
}

// --- The passers-by's chatter ----------------------------------------------------------------------

TEST_F(PedestrianManagerTest, TheSpeechSourceLiesEightyFiveMetresFromThePlayerAtItsHeight)
{
    RandomGenerator random(3);
    SpeechSource source(&random);
    struct Case
    {
        float m_u;
        float m_v;
        float m_x;
        float m_z;
        int32_t m_category;
    };
    const float diagonal = 85.0f / std::sqrt(2.0f);
    // The draws are centred on 0.5: u gives the direction along x and v along z, and the result is
    // scaled to 85 m. Two draws of 0 point to (-1, -1), so each axis gets 85 / √2, about 60.1. The
    // pair around 0.25 pins the category's edge: just below it is 3, at 0.25 itself 2.
    const Case cases[] = {
        {0.9f, 0.5f, 85.0f, 0.0f, 2},
        {0.5f, 0.5f, 85.0f, 0.0f, 2}, // no direction: along +x
        {0.0f, 0.0f, -diagonal, -diagonal, 3},
        {std::nextafter(0.25f, 0.0f), 0.5f, -85.0f, 0.0f, 3},
        {0.25f, 0.5f, -85.0f, 0.0f, 2},
    };
    for (const Case& c : cases)
    {
        // Fixing both draws takes the generator out of the result, so the position and the
        // category follow from the case alone.
        source.SetDraws(c.m_u, c.m_v);
        const Vector4 at = source.GetPositionValue();
        EXPECT_NEAR(at.x - m_player.m_position.x, c.m_x, 1e-3f) << c.m_u << ", " << c.m_v;
        EXPECT_NEAR(at.z - m_player.m_position.z, c.m_z, 1e-3f);
        EXPECT_EQ(at.y, m_player.m_position.y);
        EXPECT_EQ(source.GetCategory(), c.m_category);
    }
}

TEST_F(PedestrianManagerTest, UnseenPassersBySpeakEverySevenToTwentyTwoSeconds)
{
    AmbientChatter chatter(11);
    float last = -1.0f;
    // The clock runs at 120 ticks a second, so this covers ten minutes one tick at a time.
    for (int32_t step = 0; step < 120 * 600; ++step)
    {
        m_clock.m_worldTickCount = step;
        const uint32_t before = chatter.GetLinesSaid();
        chatter.Update();
        if (chatter.GetLinesSaid() == before)
            continue;
        const float now = float(step) / 120.0f;
        const float gap = chatter.GetNextTime() - now;
        EXPECT_GE(gap, 7.0f);
        EXPECT_LT(gap, 22.0f);
        // A negative time means no line has been said yet, so the first line has no predecessor to
        // be measured against.
        if (last >= 0.0f)
        {
            EXPECT_GE(now - last, 7.0f);
        }
        last = now;
    }
    // Gaps of under 22 s fit about 27 times into 600 s, so more than 25 lines must come even if
    // long gaps are drawn throughout.
    EXPECT_GT(chatter.GetLinesSaid(), 25u);
    chatter.SetDisabled(true);
    const uint32_t said = chatter.GetLinesSaid();
    // A minute exceeds the longest gap, so a line is certainly due and silence can come only from
    // the switch.
    m_clock.m_worldTickCount += 120 * 60;
    chatter.Update();
    EXPECT_EQ(chatter.GetLinesSaid(), said);
}

// --- Routes ------------------------------------------------------------------------------------------

TEST_F(PedestrianManagerTest, AStraightSegmentAnswersItsNearestPoints)
{
    PathShapeStraight* const shape = PathShapeStraight::Create();
    ASSERT_NE(shape, nullptr);
    EXPECT_FALSE(shape->Initialise(Vector4{1.0f, 0.0f, 1.0f, 1.0f}, Vector4{1.0f, 0.0f, 1.0f, 1.0f}))
        << "coinciding ends";
    // A refused shape can be initialised again with proper ends, so the same one is used on.
    ASSERT_TRUE(shape->Initialise(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, Vector4{10.0f, 0.0f, 0.0f, 1.0f}));
    float squared = 0.0f;
    Vector4 nearest;
    // The projection falls at 1.3 and is clamped to the end at x = 10, so the squared distance is
    // 3² + 2² = 13. The next point projects to -0.3 and is clamped to the start: 3² + 4² = 25.
    EXPECT_EQ(shape->FindNearestParameter(Vector4{13.0f, 0.0f, 2.0f, 1.0f}, squared, nearest), 1.0f);
    EXPECT_FLOAT_EQ(squared, 13.0f);
    EXPECT_FLOAT_EQ(nearest.x, 10.0f);
    EXPECT_EQ(shape->FindNearestParameter(Vector4{-3.0f, 0.0f, 4.0f, 1.0f}, squared, nearest), 0.0f);
    EXPECT_FLOAT_EQ(squared, 25.0f);
    EXPECT_FLOAT_EQ(shape->FindNearestParameter(Vector4{4.0f, 0.0f, -1.0f, 1.0f}, squared, nearest), 0.4f);
    PathShapeStraight::Release(shape);
}

TEST_F(PedestrianManagerTest, TurningTheRouteRoundDropsTheShapesAheadAndWalksBack)
{
    // The shape is handed to the node and the node to the route, so the test releases neither
    // itself.
    auto segment = [](float x0, float x1) {
        PathShapeStraight* const shape = PathShapeStraight::Create();
        shape->Initialise(Vector4{x0, 0.0f, 0.0f, 1.0f}, Vector4{x1, 0.0f, 0.0f, 1.0f});
        PedestrianRouteNode* const node = PedestrianRouteNode::Create();
        node->Initialise(PedestrianRouteNode::EMode_Shape, shape, nullptr, true, 0.0f);
        return node;
    };
    PedestrianRoute route;
    PedestrianRouteNode* const first = segment(0.0f, 10.0f);
    route.Reset(first);
    route.Append(segment(10.0f, 20.0f));
    ASSERT_EQ(route.Count(), 2u);
    EXPECT_TRUE(route.HasNext());
    // The argument becomes the current node's parameter. That node stays and is reversed, since
    // the walker is still on it.
    route.TurnAroundRoute(0.3f);
    ASSERT_EQ(route.Count(), 1u) << "the shape ahead went";
    EXPECT_EQ(route.Current(), first);
    EXPECT_FALSE(first->IsForward());
    EXPECT_FLOAT_EQ(first->GetParameter(), 0.3f);
    EXPECT_FLOAT_EQ(first->GetLowerLimit(), -9.9f) << "a new node's limits are free";

    // A route of more than two straight segments starts again.
    route.Append(segment(0.0f, 1.0f));
    // With the node kept above, these appends bring the route to two and then three straights. The
    // append after that finds more than two and leaves a single node.
    route.Append(segment(1.0f, 2.0f));
    route.Append(segment(2.0f, 3.0f));
    EXPECT_EQ(route.Count(), 1u);
    route.Clear();
    EXPECT_EQ(route.Current(), nullptr);
}
