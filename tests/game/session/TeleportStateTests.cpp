// Teleport on a fake world: the player is placed at the target, the ground is probed once the
// spooler is idle, the fourth settled placement ends the teleport, and a teleport that ends a menu
// fades in from black and posts "Play" outside a mission. Garage requests 0-3 give their headings.
#include "control/camera/ScreenFade.h"
#include "core/maths/MathsConstants.h"
#include "core/time/EventListener.h"
#include "game/session/TeleportRequest.h"
#include "game/session/TeleportState.h"
#include "game/session/WorldRelocationWorld.h"
#include "world/seams/MissionProgressTree.h"
#include "tests/game/session/RelocationFixture.h"
#include "world/levels/LevelServiceSeams.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/Litter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;

class EventRecorder final : public EventListener
{
public:
    // Storing into std::string copies the text, so a recorded name stays valid after the poster's
    // buffer is gone. Order and repeats are kept, which lets a test compare the whole sequence.
    void OnEvent(const char* name, const char*) override { m_events.push_back(name); }
    std::vector<std::string> m_events;
};

class TeleportStateTest : public RelocationFixture
{
protected:
    TeleportStateTest()
    {
        m_state.SetParent(&m_parent);
        EXPECT_TRUE(m_events.Subscribe(&m_recorder));
    }
    // The recorder is a member of this class and is destroyed before the base fixture, so it has
    // to leave the channel here.
    ~TeleportStateTest() override { m_events.Unsubscribe(&m_recorder); }

    /// Updates until the teleport asks to go back (at most `limit`); answers the count.
    int UpdatesUntilReturn(int limit)
    {
        // Starts each count on an empty log. A "request previous" left by an earlier call would
        // otherwise end the loop at update 1, and lines logged by Enter would be counted as well.
        FlowLog().clear();
        for (int update = 1; update <= limit; ++update)
        {
            m_state.Update();
            for (const std::string& line : FlowLog())
            {
                if (line == "request previous")
                    return update;
            }
        }
        // Counts start at 1, so -1 cannot be mistaken for a return.
        return -1;
    }
    // Counts the lines that begin with the phrase, since the position follows it in the same line.
    // Only the present log is read, so after UpdatesUntilReturn the placement made by Enter is
    // left out.
    int Placements() const
    {
        int count = 0;
        for (const std::string& line : FlowLog())
            count += line.rfind("place in world", 0) == 0 ? 1 : 0;
        return count;
    }

    TeleportState m_state;
    EventRecorder m_recorder;
};
} // namespace

TEST_F(TeleportStateTest, ReturnsAfterTheFourthSettledPlacement)
{
    m_state.SetTargetPosition(TeleportState::EMode_Plain, {5.0f, 20.0f, 7.0f, 1.0f}, 0.5f, false);
    // An answer is the drop to the ground, and 0 makes the teleport climb and probe again. The
    // start at 20 gains 0.6 over two climbs, then drops 8, giving the 12.6 expected below.
    m_ground.m_answers = {0.0f, 0.0f, 8.0f};
    m_state.Enter();
    EXPECT_TRUE(GameFlowFlags::Get().m_teleportRunning);
    EXPECT_FALSE(GameFlowFlags::Get().m_teleportFinished);

    // Updates 1 and 2 climb, update 3 finds the ground and also makes the first placement, and
    // updates 4 to 6 make the other three.
    EXPECT_EQ(UpdatesUntilReturn(20), 6) << "two climbs, then the ground and four placements";
    EXPECT_EQ(Placements(), 4);
    EXPECT_NEAR(m_state.GetTarget().m_rows[3].y, 12.6f, 1e-4f) << "on the ground under the climbed start";
    EXPECT_EQ(m_state.GetPlacementCount(), 4);
    EXPECT_EQ(m_effects.GetActiveCount(), 0u) << "a plain teleport adds no fade";
    EXPECT_TRUE(m_recorder.m_events.empty());

    m_state.Exit();
    EXPECT_TRUE(GameFlowFlags::Get().m_teleportFinished);
    EXPECT_FALSE(GameFlowFlags::Get().m_teleportRunning);
    EXPECT_FALSE(m_state.IsActive());
}

TEST_F(TeleportStateTest, NothingIsPlacedWhileTheSpoolerIsNotIdle)
{
    m_state.SetTargetPosition(TeleportState::EMode_Plain, {0.0f, 1.0f, 0.0f, 1.0f}, 0.0f, false);
    m_state.Enter();
    TheFakeSpooler()->SetStatus(ESpoolStatus_LoadsPending);
    EXPECT_EQ(UpdatesUntilReturn(10), -1);
    EXPECT_EQ(Placements(), 0);
    TheFakeSpooler()->SetStatus(ESpoolStatus_Idle);
    // The ten updates spent waiting count for nothing: the teleport still needs its full four
    // placements afterwards.
    EXPECT_EQ(UpdatesUntilReturn(10), 4);
}

TEST_F(TeleportStateTest, EndingAMenuOutsideAMissionFadesInFromBlackAndPostsPlay)
{
    CreateMissionProgressTree();
    // An older effect is put in first so that the count of 1 below proves replacement. If the
    // teleport merely added its fade, the count would be 2.
    m_effects.AddEffect(ScreenFade(1.0f, 1.0f, 1.0f, 9.0f, false), true, ECameraEffectKind_WorldStep);
    m_state.SetTargetPosition(TeleportState::EMode_EndsMenu, {0.0f, 1.0f, 0.0f, 1.0f}, 0.0f, false);
    m_state.Enter();
    EXPECT_EQ(UpdatesUntilReturn(10), 4);
    DestroyMissionProgressTree();

    ASSERT_EQ(m_effects.GetActiveCount(), 1u) << "the fade replaced the effects before it";
    const auto* const fade = dynamic_cast<const ScreenFade*>(m_effects.GetActiveEffect(0));
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->GetDuration(), 1.0f);
    EXPECT_EQ(fade->GetRemaining(), 1.0f);
    // A real-time fade: it clears on the manager's own tick, whatever the world does.
    for (int tick = 0; tick < 120; ++tick)
        m_effects.Fire();
    // The 120 ticks have to use up the whole second, so each Fire must take at least 1/120 s off
    // the fade.
    EXPECT_EQ(m_effects.GetActiveCount(), 0u);
    // The recorder hears the event name in lower case, so the comparison must use that spelling.
    EXPECT_EQ(m_recorder.m_events, std::vector<std::string>{"play"});
    EXPECT_EQ(FlowLog().back(), "clear map flags");
}

TEST_F(TeleportStateTest, WithTheVehicleTheVehicleIsSetAtRestAtEveryPlacement)
{
    // The pointer only has to be non-null. No vehicle lies behind the address, so nothing this
    // test reaches may dereference it.
    m_player.m_vehicle = reinterpret_cast<VehicleBody*>(uintptr_t{0x40});
    Matrix44 target = GarageTeleportTarget(kPi, {2.0f, 6.0f, 2.0f, 1.0f});
    m_state.SetTarget(TeleportState::EMode_Plain, target, true);
    m_ground.m_answers = {1.0f};
    FlowLog().clear();
    m_state.Enter();
    // Enter already places the player once, at the raw target height of 6, before any ground
    // probe.
    EXPECT_EQ(FlowLog(), (Log{"reset camera", "vehicle at rest(2.00,6.00,2.00)", "place in world(2.00,6.00,2.00)"}));
    EXPECT_EQ(UpdatesUntilReturn(10), 4);
    // The whole order matters: the vehicle is set before the player each time, and the closing
    // steps follow the fourth placement only. The drop of 1 is taken once, 6 to 5, and the height
    // then stays the same.
    EXPECT_EQ(FlowLog(), (Log{"vehicle at rest(2.00,5.00,2.00)", "place in world(2.00,5.00,2.00)",
                              "vehicle at rest(2.00,5.00,2.00)", "place in world(2.00,5.00,2.00)",
                              "vehicle at rest(2.00,5.00,2.00)", "place in world(2.00,5.00,2.00)",
                              "vehicle at rest(2.00,5.00,2.00)", "place in world(2.00,5.00,2.00)", "bring to rest",
                              "reset camera", "refresh vehicle", "track viewer", "prepopulate traffic",
                              "request previous", "clear map flags"}));
}

struct GarageHeading
{
    // Used as the suffix of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* m_name;
    int32_t m_garage;
    float m_heading;
};

class GarageTeleportRequestTest : public TeleportStateTest, public testing::WithParamInterface<GarageHeading>
{
};

TEST_P(GarageTeleportRequestTest, ARequestFacesThePlayerAtItsGaragesHeadingAndIsCleared)
{
    ServiceTable[EService_TeleportState] = static_cast<GameState*>(&m_state);
    GameFlowFlags::Get().m_teleportRequest = GetParam().m_garage;
    m_player.m_position = {4.0f, 0.5f, -9.0f, 1.0f};
    EXPECT_TRUE(ServeTeleportRequest(m_parent));
    // The state dies with this test, so its address must not stay in the table.
    ServiceTable[EService_TeleportState] = nullptr;

    EXPECT_EQ(GameFlowFlags::Get().m_teleportRequest, -1);
    EXPECT_EQ(FlowLog(), Log{"switch to 151"});
    const Matrix44& target = m_state.GetTarget();
    const float heading = GetParam().m_heading;
    // The third row is the facing direction, (sin, cos) of the heading in x and z. Garage 1 at 1.5
    // pi therefore faces x = -1, z = 0.
    EXPECT_NEAR(target.m_rows[2].x, std::sin(heading), 1e-6f);
    EXPECT_NEAR(target.m_rows[2].z, std::cos(heading), 1e-6f);
    // Compares the angles modulo a full turn: -0.5 pi and 1.5 pi differ by 2 pi, which leaves a
    // remainder of 0.
    EXPECT_NEAR(std::remainder(m_state.GetHeading() - heading, 2.0f * kPi), 0.0f, 1e-5f);
    EXPECT_EQ(target.m_rows[3].x, 4.0f);
    EXPECT_EQ(target.m_rows[3].z, -9.0f);
    // The target alone makes the state active; the parent has only logged the switch, and Enter
    // has not run.
    EXPECT_TRUE(m_state.IsActive());
}

INSTANTIATE_TEST_SUITE_P(Garages, GarageTeleportRequestTest,
                         testing::Values(GarageHeading{"Garage0FacesPi", 0, kPi},
                                         GarageHeading{"Garage1FacesThreeHalvesPi", 1, 1.5f * kPi},
                                         GarageHeading{"Garage2FacesHalfPi", 2, 0.5f * kPi},
                                         GarageHeading{"Garage3FacesZero", 3, 0.0f}),
                         [](const testing::TestParamInfo<GarageHeading>& garage) {
                             return std::string(garage.param.m_name);
                         });

TEST_F(TeleportStateTest, NoRequestOrAnUnknownGarageStartsNothing)
{
    ServiceTable[EService_TeleportState] = static_cast<GameState*>(&m_state);
    // No request, the first number past the last garage, and one far outside on either side.
    for (const int32_t request : {-1, 4, 99, -7})
    {
        GameFlowFlags::Get().m_teleportRequest = request;
        EXPECT_FALSE(ServeTeleportRequest(m_parent)) << request;
    }
    ServiceTable[EService_TeleportState] = nullptr;
    EXPECT_TRUE(FlowLog().empty());
    EXPECT_FALSE(m_state.IsActive());
}

namespace
{
/// The least camera, noting its resets.
class ResetNotingCamera final : public Camera
{
public:
    void Reset(bool clearSway) override
    {
        ++s_resets;
        s_clearedSway = clearSway;
    }
    // Static because the camera is made through the factory and the test holds no pointer to it.
    // The values outlive each camera, so a test must zero the count itself.
    static inline int s_resets = 0;
    static inline bool s_clearedSway = false;
};

Camera* MakeResetNotingCamera()
{
    return new ResetNotingCamera();
}

/// Litter noting where it was started again.
class ResetNotingLitter final : public Litter
{
public:
    void ResetAt(const Vector4& position) override { m_resets.push_back(position); }
    std::vector<Vector4> m_resets;
};

/// A sky noting whether it was shown at once or cleared.
class RefreshNotingSky final : public SkyRenderer
{
public:
    void Reset() override { ++m_resets; }
    void Refresh() override { ++m_refreshes; }
    int m_resets = 0;
    int m_refreshes = 0;
};
} // namespace

TEST_F(TeleportStateTest, TheSessionsWorldCutsTheCameraStartsTheLitterAgainAtTheTargetAndShowsTheSkyAtOnce)
{
    WorldRelocationWorld world;
    // Swaps the fixture's fake world for the real one, so placements now act on the camera and
    // litter set up below.
    InstallRelocationSeams(&m_player, &world);
    SetCameraFactory(&MakeResetNotingCamera);
    CreateCamera();
    // Cleared after creation so that only resets made by the teleport are counted.
    ResetNotingCamera::s_resets = 0;
    ResetNotingLitter litter;
    ServiceTable[EWorldService_Litter] = &litter;
    RefreshNotingSky sky;
    ServiceTable[EService_SkyRenderer] = &sky;

    m_state.SetTargetPosition(TeleportState::EMode_Plain, {5.0f, 20.0f, 7.0f, 1.0f}, 0.5f, false);
    m_ground.m_answers = {0.0f, 0.0f, 8.0f};
    m_state.Enter();
    EXPECT_GT(UpdatesUntilReturn(20), 0);
    EXPECT_GE(ResetNotingCamera::s_resets, 1) << "the camera cuts to the new place";
    EXPECT_TRUE(ResetNotingCamera::s_clearedSway);
    // Several placements are made but the litter starts again just once. The assertion also guards
    // the indexing below.
    ASSERT_EQ(litter.m_resets.size(), 1u);
    EXPECT_EQ(litter.m_resets[0].x, 5.0f);
    EXPECT_EQ(litter.m_resets[0].z, 7.0f);
    m_state.Exit();
    EXPECT_EQ(sky.m_refreshes, 1) << "the sky shows the current mood at once";
    EXPECT_EQ(sky.m_resets, 0) << "the sky keeps its clouds and sun";

    ServiceTable[EService_SkyRenderer] = nullptr;
    ServiceTable[EWorldService_Litter] = nullptr;
    DestroyCamera();
    SetCameraFactory(nullptr);
    // The real world is a local of this test, so the fixture's own must be back in place before it
    // goes out of scope.
    InstallRelocationSeams(&m_player, &m_world);
}
