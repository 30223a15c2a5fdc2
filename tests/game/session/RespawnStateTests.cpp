// Respawn on a fake world: Enter clears the last life and places the player; the five steps follow
// one an update once the spooler is idle; a refused placement is retried; the player is settled on
// the ground under the respawn point before play goes back.
#include "game/session/RespawnState.h"
#include "control/camera/ScreenFade.h"
#include "tests/game/session/RelocationFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;

// Drives a RespawnState against the relocation fixture's fakes and compares the text log their
// calls leave, so the order of the calls is checked along with the calls. The constructor sets the
// respawn point, each test calls Enter once, and UpdateOnce then returns the entries of a single
// update. What a fake is to answer or refuse has to be set before the update that reads it.
class RespawnStateTest : public RelocationFixture
{
protected:
    RespawnStateTest()
    {
        m_state.SetParent(&m_parent);
        // Both values come back in the logs: the position in the placement entries, and 27 in
        // "reactivate mission 27".
        SetRespawnPoint({10.0f, 5.0f, -4.0f, 1.0f}, 27);
    }

    /// One update; answers what it logged.
    Log UpdateOnce()
    {
        // Cleared first, so the entries of Enter or of an earlier update do not reach this result.
        FlowLog().clear();
        m_state.Update();
        return FlowLog();
    }

    RespawnState m_state;
};
} // namespace

TEST_F(RespawnStateTest, EnterClearsTheLastLifeAndPlacesThePlayerAtTheRespawnPoint)
{
    GameFlowFlags::Get().m_worldFrozen = true;
    // An effect and the freeze are both in place beforehand, so finding neither afterwards shows
    // that Enter removed them.
    m_effects.AddEffect(ScreenFade(1.0f, 0.0f, 0.0f, 3.0f, false), true, ECameraEffectKind_RealTime);

    m_state.Enter();
    EXPECT_FALSE(GameFlowFlags::Get().m_worldFrozen);
    EXPECT_EQ(m_effects.GetActiveCount(), 0u);
    EXPECT_TRUE(m_loading.IsShown());
    EXPECT_EQ(FlowLog(), (Log{"reset camera", "take health", "revive(10.00,5.00,-4.00)", "reset player",
                              "place in world(10.00,5.00,-4.00)", "remove traffic", "rebuild police"}));
    // Enter takes none of the steps itself; the first one waits for the first update.
    EXPECT_EQ(m_state.GetStep(), RespawnState::EStep_TrackViewer);
}

TEST_F(RespawnStateTest, TheFiveStepsRunInOrderOneAnUpdate)
{
    GameFlowFlags::Get().m_missionFailedShown = true;
    // The probe's answer is how far down the ground lies: 5.00 - 1.5 gives the 3.50 expected in
    // the fourth update.
    m_ground.m_answers = {1.5f};
    m_state.Enter();

    EXPECT_EQ(UpdateOnce(), (Log{"track viewer"}));
    EXPECT_EQ(UpdateOnce(), (Log{"reactivate mission 27"}));
    EXPECT_EQ(UpdateOnce(), (Log{"restore mission state", "place by matrix(10.00,5.00,-4.00)", "bring to rest",
                                 "reset camera"}));
    EXPECT_EQ(UpdateOnce(), (Log{"place in world(10.00,3.50,-4.00)"})) << "settled 1.5 lower, on the ground";
    // The flag outlives the first four steps and is cleared by the fifth, together with the
    // loading screen.
    EXPECT_TRUE(GameFlowFlags::Get().m_missionFailedShown);
    EXPECT_EQ(UpdateOnce(), (Log{"request previous", "track entities"}));
    EXPECT_FALSE(m_loading.IsShown());
    EXPECT_FALSE(GameFlowFlags::Get().m_missionFailedShown);

    EXPECT_EQ(UpdateOnce(), Log{}) << "nothing more once it has asked to go back";
    FlowLog().clear();
    // Enter removed the traffic; it is put back on Exit, not by one of the steps.
    m_state.Exit();
    EXPECT_EQ(FlowLog(), (Log{"prepopulate traffic"}));
}

TEST_F(RespawnStateTest, NoStepIsTakenWhileTheSpoolerIsNotIdle)
{
    m_state.Enter();
    TheFakeSpooler()->SetStatus(ESpoolStatus_LoadsPending);
    EXPECT_EQ(UpdateOnce(), Log{});
    // A second status that is not idle, so the wait is shown not to depend on pending loads alone.
    TheFakeSpooler()->SetStatus(ESpoolStatus_RequiredDataNotPresent);
    EXPECT_EQ(UpdateOnce(), Log{});
    EXPECT_EQ(m_state.GetStep(), RespawnState::EStep_TrackViewer);
    EXPECT_EQ(TheFakeSpooler()->m_slices, 2) << "each update gives the spooler its slice";
    TheFakeSpooler()->SetStatus(ESpoolStatus_Idle);
    EXPECT_EQ(UpdateOnce(), (Log{"track viewer"}));
}

TEST_F(RespawnStateTest, ARefusedPlacementStaysInStepTwoAndIsRetriedEveryUpdate)
{
    // The third and fourth updates are refused and the fifth is accepted; the first two updates
    // take the steps before the placement.
    m_player.m_refusals = 2;
    m_state.Enter();
    UpdateOnce();
    UpdateOnce();
    EXPECT_EQ(UpdateOnce(), (Log{"restore mission state", "place by matrix(10.00,5.00,-4.00)"}));
    EXPECT_EQ(m_state.GetStep(), RespawnState::EStep_PlacePlayer);
    EXPECT_EQ(UpdateOnce(), (Log{"place by matrix(10.00,5.00,-4.00)"})) << "the state is put back once";
    EXPECT_EQ(m_state.GetStep(), RespawnState::EStep_PlacePlayer);
    // Coming to rest and the camera reset follow an accepted placement, which is why the two
    // refused updates log neither.
    EXPECT_EQ(UpdateOnce(), (Log{"place by matrix(10.00,5.00,-4.00)", "bring to rest", "reset camera"}));
    EXPECT_EQ(m_state.GetStep(), RespawnState::EStep_SettleOnGround);
}

TEST_F(RespawnStateTest, APlayerInAVehicleComesBackWithItStoppedOnTheGround)
{
    // Any non-null pointer puts the player in a vehicle here. No object lives at this address, so
    // nothing may read through it.
    m_player.m_vehicle = reinterpret_cast<VehicleBody*>(uintptr_t{0x40});
    // The first answer, 0, means the probe started inside geometry; the second finds ground 2.0
    // below. The expected 3.30 is 0.30 more than 5.00 - 2.00, which fits a probe that climbed in
    // between.
    m_ground.m_answers = {0.0f, 2.0f};
    m_state.Enter();
    UpdateOnce();
    UpdateOnce();
    UpdateOnce();
    EXPECT_EQ(UpdateOnce(), Log{}) << "from inside geometry the probe climbs and waits";
    EXPECT_EQ(UpdateOnce(), (Log{"vehicle at rest and still(10.00,3.30,-4.00)", "refresh vehicle",
                                 "place in world(10.00,3.30,-4.00)"}));
}

TEST_F(RespawnStateTest, ARespawnVehicleThatIsNotLoadedIsRequestedAndReleasedAtTheEnd)
{
    RespawnPoint::Get().m_withVehicle = true;
    RespawnPoint::Get().m_vehicleModel = 45;
    m_state.Enter();
    EXPECT_TRUE(Spooler()->IsLoaded(EResourceKind_Vehicle, 45)) << "requested";
    // Five updates take all five steps, so the release has to come by the last of them.
    for (int i = 0; i < 5; ++i)
        UpdateOnce();
    EXPECT_FALSE(Spooler()->IsLoaded(EResourceKind_Vehicle, 45)) << "released";
}

TEST_F(RespawnStateTest, AMissionStateThatCannotComeBackHasTheLevelLoadedAgain)
{
    struct Heard final : EventListener
    {
        void OnEvent(const char* name, const char*) override { m_names.push_back(name); }
        std::vector<std::string> m_names;
    } heard;
    m_events.Subscribe(&heard);
    // A vehicle is asked for so that the failing path has a request to let go.
    RespawnPoint::Get().m_withVehicle = true;
    RespawnPoint::Get().m_vehicleModel = 45;
    m_player.m_stateComesBack = false;
    m_state.Enter();
    UpdateOnce();
    UpdateOnce();
    EXPECT_EQ(UpdateOnce(), (Log{"restore mission state"})) << "not placed";
    EXPECT_EQ(heard.m_names, std::vector<std::string>{"reload"});
    // The step jumps from the placement straight to the end, leaving out the settling on the
    // ground.
    EXPECT_EQ(m_state.GetStep(), RespawnState::EStep_Done);
    EXPECT_FALSE(Spooler()->IsLoaded(EResourceKind_Vehicle, 45)) << "the vehicle's request is let go";
    EXPECT_EQ(UpdateOnce(), Log{}) << "nothing more while the level is loaded again";
    // The listener is a local whose address was handed over, so it has to be taken off before it
    // goes out of scope. The checks above are EXPECTs, so a failed one still gets here.
    m_events.Unsubscribe(&heard);
}
