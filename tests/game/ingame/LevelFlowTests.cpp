/*
 * Runs the real root state tick by tick, with a forced level and fake services, and checks how a
 * level is loaded, started, played, left and quit. The fixture starts and stops the root, and its
 * helpers read which state is current at each depth of the state tree. Flow events go either
 * straight to the in-game root or through the event queue, and the following ticks carry out the
 * switch. What happened is read from the shared flow log, the reports, the stop counters and the
 * fake spooler's recorded requests. The fake spooler is steered through static switches that can
 * hold back its shut-down.
 */
#include "core/app/timing/GameClock.h"
#include "game/flow/RootGameState.h"
#include "game/ingame/InGameRootState.h"
#include "game/ingame/LeaveLevelState.h"
#include "game/ingame/LevelStates.h"
#include "sound/SoundManager.h"
#include "world/frame/GameSession.h"
#include "ui/hud/SubtitlePlayer.h"
#include "world/seams/LoadingScreen.h"
#include "world/levels/LevelList.h"
#include "world/StreamingFocus.h"
#include "tests/game/GameFlowFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;

/// The sound hub, counting StopAll.
class CountingSoundManager final : public SoundManager
{
public:
    void StopAll() override { ++m_stops; }
    void FlushBankRequests() override { LogFlow("flush bank requests"); }
    int m_stops = 0;
};

/// The game run by the real root (with its stand-in services) from the test's ticks, a level
/// forced at start, the fake spooler, level loader and session controller, and a sound hub.
class LevelFlowTest : public GameFlowFixture
{
protected:
    // The service table only points at this member; the fixture keeps ownership, so the slot has
    // to be emptied before the member dies.
    LevelFlowTest() { SetService<SoundManager>(EService_SoundManager, &m_sounds); }
    ~LevelFlowTest() override
    {
        // Some tests stop the game themselves, which leaves the root's slot empty; stopping again
        // would call Exit through a null pointer. A game still running is stopped here, while the
        // sound hub is still registered.
        if (GetService<GameState>(EService_RootGameState) != nullptr)
            StopGame();
        SetService<SoundManager>(EService_SoundManager, nullptr);
    }

    /// Enters the root with `levels` levels in the list, level `forced` started at once.
    void StartGame(int forced = 0, int levels = 2)
    {
        // The list is read afresh; a player model chosen before stays chosen.
        const int32_t playerModel = LevelList::GetPlayerModelOverride();
        LoadTestLevels(levels, forced);
        LevelList::SetPlayerModelOverride(playerModel);
        StoreCreatedService<GameState>(EService_RootGameState)->Enter();
    }
    void StopGame()
    {
        // Exit comes before the destruction, because the root leaves its running states while it
        // still exists.
        GetService<GameState>(EService_RootGameState)->Exit();
        DestroyService<GameState>(EService_RootGameState);
    }
    void Tick() { GetService<GameState>(EService_RootGameState)->Update(); }

    /// The ids on the current path below the game flow: flow, in-game root, play (-1 where none).
    std::vector<int> Path() const
    {
        return {CurrentOf(EService_GameFlowState), CurrentOf(EService_InGameRootState), CurrentOf(EService_PlayState)};
    }
    /// Ticks until the session controller is current (at most `ticks`); the ids that became
    /// current on the way, from the in-game root down, in order.
    std::vector<int> TickIntoPlay(int ticks = 50)
    {
        std::vector<int> trace;
        // No id equals -1, so the first look counts as a change at the top and the starting path
        // is recorded in full.
        std::vector<int> previous = {-1, -1, -1};
        for (int i = 0; i <= ticks; ++i)
        {
            const std::vector<int> path = Path();
            for (size_t depth = 0; depth < path.size(); ++depth)
            {
                if (path[depth] != previous[depth])
                {
                    // From the shallowest level that changed, everything below is recorded too,
                    // since a new parent means a new child even if the ids match. A step from
                    // {142, 145, -1} to {142, 146, 147} adds 146 and 147; a step on to {142, 146,
                    // 148} adds only 148.
                    for (size_t deeper = depth; deeper < path.size(); ++deeper)
                        if (path[deeper] != -1)
                            trace.push_back(path[deeper]);
                    break;
                }
            }
            previous = path;
            // Checked before ticking, so the session controller has just become current when the
            // caller takes over and no further tick has run.
            if (path[2] == EService_SessionController)
                break;
            Tick();
        }
        return trace;
    }
    InGameRootState* InGameRoot() const
    {
        // The slot is typed as a plain GameState; the cast gives null both for an empty slot and
        // for a state of another type.
        return dynamic_cast<InGameRootState*>(GetService<GameState>(EService_InGameRootState));
    }
    LeaveLevelState* Leave() const
    {
        return dynamic_cast<LeaveLevelState*>(GetService<GameState>(EService_LeaveLevelState));
    }
    int SubtitleStops() const
    {
        const SubtitlePlayer* subtitles = GetService<SubtitlePlayer>(EService_SubtitlePlayer);
        // -1 keeps a missing service apart from a player that has simply not been stopped yet.
        return subtitles != nullptr ? subtitles->GetStopCount() : -1;
    }

    CountingSoundManager m_sounds;
};
} // namespace

TEST_F(LevelFlowTest, ALevelIsLoadedStartedAndPlayedThroughTheLevelStates)
{
    StartGame();

    // 142 is the in-game root under the game flow, 144 to 146 are its load, start and play states,
    // and 147 and 148 are the play state's children, ending with the session controller.
    EXPECT_EQ(TickIntoPlay(), (std::vector<int>{142, 144, 145, 146, 147, 148}));
    const Log& log = FlowLog();
    // Only the presence of these lines is checked here; their exact order is compared in the
    // level-switch test.
    EXPECT_NE(std::find(log.begin(), log.end(), "start level"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "flush bank requests"), log.end()) << "the level start's exit";
    const LoadingScreen* loading = GetService<LoadingScreen>(EService_LoadingScreenState);
    ASSERT_NE(loading, nullptr) << "made by the start-up load of the forced start";
    EXPECT_TRUE(loading->IsShown()) << "the fake session controller does not hide it";
    const StreamingFocus* focus = GetService<StreamingFocus>(EService_StreamingFocus);
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus->HasViewer());
    const LevelList* levels = GetService<LevelList>(EService_LevelList);
    ASSERT_NE(levels, nullptr);
    Vector4 start;
    levels->GetStartPosition(start);
    float x = 0.0f;
    float z = 0.0f;
    focus->GetViewer().GetPosition(x, z);
    EXPECT_EQ(x, start.x) << "the main viewer starts where the level starts";
    EXPECT_EQ(z, start.z);
}

namespace
{
/// One level start: the level, a player-model override, and what the level start asks for.
struct RequestCase
{
    const char* m_name;
    int m_level;
    int m_override;
    uint16_t m_player;
    uint16_t m_secondCharacter;
    uint16_t m_vehicle;
    int m_era;
    /// The era's police officers: at the wheel, beside the driver.
    uint16_t m_police[2];
};

// An override of 0 leaves the level's own player in place: 4 on level 0 and 29 on level 1. Any
// other value here replaces the player alone, so rows three and four keep the second character,
// vehicle, era and police of the rows above.
const RequestCase kRequestCases[] = {
    {"NowLevel", 0, 0, 4, 88, 11, 1, {86, 87}},
    {"ThenLevel", 1, 0, 29, 56, 45, 0, {57, 55}},
    {"NowLevelWithPlayerOverride", 0, 7, 7, 88, 11, 1, {86, 87}},
    {"ThenLevelWithPlayerOverride", 1, 130, 130, 56, 45, 0, {57, 55}},
};

class LevelStartRequestTest : public LevelFlowTest, public ::testing::WithParamInterface<RequestCase>
{
};
} // namespace

TEST_P(LevelStartRequestTest, TheLevelStartRequestsTheErasModelsAndVehicle)
{
    // Has to be set before StartGame, which saves the override, reloads the level list and puts it
    // back before the root reads it.
    LevelList::SetPlayerModelOverride(GetParam().m_override);
    StartGame(GetParam().m_level);
    TickIntoPlay();

    const std::vector<LeastSpooler::Request>& requests = TheFakeSpooler()->GetRequests();
    // Order matters as well as content: player, second character, vehicle, two clip sets, then two
    // police officers, which makes seven. The assertion stops the test before the indexing below
    // could run past the end.
    ASSERT_EQ(requests.size(), 7u);
    EXPECT_EQ(requests[0].m_kind, EResourceKind_Character);
    EXPECT_EQ(requests[0].m_id, GetParam().m_player);
    EXPECT_EQ(requests[1].m_kind, EResourceKind_Character);
    EXPECT_EQ(requests[1].m_id, GetParam().m_secondCharacter);
    EXPECT_EQ(requests[2].m_kind, EResourceKind_Vehicle);
    EXPECT_EQ(requests[2].m_id, GetParam().m_vehicle);
    // The on-foot and the weapon and seat clip sets come with the player's model.
    EXPECT_EQ(requests[3].m_kind, EResourceKind_Animation);
    EXPECT_EQ(requests[3].m_id, 1);
    EXPECT_EQ(requests[4].m_kind, EResourceKind_Animation);
    EXPECT_EQ(requests[4].m_id, 2);
    // The era's police, for the police's picks.
    for (int n = 0; n < 2; ++n)
    {
        // The officers take slots 5 and 6, the driver first, in the order of the table's pair.
        EXPECT_EQ(requests[5 + n].m_kind, EResourceKind_Character);
        EXPECT_EQ(requests[5 + n].m_id, GetParam().m_police[n]);
    }
    for (const LeastSpooler::Request& request : requests)
        EXPECT_EQ(request.m_mode, 1);
    const CharacterRosterService* roster = GetService<CharacterRosterService>(EService_CharacterModelRoster);
    ASSERT_NE(roster, nullptr);
    EXPECT_EQ(roster->GetEra(), GetParam().m_era);
    EXPECT_EQ(roster->GetPlayerCharacterType(), GetParam().m_player);
    const VehicleSystemService* const vehicles = GetService<VehicleSystemService>(EService_VehicleSystem);
    ASSERT_NE(vehicles, nullptr);
    // The vehicle system has to be registered with the spooler as the owner of vehicle resources.
    // The cast is needed because the pointer is to const while GetKindOwner is called as a
    // non-const method.
    EXPECT_EQ(Spooler()->GetKindOwner(EResourceKind_Vehicle),
              const_cast<VehicleSystemService*>(vehicles)->GetKindOwner());
    EXPECT_STREQ(TheFakeSpooler()->GetPackageFile(EResourceKind_Mission), LevelData::Get().GetLifeSpoolFile());
}

// GoogleTest builds the test names from these strings, so each must be unique and free of spaces
// or punctuation.
INSTANTIATE_TEST_SUITE_P(Eras, LevelStartRequestTest, ::testing::ValuesIn(kRequestCases),
                         [](const ::testing::TestParamInfo<RequestCase>& entry) {
                             return std::string(entry.param.m_name);
                         });

TEST_F(LevelFlowTest, TheLevelStatesWaitWhileTheSpoolerHasLoadsPending)
{
    StartGame();
    TheFakeSpooler()->SetStatus(ESpoolStatus_LoadsPending);

    for (int i = 0; i < 10; ++i)
        Tick();
    // Ten ticks with loads pending must not move the root past its first state; once the spooler
    // is idle, the same game goes on into play without a restart.
    EXPECT_EQ(CurrentOf(EService_InGameRootState), EService_LevelLoadState);

    TheFakeSpooler()->SetStatus(ESpoolStatus_Idle);
    EXPECT_EQ(TickIntoPlay().back(), EService_SessionController);
}

namespace
{
/// One flow event heard by the in-game root's listener in play, and what follows.
struct FlowEventCase
{
    const char* m_name;
    const char* m_event;
    bool m_leaves;          ///< the in-game root switches to the leave state
    int m_nextState;        ///< the id the leave state was sent (its initial 134 when none)
    int m_target;           ///< the level-switch target afterwards (set to 5 before)
    int m_stops;            ///< sounds and subtitles stopped
    bool m_reported;        ///< one report line
};

// With 13 levels the last valid index is 12, so 12 is accepted while 13, -1 and numbers too large
// to hold are refused with a report and stop no sound. Whole event names must match in case,
// whereas the level-switch prefix matches in any case. A missing number reads as level 0.
const FlowEventCase kFlowEventCases[] = {
    {"Restart", "restart", false, 134, 5, 1, false},
    {"Reload", "reload", true, 154, kProfileLevel, 1, false},
    {"ReloadInOtherCaseIsIgnored", "Reload", false, 134, 5, 0, false},
    {"LevelSwitchTwelve", "levelswitch_12", true, 154, 12, 1, false},
    {"LevelSwitchPrefixInOtherCase", "LevelSwitch_3", true, 154, 3, 1, false},
    {"LevelSwitchWithoutDigitsIsLevelZero", "levelswitch_", true, 154, 0, 1, false},
    {"LevelSwitchPastTheListIsIgnored", "levelswitch_13", false, 134, 5, 0, true},
    {"LevelSwitchHugeNumberIsIgnored", "levelswitch_999999", false, 134, 5, 0, true},
    {"LevelSwitchOverflowingDigitsAreIgnored", "levelswitch_99999999999999999999", false, 134, 5, 0, true},
    {"LevelSwitchNegativeIsIgnored", "levelswitch_-1", false, 134, 5, 0, true},
    {"FrontEnd", "frontend", true, 134, 5, 1, false},
    {"FrontEndInOtherCaseIsIgnored", "FrontEnd", false, 134, 5, 0, false},
    {"AnyOtherEvent", "playerdead", false, 134, 5, 0, false},
};

class FlowEventTest : public LevelFlowTest, public ::testing::WithParamInterface<FlowEventCase>
{
};
} // namespace

TEST_P(FlowEventTest, TheInGameRootAnswersTheFlowEvent)
{
    StartGame(0, 13);
    TickIntoPlay();
    ASSERT_EQ(CurrentOf(EService_PlayState), EService_SessionController);
    // No row asks for level 5, so finding 5 afterwards proves that the event left the target
    // alone.
    SetLevelSwitchTarget(5);
    // Subtitles are compared as a difference because starting the level may already have stopped
    // them. The sound hub's count is compared as it stands, so the start itself must not call
    // StopAll.
    const int subtitlesBefore = SubtitleStops();

    // Calling the listener directly keeps the spelling of the event; posting it would turn it into
    // lower case and defeat the case rows.
    InGameRoot()->OnEvent(GetParam().m_event, "");
    Tick();

    EXPECT_EQ(CurrentOf(EService_InGameRootState),
              GetParam().m_leaves ? EService_LeaveLevelState : EService_PlayState);
    EXPECT_EQ(Leave()->GetNextState(), GetParam().m_nextState);
    EXPECT_EQ(GetLevelSwitchTarget(), GetParam().m_target);
    EXPECT_EQ(m_sounds.m_stops, GetParam().m_stops);
    EXPECT_EQ(SubtitleStops() - subtitlesBefore, GetParam().m_stops);
    EXPECT_EQ(Reports().size(), GetParam().m_reported ? 1u : 0u);
    // The comparison is exact, so the ignored "FrontEnd" row expects no return to the front end.
    EXPECT_EQ(IsReturningToFrontEnd(), std::string(GetParam().m_event) == "frontend");
}

INSTANTIATE_TEST_SUITE_P(Events, FlowEventTest, ::testing::ValuesIn(kFlowEventCases),
                         [](const ::testing::TestParamInfo<FlowEventCase>& entry) {
                             return std::string(entry.param.m_name);
                         });

TEST_F(LevelFlowTest, APostedEventIsLowerCasedSoAPostedReloadActs)
{
    StartGame();
    TickIntoPlay();
    SetLevelSwitchTarget(1);

    // Handed straight to OnEvent, this spelling is ignored, as the table's row shows; the posted
    // route makes it "reload" before the root hears it.
    m_events.Post("Reload");
    Tick();

    EXPECT_EQ(CurrentOf(EService_InGameRootState), EService_LeaveLevelState);
    EXPECT_EQ(Leave()->GetNextState(), EService_FontReloadState);
    EXPECT_EQ(GetLevelSwitchTarget(), kProfileLevel);
}

TEST_F(LevelFlowTest, ALevelSwitchLeavesThroughTheLeaveStateAndStartsTheOtherLevel)
{
    StartGame();
    TickIntoPlay();
    // Drops the lines of the first start, since the whole log is compared below.
    FlowLog().clear();

    InGameRoot()->OnEvent("levelswitch_1", "");
    std::vector<int> flow;
    for (int i = 0; i < 20; ++i)
    {
        Tick();
        // Records an id only when it differs from the last one seen at a tick's end, so twenty
        // ticks on the same state leave a single entry.
        if (flow.empty() || flow.back() != CurrentOf(EService_GameFlowState))
            flow.push_back(CurrentOf(EService_GameFlowState));
    }

    // The font reload starts the in-game root as it is entered: the flow is back on it by the
    // tick's end.
    EXPECT_EQ(flow, (std::vector<int>{142}));
    EXPECT_EQ(CurrentOf(EService_PlayState), EService_SessionController);
    EXPECT_EQ(LevelList::GetCurrentIndex(), 1);
    EXPECT_EQ(LevelData::Get().GetLevelEra(), LevelList::kEraThen);
    // The old level has to be ended and the spooler shut down before the new one starts; the bank
    // requests are flushed before the session controller is entered again.
    const Log expected = {"exit 148", "end level", "spooler shut-down", "start level", "flush bank requests",
                          "enter 148"};
    EXPECT_EQ(FlowLog(), expected);
}

TEST_F(LevelFlowTest, OfTwoFlowEventsBeforeTheLeaveCompletesTheLastIdSentWins)
{
    StartGame();
    TickIntoPlay();
    // Keeps the leave state from completing, so it is still current when the second event arrives.
    FakeSpooler::s_holdShutdown = true;

    InGameRoot()->OnEvent("levelswitch_1", "");
    Tick();
    ASSERT_EQ(CurrentOf(EService_InGameRootState), EService_LeaveLevelState);
    InGameRoot()->OnEvent("frontend", "");
    Tick();
    // The second event overwrites the id that the level switch had sent, even though the root is
    // already in the leave state.
    EXPECT_EQ(Leave()->GetNextState(), EService_LogoScreenState);
    EXPECT_EQ(CurrentOf(EService_InGameRootState), EService_LeaveLevelState) << "the second SwitchTo changes nothing";

    FakeSpooler::s_holdShutdown = false;
    Tick();
    Tick();
    EXPECT_EQ(CurrentOf(EService_GameFlowState), EService_InGameRootState)
        << "a forced start has no front end: the flow comes back through the font reload, which starts the "
           "in-game root as it is entered";
}

TEST_F(LevelFlowTest, QuittingInPlayLeavesTheLevelSynchronously)
{
    StartGame();
    TickIntoPlay();
    FlowLog().clear();

    StopGame();

    // No tick runs after StopGame, so all three steps must happen inside the root's Exit.
    EXPECT_EQ(FlowLog(), (Log{"exit 148", "end level", "spooler shut-down"}));
    // The status is a static of the fake, so it can still be read after the spooler has been
    // destroyed with the session.
    EXPECT_EQ(FakeSpooler::s_finalStatus, ESpoolStatus_OKToRelease) << "the level was released before the session went";
    for (int service : {1, 38, 50, 77, 113, 115, 131, 142, 144, 145, 146, 147, 148, 153, 157, 158, 161, 185, 198})
        EXPECT_EQ(ServiceTable[service], nullptr) << service;
    EXPECT_TRUE(Reports().empty());
}

TEST_F(LevelFlowTest, AQuitWhoseReleaseNeverComesGivesUpOnceAndFreesNothingUnderTheRead)
{
    StartGame();
    TickIntoPlay();
    // The release is held for the whole quit, so Exit can return only by giving up its wait.
    FakeSpooler::s_holdShutdown = true;
    FakeSpooler::s_secondsPerSlice = 1.0;

    StopGame();

    ASSERT_EQ(Reports().size(), 1u) << Reports().back();
    EXPECT_NE(Reports().front().find("gave up waiting for the level's release"), std::string::npos)
        << Reports().front();
    // After giving up, the session and its spooler are kept alive on purpose, because a read still
    // under way could write into memory they own.
    EXPECT_NE(GetService<GameSession>(EService_GameSession), nullptr) << "the session a read may write into stays";
    EXPECT_NE(GetService<SpoolableResourceManager>(EService_SpoolableResourceManager), nullptr);
    FakeSpooler::s_holdShutdown = false;
    // StopGame left the session behind, so the test destroys it itself, after lifting the hold.
    DestroyService<GameSession>(EService_GameSession);
}

TEST_F(LevelFlowTest, AQuitDuringTheLeaveDoesNotWaitForAnIdleLevel)
{
    StartGame();
    TickIntoPlay();
    FakeSpooler::s_holdShutdown = true;
    InGameRoot()->OnEvent("reload", "");
    Tick();
    ASSERT_EQ(CurrentOf(EService_InGameRootState), EService_LeaveLevelState);
    // The leave has begun but not finished; lifting the hold lets the quit complete it without
    // another tick.
    FakeSpooler::s_holdShutdown = false;
    // The shut-down and the level's end were logged when the leave began, so any line that appears
    // after this would mean they ran twice.
    FlowLog().clear();

    StopGame();

    EXPECT_TRUE(Reports().empty()) << "the leave under way finishes; it is not begun again";
    EXPECT_EQ(FlowLog(), Log{}) << "no second shut-down or end of level";
    EXPECT_EQ(GetService<GameSession>(EService_GameSession), nullptr);
}
