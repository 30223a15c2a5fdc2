// The events of play as the session controller hears them, one row per event; and the
// mission-failed page, deferred while the pause menu is open, with its death penalty.
#include "tests/support/characters/IdleCharacter.h"
#include "control/camera/ScreenFade.h"
#include "core/app/flow/CompositeGameState.h"
#include "game/flow/FlowTargets.h"
#include "game/garage/GarageData.h"
#include "game/garage/GarageEditor.h"
#include "game/garage/GarageFlags.h"
#include "game/session/RelocationSeams.h"
#include "tests/game/session/SessionFixture.h"
#include "world/GameWorld.h"
#include "world/frame/InGameView.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// Posts events to a live session controller and reads what they changed: the menu, the flags, the
// sounds, the profile and the state switches asked of the parent. A table row holds an event with
// the set-up before it and the check after it, and one test body runs them all. The tests after
// the table follow "playerdead" further, through a page that has to wait, the money it costs and
// the play that starts afterwards. GameFlowFlags and the installed player are shared state, so
// set-up and check have to leave them in order.
class SessionEventTest;

struct EventCase
{
    const char* m_name;
    // The whole text to post; an argument may follow the name after a space, as in
    // "suspendviewports true".
    const char* m_event;
    std::function<void(SessionEventTest&)> m_before;
    // Besides checking, this takes back what m_before installed, such as the standing player.
    std::function<void(SessionEventTest&)> m_check;
};

class SessionEventTest : public SessionFixture, public ::testing::WithParamInterface<EventCase>
{
public:
    // Public, because the rows' lambdas are not members and can reach the fixture's state through
    // these methods alone.
    SessionController& Session() { return *m_session; }
    PauseMenuHandler& Menu() { return m_session->GetPauseMenu(); }
    MenuManager& Menus() { return m_menus; }
    PlayerProfile& Profile() { return m_profile; }
    CameraEffectManager& Effects() { return m_effects; }
    SoundManager& PlaySounds() { return m_playSounds; }
    SoundSystem& Sounds() { return m_soundSystem; }
    // The service ids of the states asked for, in order. The rows compare the whole list, so a
    // second, unwanted switch fails too.
    const std::vector<int>& Switches() const { return m_parent.m_switches; }
    bool Heard(const char* name) const { return m_recorder.Heard(name); }
    const std::string& Film() const { return m_films.m_played; }
    // Opens the menu directly, without a pause press or a tick of the session.
    void OpenMenu() { Menu().Open(PauseMenuHandler::EPage_Main, false); }
    void PostFromTest(const char* text) { Post(text); }
    // Looked up at each call and possibly null, so the rows check it with ASSERT_NE before they
    // use it.
    static InGameView* View() { return GetService<InGameView>(EWorldService_InGameView); }
};

/// The player standing where a test puts it.
class StandingPlayer final : public RelocationPlayer
{
public:
    Vector4 GetPosition() const override { return m_position; }
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
};

// Static, because its address stays installed after StandAtGarage has returned, until the row's
// check installs null again. The rows share it, and each call sets its position anew.
StandingPlayer s_standing;

/// Puts the player `dx` metres east of garage `garage` (installed until the check ends).
void StandAtGarage(int32_t garage, float dx)
{
    const Vector4 door = GarageData::GetGaragePosition(garage);
    // Only x is moved, so the player's distance from this garage's position is exactly the size of
    // dx.
    s_standing.m_position = Vector4{door.x + dx, door.y, door.z, 1.0f};
    // Each row that calls this has to install null again at the start of its check, or the next
    // test would find this player still standing there.
    InstallRelocationSeams(&s_standing, nullptr);
}

// A row without set-up still needs something to call: m_before is run without a test, and an empty
// std::function would throw.
const auto kNothing = [](SessionEventTest&) {};
const auto kOpenMenu = [](SessionEventTest& test) { test.OpenMenu(); };
const auto kMenuClosed = [](SessionEventTest& test) { EXPECT_FALSE(test.Menu().IsOpen()); };
} // namespace

TEST_P(SessionEventTest, DoesWhatPlayAsksOfIt)
{
    GetParam().m_before(*this);
    // The set-up may cause events of its own, for instance by opening the menu. Clearing here
    // makes Heard answer for the posted event and what follows from it.
    m_recorder.m_heard.clear();
    Post(GetParam().m_event);
    GetParam().m_check(*this);
}

// An ASSERT inside a row leaves just that lambda, which is allowed because the lambdas return
// void; the test body then carries on.
INSTANTIATE_TEST_SUITE_P(
    Events, SessionEventTest,
    ::testing::Values(EventCase{"MenuEnterPutsThePauseFactorBack", "ingamemenu_enter",
                                [](SessionEventTest&) { ASSERT_TRUE(GameSpeed::Get().SetPauseFactor(0.25f)); },
                                [](SessionEventTest&) { EXPECT_EQ(GameSpeed::Get().GetPauseFactor(), 1.0f); }},
                      EventCase{"MenuLeaveResetsTheSimulationActions", "ingamemenu_leave",
                                [](SessionEventTest&) { CountingSimulationActions::s_resets = 0; },
                                [](SessionEventTest&) { EXPECT_EQ(CountingSimulationActions::s_resets, 1); }},
                      EventCase{"TheMenusFirstUpdatePausesThePlaySounds", "ingamemenu_enter", kOpenMenu,
                                [](SessionEventTest& test) {
                                    // Posting the event by hand does not pause the sounds; that is
                                    // left to the menu's own update.
                                    EXPECT_FALSE(test.PlaySounds().IsPaused()) << "the event alone leaves them";
                                    test.Menu().Update();
                                    EXPECT_TRUE(test.PlaySounds().IsPaused());
                                    // Resumed by hand so that a second pause would show: the next
                                    // update of the same open menu has to leave the sounds
                                    // running.
                                    test.PlaySounds().Resume();
                                    test.Menu().Update();
                                    EXPECT_FALSE(test.PlaySounds().IsPaused()) << "paused once";
                                }},
                      EventCase{"MenuLeaveResumesThePlaySounds", "ingamemenu_leave",
                                [](SessionEventTest& test) { test.PlaySounds().Pause(); },
                                [](SessionEventTest& test) { EXPECT_FALSE(test.PlaySounds().IsPaused()); }},
                      EventCase{"PlayClosesTheMenu", "Play", kOpenMenu, kMenuClosed},
                      EventCase{"SuspendViewportsHidesTheWorld", "suspendviewports true", kNothing,
                                [](SessionEventTest& test) {
                                    ASSERT_NE(test.View(), nullptr);
                                    EXPECT_FALSE(test.View()->AreVisualsShown());
                                }},
                      EventCase{"SuspendViewportsIsIgnoredWhileFrozen", "suspendviewports true",
                                [](SessionEventTest&) { GameFlowFlags::Get().m_worldFrozen = true; },
                                [](SessionEventTest& test) {
                                    // The event is the same as in the row before, but with the
                                    // world already frozen the view has to stay visible.
                                    ASSERT_NE(test.View(), nullptr);
                                    EXPECT_TRUE(test.View()->AreVisualsShown());
                                }},
                      EventCase{"CreditsCloseTheMenuAndPlayTheCreditsFilm", "pm_credits", kOpenMenu,
                                [](SessionEventTest& test) {
                                    EXPECT_FALSE(test.Menu().IsOpen());
                                    EXPECT_EQ(test.Film(), "FMV\\CREDITS.XMV");
                                }},
                      EventCase{"NewGameReloadsAtLevelOne", "pm_new_game", kOpenMenu,
                                [](SessionEventTest& test) {
                                    EXPECT_FALSE(test.Menu().IsOpen());
                                    EXPECT_EQ(test.Profile().GetLevelIndex(), 1);
                                    EXPECT_EQ(GetLevelSwitchTarget(), -1);
                                    // The test did not post this event, so hearing it shows that
                                    // the controller asked for the reload itself.
                                    EXPECT_TRUE(test.Heard("reload"));
                                }},
                      EventCase{"PlayerDeadShowsTheFailurePage", "playerdead",
                                [](SessionEventTest& test) {
                                    // Lowered first, so the 1.0 checked below has to come from the
                                    // failure page and not from an untouched default.
                                    test.Sounds().SetGroupVolume(SessionController::kFailurePageSoundGroup, 0.25f);
                                },
                                [](SessionEventTest& test) {
                                    EXPECT_TRUE(GameFlowFlags::Get().m_missionFailedShown);
                                    EXPECT_STREQ(test.Menus().GetScreenName(PauseMenuHandler::kMenuId), "MisFailed");
                                    EXPECT_TRUE(GameFlowFlags::Get().m_worldFrozen);
                                    EXPECT_TRUE(test.Heard("ingamemenu_enter"));
                                    EXPECT_EQ(test.Sounds().GetGroupVolume(SessionController::kFailurePageSoundGroup),
                                              1.0f);
                                    // As with the pause menu, it is the menu's update that pauses
                                    // the sounds, so one is run before the check.
                                    test.Menu().Update();
                                    EXPECT_TRUE(test.PlaySounds().IsPaused());
                                }},
                      EventCase{"PlayerDeadIsIgnoredOnceTheFailureIsShown", "playerdead",
                                [](SessionEventTest&) { GameFlowFlags::Get().m_missionFailedShown = true; },
                                [](SessionEventTest& test) { EXPECT_FALSE(test.Menu().IsOpen()); }},
                      EventCase{"RestartWithoutARespawnPointReloads", "restart", kOpenMenu,
                                [](SessionEventTest& test) {
                                    EXPECT_FALSE(test.Menu().IsOpen());
                                    EXPECT_TRUE(test.Heard("reload"));
                                    EXPECT_TRUE(test.Heard("ingamemenu_leave"));
                                    // Without a respawn point the restart goes through the reload
                                    // event and asks for no change of state.
                                    EXPECT_TRUE(test.Switches().empty());
                                }},
                      EventCase{"RestartWithARespawnPointRespawns", "restart",
                                [](SessionEventTest&) { RespawnPoint::Get().m_available = true; },
                                [](SessionEventTest& test) {
                                    // An available respawn point takes the other way: one switch
                                    // to the respawn state and no reload.
                                    EXPECT_EQ(test.Switches(), std::vector<int>{EService_RespawnState});
                                    EXPECT_FALSE(test.Heard("reload"));
                                }},
                      EventCase{"RespawnPostsRestartAndThaws", "pm_respawn",
                                [](SessionEventTest& test) {
                                    // The freeze and an active effect are both set up, so the
                                    // check can tell that the event removed each of them.
                                    GameFlowFlags::Get().m_worldFrozen = true;
                                    test.Effects().AddEffect(ScreenFade(0.0f, 0.0f, 0.0f, 1.0f, false), true,
                                                             ECameraEffectKind_RealTime);
                                },
                                [](SessionEventTest& test) {
                                    // The menu's respawn choice is passed on as the "restart"
                                    // event, the one the two rows above cover.
                                    EXPECT_TRUE(test.Heard("restart"));
                                    EXPECT_FALSE(GameFlowFlags::Get().m_worldFrozen);
                                    EXPECT_EQ(test.Effects().GetActiveCount(), 0u);
                                }},
                      EventCase{"ReloadClosesTheMenu", "reload", kOpenMenu, kMenuClosed},
                      EventCase{"FrontendClosesTheMenu", "frontend", kOpenMenu, kMenuClosed},
                      EventCase{"EditorEnterAtAGarageGoesToTheGarage", "vedit_enter",
                                [](SessionEventTest& test) {
                                    test.OpenMenu();
                                    // 9 metres still counts as being at the garage, while the 11
                                    // metres of the next row do not, so the limit lies between the
                                    // two.
                                    StandAtGarage(2, 9.0f);
                                },
                                [](SessionEventTest& test) {
                                    // Done before the checks, so a failed one cannot leave the
                                    // standing player installed.
                                    InstallRelocationSeams(nullptr, nullptr);
                                    EXPECT_FALSE(test.Menu().IsOpen());
                                    EXPECT_EQ(test.Switches(), std::vector<int>{EService_GarageState});
                                    // The player is already there, so no return to the garage has
                                    // to be remembered for after a teleport.
                                    EXPECT_FALSE(GameFlowFlags::Get().m_garageReturnRequested);
                                    EXPECT_EQ(GarageEditor::Get().GetGarage(), 2);
                                }},
                      EventCase{"EditorEnterFarFromEveryGarageTeleportsFirst", "vedit_enter",
                                [](SessionEventTest&) { StandAtGarage(1, 11.0f); },
                                [](SessionEventTest& test) {
                                    InstallRelocationSeams(nullptr, nullptr);
                                    EXPECT_EQ(test.Switches(), std::vector<int>{EService_TeleportState});
                                    EXPECT_TRUE(GameFlowFlags::Get().m_garageReturnRequested)
                                        << "the garage follows the teleport";
                                    // The garage is chosen before the teleport starts, so it is
                                    // already known when the player arrives.
                                    EXPECT_EQ(GarageEditor::Get().GetGarage(), 1);
                                    // Nothing in this row carries out the teleport that would use
                                    // the request, so the shared flag is put back by hand.
                                    GameFlowFlags::Get().m_garageReturnRequested = false;
                                }},
                      EventCase{"EditorEnterEndsATestRun", "vedit_enter",
                                [](SessionEventTest&) {
                                    StandAtGarage(0, 0.0f);
                                    // A test run is under way before the event; entering the
                                    // editor has to end it as well as go to the garage.
                                    GarageEditor::Get().BeginTestRun(Vector4{1.0f, 0.0f, 1.0f, 1.0f});
                                },
                                [](SessionEventTest& test) {
                                    InstallRelocationSeams(nullptr, nullptr);
                                    EXPECT_FALSE(GarageFlags::IsTestRunActive());
                                    EXPECT_EQ(test.Switches(), std::vector<int>{EService_GarageState});
                                }},
                      EventCase{"TeleportScreenOpensOnTport", "launch_vedit_teleport_scr", kNothing,
                                [](SessionEventTest& test) {
                                    EXPECT_TRUE(test.Menu().IsOpen());
                                    EXPECT_STREQ(test.Menus().GetScreenName(PauseMenuHandler::kMenuId), "Tport");
                                    // The screen opens from play with no menu open before, so the
                                    // freeze has to come with the event.
                                    EXPECT_TRUE(GameFlowFlags::Get().m_worldFrozen);
                                }},
                      EventCase{"SaveProfileGoesToTheProfileScreens", "mu_saveprofile",
                                [](SessionEventTest&) { GameFlowFlags::Get().m_profileScreenNewGame = true; },
                                [](SessionEventTest& test) {
                                    // The two profile events switch to the same state, whatever
                                    // the name of its id suggests. The m_profileScreenNewGame flag
                                    // tells them apart: this one clears it and "mu_newgame" sets
                                    // it.
                                    EXPECT_EQ(test.Switches(), std::vector<int>{EService_MissionFailedState});
                                    EXPECT_FALSE(GameFlowFlags::Get().m_profileScreenNewGame);
                                }},
                      EventCase{"NewGameProfileGoesToTheProfileScreens", "mu_newgame", kNothing,
                                [](SessionEventTest& test) {
                                    EXPECT_EQ(test.Switches(), std::vector<int>{EService_MissionFailedState});
                                    EXPECT_TRUE(GameFlowFlags::Get().m_profileScreenNewGame);
                                }},
                      EventCase{"DisablePauseControl", "disablepausecontrol", kNothing,
                                [](SessionEventTest& test) { EXPECT_FALSE(test.Session().IsPauseControlEnabled()); }},
                      EventCase{"EnablePauseControl", "enablepausecontrol",
                                [](SessionEventTest& test) { test.PostFromTest("disablepausecontrol"); },
                                [](SessionEventTest& test) { EXPECT_TRUE(test.Session().IsPauseControlEnabled()); }},
                      EventCase{"LowBatteryOkClosesTheNoticeAndThaws", "low_battery_ok",
                                [](SessionEventTest& test) {
                                    test.OpenMenu();
                                    // Set by hand, so the thaw is checked whatever opening the
                                    // menu does to the flag.
                                    GameFlowFlags::Get().m_worldFrozen = true;
                                },
                                [](SessionEventTest& test) {
                                    EXPECT_FALSE(test.Menu().IsOpen());
                                    EXPECT_FALSE(GameFlowFlags::Get().m_worldFrozen);
                                    EXPECT_TRUE(test.Heard("ingamemenu_leave"));
                                }}),
    [](const auto& entry) { return std::string(entry.param.m_name); });

namespace
{
class MissionFailedTest : public SessionFixture
{
protected:
    // Posts the event and nothing more. Whether the character counts as dead is a separate matter,
    // and the penalty tests below depend on the difference.
    void Die() { Post("playerdead"); }
};

class DyingCharacter final : public IdleCharacter
{
public:
    bool IsDead() const override { return m_dead; }
    // Dead unless a test says otherwise, so one class serves both the case that pays and the case
    // that does not.
    bool m_dead = true;
};

class DyingPlayer final : public PlayerObject
{
public:
    CharacterInterface* GetCharacter() override { return &m_character; }
    // Held by value, so the pointer GetCharacter returns is good for as long as the player exists.
    DyingCharacter m_character;
};
} // namespace

TEST_F(MissionFailedTest, WithThePauseMenuOpenThePageWaitsForTheMainScreenAndAPausePress)
{
    PressPause();
    ASSERT_TRUE(m_session->GetPauseMenu().IsOpen());
    // Leaves the main screen, so that the first press below can be shown to change nothing.
    ASSERT_TRUE(m_menus.SwitchToScreen("Settings", PauseMenuHandler::kMenuId, 0));
    Die();
    // The death is remembered as pending while the menu is open, and the shown flag stays clear
    // until the page is really up.
    EXPECT_TRUE(m_session->IsMissionFailedPending());
    EXPECT_FALSE(GameFlowFlags::Get().m_missionFailedShown);

    PressPause(); // not on the main screen: nothing
    EXPECT_FALSE(GameFlowFlags::Get().m_missionFailedShown);
    ASSERT_TRUE(m_menus.SwitchToScreen("MAIN", PauseMenuHandler::kMenuId, 0));
    // On the main screen this press would normally close the menu; with a page pending it brings
    // up the page, and the menu stays open.
    PressPause();
    EXPECT_TRUE(GameFlowFlags::Get().m_missionFailedShown);
    EXPECT_FALSE(m_session->IsMissionFailedPending());
    EXPECT_TRUE(m_session->GetPauseMenu().IsOpen());
    EXPECT_STREQ(m_menus.GetScreenName(PauseMenuHandler::kMenuId), "MisFailed");
    EXPECT_TRUE(Frozen());
}

TEST_F(MissionFailedTest, WithThePauseMenuOpenPlayShowsThePage)
{
    PressPause();
    Die();
    // ASSERT, because a page already shown here would make the check after "Play" pass for the
    // wrong reason.
    ASSERT_FALSE(GameFlowFlags::Get().m_missionFailedShown);
    // "Play" closes an open menu when nothing is pending; here the same event has to lead to the
    // failure page.
    Post("Play");
    EXPECT_TRUE(GameFlowFlags::Get().m_missionFailedShown);
    EXPECT_STREQ(m_menus.GetScreenName(PauseMenuHandler::kMenuId), "MisFailed");
}

TEST_F(MissionFailedTest, ADeadCharacterPaysTheEraPenaltyOutsideAMission)
{
    DyingPlayer player;
    GameWorld::Get()->SetPlayer(&player);
    // More than either penalty, so the full cost can be taken and the result stays above zero.
    m_profile.SetMoney(8000);
    Die();
    // The era comes from the level data, so the test holds in both: 8000 becomes 3000 in era 1 and
    // 7500 otherwise.
    const int32_t cost = LevelData::Get().GetLevelEra() == 1 ? 5000 : 500;
    EXPECT_EQ(m_profile.GetMoney(), 8000 - cost);
    // The player is a local, so the world has to let go of its address before the test returns.
    GameWorld::Get()->ClearPlayer();
}

TEST_F(MissionFailedTest, ACharacterThatIsNotDeadPaysNothing)
{
    DyingPlayer player;
    // The same event is posted as in the test above; only the character's answer differs, so the
    // money has to depend on that answer.
    player.m_character.m_dead = false;
    GameWorld::Get()->SetPlayer(&player);
    m_profile.SetMoney(8000);
    Die();
    EXPECT_EQ(m_profile.GetMoney(), 8000);
    GameWorld::Get()->ClearPlayer();
}

TEST_F(MissionFailedTest, ALevelStartedAfterThePageWithoutARespawnTakesPauseAndMapInputAgain)
{
    Die();
    // This flag blocks pause and map input, so it has to be set here for the presses in the new
    // play to prove anything.
    ASSERT_TRUE(GameFlowFlags::Get().m_missionFailedShown);
    Post("restart"); // no respawn is available: the level is loaded again
    EXPECT_TRUE(m_recorder.Heard("reload"));
    // The reload ends this play and the next level's play starts with a controller of its own.
    m_session->Exit();
    // Destroyed before the next one is made; assigning directly would build the new controller
    // while the old one still existed.
    m_session.reset();
    m_session = std::make_unique<SessionController>();
    // The new controller knows nothing of the old one's parent, so it is given one before Enter,
    // as the first was.
    m_session->SetParent(&m_parent);
    m_session->Enter();
    PressPause();
    EXPECT_TRUE(m_session->GetPauseMenu().IsOpen()) << "pause opens the menu in the new level";
    // Closes the menu again, so the map is asked for from play and not from an open pause menu.
    PressPause();
    m_actions.m_map.m_value = 1.0f;
    Ticks(1);
    m_actions.m_map.m_value = 0.0f;
    EXPECT_TRUE(m_session->IsMapOpen()) << "and M the map";
}

// Uses the shared fixture directly, since it needs neither an event row nor a death.
TEST_F(SessionFixture, AMapClosedByPlayLeavesEscapeToPauseAgain)
{
    // The pause map's teleport ends with "play", which closes the menu with the map on it.
    m_actions.m_map.m_value = 1.0f;
    Ticks(1);
    m_actions.m_map.m_value = 0.0f;
    ASSERT_TRUE(m_session->IsMapOpen());
    // Lower case here and "Play" in the table above; either spelling closes the menu.
    Post("play");
    ASSERT_FALSE(m_session->GetPauseMenu().IsOpen());
    // The map's state has to follow the menu's. If the map still counted as open, the next pause
    // press could be taken as leaving the map instead of pausing.
    EXPECT_FALSE(m_session->IsMapOpen()) << "no map is open once the menu is closed";
    PressPause();
    EXPECT_TRUE(m_session->GetPauseMenu().IsOpen()) << "Escape pauses";
    // The press has to have its full effect, with the world stopped as well as the menu open.
    EXPECT_TRUE(Frozen());
}
