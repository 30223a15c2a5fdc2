// The garage state on the game's own profile and garage: entering marks the garage and hides the
// world's effects and stores the first-visit car; the player's car is edited and shown on the
// turntable; one confirmation at a time; leaving drives the car out at the garage's exit with the
// player at the wheel; the menu's queries, the vehicle selection, purchases, the overwrite of a
// stored car's slot, a preview that never streams in, and the teleport page.
#include "tests/game/ingame/GarageStateFixture.h"

#include "core/time/EventDispatcher.h"
#include "game/garage/GarageData.h"
#include "game/garage/GarageEditor.h"
#include "game/garage/GarageFlags.h"
#include "game/ingame/GarageState.h"
#include "game/ingame/GarageVisitServices.h"
#include "core/app/seams/DrawModeHolder.h"
#include "tests/support/characters/IdleCharacter.h"
#include "ui/hud/HudItemSet.h"
#include "ui/hud/OverlayManager.h"
#include "ui/hud/SubtitlePlayer.h"
#include "world/MissionTextDisplay.h"
#include "world/levels/LevelServiceSeams.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/WorldInstanceLists.h"
#include "game/session/RelocationSeams.h"
#include "world/GameWorld.h"
#include "world/seams/SimulationSeams.h"
#include "tests/game/session/SessionFixture.h"
#include "tests/support/world/ArmedTestPlayer.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "sound/music/MusicChannel.h"
#include "sound/music/MusicPlaylist.h"
#include "tests/vehicles/VehicleDataTestScope.h"
#include "ui/DefaultMenuHandler.h"
#include "ui/GuiQueryChannel.h"
#include "ui/MenuSoundLoader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>


// Drives a garage visit from entering to leaving and checks what it changes around it: flags, menu
// screens, editor slots, money, the player's place and the parent's state switch. Commands go in
// through Post and the event dispatcher, Tick runs the garage's updates, and answers come back
// through the query channel or the fixture's recording player and menus. A car has to be placed
// with DriveIn before Enter, which looks at the player. The later part swaps services for noting
// versions that write to one shared list, so the order of calls across a whole visit can be
// compared.
TEST_F(GarageStateTest, EnteringMarksTheGarageHidesTheWorldsEffectsAndShowsThePlayersCar)
{
    GarageCar& car = DriveIn(kCarModel);
    MusicChannel music;
    SetService<MusicChannel>(EService_MusicChannel, &music);
    m_garage.Enter();
    EXPECT_TRUE(GarageFlags::IsInGarage());
    EXPECT_FALSE(GarageFlags::IsWorldEffectsVisible());
    EXPECT_NE(GarageData::FindStoredVehicle(GarageState::kFirstVisitModel), 0) << "the first-visit car";
    EXPECT_EQ(m_menuHolder->m_loaded, "GUI\\VEGarageThen");
    EXPECT_TRUE(m_menuHolder->IsOpen(GarageState::kMenuId));
    EXPECT_EQ(GarageEditor::Get().GetVehicle(), &car);
    EXPECT_EQ(m_garage.GetSelection(), kCarModel);
    EXPECT_FALSE(m_loading.IsShown()) << "the loading screen only while entering";
    EXPECT_FALSE(m_actions.IsEnabled(46));
    EXPECT_FALSE(m_actions.IsEnabled(47));

    // Enter has already given the car to the editor; the turntable and the preview are checked
    // only after the first update.
    Tick();
    EXPECT_EQ(GarageEditor::Get().GetPreviewVehicle(), &car) << "the player's car stands on the turntable";
    EXPECT_EQ(m_garage.GetTurntable().GetVehicle(), &car);
    EXPECT_FALSE(Opened("Loading"));
    EXPECT_EQ(music.GetIndex(), GarageState::kMusicSlot) << "the garage's own music";

    m_garage.Exit();
    EXPECT_FALSE(GarageFlags::IsInGarage());
    EXPECT_TRUE(GarageFlags::IsWorldEffectsVisible());
    // Nothing was playing when the garage was entered, so putting the earlier music back means the
    // stopped state.
    EXPECT_EQ(music.GetIndex(), MusicChannel::kStopped) << "what played before: nothing";
    EXPECT_TRUE(m_actions.IsEnabled(46));
    EXPECT_TRUE(m_actions.IsEnabled(47));
    // The channel is a local object, so its slot has to be emptied before the test returns, or the
    // table would keep a pointer to a destroyed channel.
    SetService<MusicChannel>(EService_MusicChannel, nullptr);
}

TEST_F(GarageStateTest, OneConfirmationAtATimeAndASecondExitSaveOrTestRunIsIgnored)
{
    DriveIn(kCarModel);
    m_garage.Enter();
    Tick();
    ASSERT_EQ(GarageEditor::Get().GetSlot(), 2) << "the first-visit car holds slot 1";
    Post("ve_save");
    EXPECT_STREQ(m_garage.GetPendingAction(), "ve_save");
    // The title query tells which question is open: 0 for leaving, 1 for a test run and 2 for
    // saving, as the three checks in this test show.
    EXPECT_EQ(State("ve_stat_dialog_title_exit_testru"), 2);
    // The list ends with ve_save itself, so repeating the open question is ignored just like
    // asking a different one.
    for (const char* second : {"ve_exit", "ve_testrun", "ve_save"})
    {
        Post(second);
        EXPECT_STREQ(m_garage.GetPendingAction(), "ve_save") << second;
    }
    EXPECT_EQ(GarageEditor::Get().GetSlot(), 2) << "nothing bound over another slot meanwhile";
    Post("ve_no");
    EXPECT_STREQ(m_garage.GetPendingAction(), "");
    Post("ve_exit");
    EXPECT_EQ(State("ve_stat_dialog_title_exit_testru"), 0);
    // Dropping the dialog has to clear the pending exit as ve_no does, otherwise the test run
    // below would be ignored and the title would stay 0.
    Post("ve_dropback_dialog");
    Post("ve_testrun");
    EXPECT_EQ(State("ve_stat_dialog_title_exit_testru"), 1);
    // No question here was answered with ve_yes, so asking alone must not start the leaving.
    EXPECT_FALSE(m_garage.IsLeaving());
}

TEST_F(GarageStateTest, ExitConfirmedDrivesTheCarOutAtTheGaragesExitWithThePlayerAtTheWheel)
{
    GarageCar& car = DriveIn(kCarModel);
    m_garage.Enter();
    // Out of the car while in the garage: driving out seats the player again.
    m_player.m_vehicle = nullptr;
    Tick();
    Post("ve_exit");
    Post("ve_yes");
    EXPECT_TRUE(m_garage.IsLeaving());
    // The car comes from the editor, not from the player, who has had no vehicle since the line
    // before the tick.
    EXPECT_EQ(m_player.m_setAtRest, &car);
    EXPECT_EQ(m_player.m_vehicle, &car) << "the player sits in the car that leaves";
    // Garage 0 is the one the fixture stands the player beside, 2 units from its door.
    const Vector4 exit = GarageData::GetVehicleExitPosition(0);
    EXPECT_EQ(m_player.m_restPosition.x, exit.x);
    EXPECT_EQ(m_player.m_restPosition.z, exit.z);
    EXPECT_TRUE(GarageFlags::IsFreezeCountdown());
    EXPECT_FALSE(m_menuHolder->IsLoaded(GarageState::kMenuId)) << "the garage menu is unloaded";
    // Comparing the whole vector also proves that the switch was asked for exactly once.
    EXPECT_EQ(m_parent.m_switches, std::vector<int>{EService_SessionController});
    Post("ve_exit");
    EXPECT_STREQ(m_garage.GetPendingAction(), "") << "a garage that is left hears nothing";
    m_garage.Exit();
}

TEST_F(GarageStateTest, OnFootThePlayerLeavesAtTheOnFootExit)
{
    m_garage.Enter();
    Tick();
    EXPECT_EQ(State("ve_stat_save"), 2) << "nothing to save on foot";
    Post("ve_exit");
    Post("ve_yes");
    // PlaceByMatrix sets this flag and keeps the matrix's last row as the rest position, which the
    // next check reads.
    EXPECT_TRUE(m_player.m_placedOnFoot);
    EXPECT_EQ(m_player.m_restPosition.x, GarageData::GetOnFootExitPosition(0).x);
    m_garage.Exit();
}

TEST_F(GarageStateTest, QueriesFollowTheMoneyTheFeaturesAndTheGarage)
{
    DriveIn(kCarModel);
    m_profile.SetMoney(5000);
    m_garage.Enter();
    Tick();
    struct QueryCase
    {
        const char* m_query;
        // Feature bits taken out of kAllFeatures for this row; 0 leaves every feature on.
        uint32_t m_featuresOff;
        int32_t m_state;
    };
    // Rows that name the same query twice show the effect of one feature: ve_stat_vsel_start
    // answers 0 with everything on and 2 once kFeatureSelection is taken out.
    for (const QueryCase& row :
         {QueryCase{"ve_stat_exit", 0, 0}, QueryCase{"ve_stat_save", 0, 0}, QueryCase{"ve_stat_vsel_start", 0, 0},
          QueryCase{"ve_stat_vsel_start", GarageData::kFeatureSelection, 2}, QueryCase{"ve_stat_vsel_race", 0, 0},
          QueryCase{"ve_stat_vsel_sports", 0, 2}, QueryCase{"ve_stat_tel_northpoint", 0, 2},
          QueryCase{"ve_stat_tel_westshore", 0, 0},
          QueryCase{"ve_stat_tel_safehouse", GarageData::kFeatureSafehouseTeleport, 2},
          QueryCase{"ve_stat_tel_enter", GarageData::kFeatureTeleport, 2},
          QueryCase{"ve_stat_testrun", GarageData::kFeatureTestRun, 2}, QueryCase{"ve_stat_repair", 0, 2},
          QueryCase{"ve_stat_maskid", 0, 2}, QueryCase{"ve_stat_cat1", 0, 1}, QueryCase{"ve_stat_cat0", 0, 2},
          QueryCase{"ve_stat_custombody_enter", 0, 2}, QueryCase{"ve_stat_custombody2", 0, 2}})
    {
        // The mask is built afresh from kAllFeatures for each row, so a feature switched off in
        // one row is back on in the next.
        GarageData::SetFeatureMask(GarageData::kAllFeatures & ~row.m_featuresOff);
        EXPECT_EQ(State(row.m_query), row.m_state) << row.m_query << " without " << row.m_featuresOff;
    }
    // The last row's mask would otherwise still apply to the events posted below.
    GarageData::EnableAllFeatures();
    EXPECT_EQ(Number("ve_stat_val_credit"), 5000);
    Post("ve_custombody_enter");
    EXPECT_TRUE(Opened("Damaged")) << "no custom body of the model in the package";
    EXPECT_FALSE(Opened("Bodywor"));
    m_garage.Exit();
}

TEST_F(GarageStateTest, BrowsingARaceListSelectsItsStoredCarsInListOrder)
{
    DriveIn(kCarModel);
    m_garage.Enter();
    Tick();
    (void)GarageData::StoreVehicle(53);
    // The fixture gives models 47 and 53 the same category, 7. The test stores only 53 itself, so
    // 47 has to be in a slot already by now.
    Post("ve_vsel_race");
    EXPECT_TRUE(Opened("vCat"));
    EXPECT_EQ(m_garage.GetSelection(), 47u) << "the list's first stored model";
    // With two stored cars in the list the selection goes 47, 53 and then back to 47.
    Post("ve_vsel_next");
    EXPECT_EQ(m_garage.GetSelection(), 53u);
    Post("ve_vsel_next");
    EXPECT_EQ(m_garage.GetSelection(), 47u) << "the list wraps";
    Post("ve_vsel_restore");
    EXPECT_EQ(m_garage.GetSelection(), kCarModel) << "the selection before the page";
    // No update has run since the first page was opened, so the wait for the preview cannot have
    // ended and the selection stays at 11.
    Post("ve_vsel_race");
    EXPECT_EQ(m_garage.GetSelection(), kCarModel) << "another page is ignored while the preview waits";
    m_garage.Exit();
}

TEST_F(GarageStateTest, ATeleportChoiceLeavesAndAsksForTheChosenGarage)
{
    DriveIn(kCarModel);
    m_garage.Enter();
    Tick();
    // Unlike ve_exit, a teleport choice needs no ve_yes: the garage is leaving as soon as the
    // event is handled.
    Post("ve_tel_airfield");
    EXPECT_TRUE(m_garage.IsLeaving());
    EXPECT_EQ(GameFlowFlags::Get().m_teleportRequest, 2);
    EXPECT_EQ(m_parent.m_switches, std::vector<int>{EService_SessionController});
    m_garage.Exit();
}

TEST_F(GarageStateTest, ATeleportChoiceKeepsTheWeaponsPickedUpSinceTheLastSaveInTheProfile)
{
    GameWorld* const world = GameWorld::Get();
    ASSERT_NE(world, nullptr);
    // The armed player is a local object, so the world's own player is kept here and put back
    // before the test ends.
    PlayerObject* const before = world->GetPlayer(0);
    ArmedTestPlayer armed;
    // Pairs of weapon type and ammunition: type 3 with 24 rounds and type 5 with 8.
    armed.m_weapons.m_ammunition = {{3, 24}, {5, 8}};
    world->SetPlayer(&armed);
    DriveIn(kCarModel);
    m_garage.Enter();
    Tick();
    // No ve_save is posted in this test, so the weapons can reach the profile only through the
    // visit and its teleport.
    Post("ve_tel_westshore");
    m_garage.Exit();
    // The world may have had no player before, and then the slot is cleared instead of being set
    // to null.
    if (before != nullptr)
        world->SetPlayer(before);
    else
        world->ClearPlayer();

    for (const auto& [type, ammunition] : armed.m_weapons.m_ammunition)
    {
        EXPECT_TRUE(m_profile.IsWeaponUnlocked(type)) << "weapon " << type;
        EXPECT_EQ(m_profile.GetWeaponAmmo(type), ammunition) << "weapon " << type;
    }
    // Type 4 lies between the two carried types and was not carried, so it has to stay locked.
    EXPECT_FALSE(m_profile.IsWeaponUnlocked(4));
}

TEST_F(GarageStateTest, SpringsBoughtThroughTheMenuCostTheThenPriceAndAreFitted)
{
    DriveIn(kCarModel);
    m_profile.SetMoney(5000);
    m_garage.Enter();
    Tick();
    Post("ve_pp_sus_springs");
    EXPECT_TRUE(Opened("BuyConf"));
    // The price shown is the one charged: 5000 less 200 leaves the 4800 checked below, both in the
    // profile and in the menu's credit.
    EXPECT_EQ(Number("ve_stat_buy_price"), 200);
    Post("ve_buy_yes");
    EXPECT_EQ(m_profile.GetMoney(), 4800);
    EXPECT_TRUE(GarageEditor::Get().GetSetup().HasPart(GarageEditor::kGroupPerformance, GarageEditor::kSprings));
    EXPECT_EQ(Number("ve_stat_val_credit"), 4800);
    m_garage.Exit();
}

TEST_F(GarageStateTest, ACarWhoseModelIsStoredAsksToOverwriteItsSlot)
{
    (void)GarageData::StoreVehicle(GarageState::kFirstVisitModel);
    (void)GarageData::StoreVehicle(kCarModel);
    // The slot is looked up before Enter, so the test does not depend on which slot StoreVehicle
    // picked.
    const int stored = GarageData::FindStoredVehicle(kCarModel);
    GarageCar& car = DriveIn(kCarModel);
    m_garage.Enter();
    EXPECT_EQ(GarageEditor::Get().GetSlot(), 0) << "the car waits in the garage's own place";
    Tick();
    EXPECT_TRUE(Opened("Overwrite"));
    EXPECT_STREQ(m_garage.GetPendingAction(), "ve_overwrite");
    Post("ve_exit");
    EXPECT_STREQ(m_garage.GetPendingAction(), "ve_overwrite") << "no second confirmation";
    Post("ve_yes");
    // Agreeing moves the binding from slot 0 to the stored slot while the editor keeps the same
    // car object, and slot 0 is left empty for the next car.
    EXPECT_EQ(GarageEditor::Get().GetSlot(), stored);
    EXPECT_EQ(GarageEditor::Get().GetVehicle(), &car);
    EXPECT_EQ(GarageData::GetSlots().GetModelWord(0), GarageSlots::kEmptyWord);
    // The model is still stored after the overwrite, so a further update shows that this alone
    // does not bring the question back.
    Tick();
    EXPECT_STREQ(m_garage.GetPendingAction(), "") << "asked once";
    m_garage.Exit();
}

TEST_F(GarageStateTest, AModelThatDoesNotStreamInKeepsLoadingUpAndTheMenuInputOff)
{
    DriveIn(kCarModel);
    m_garage.Enter();
    Tick();
    Post("ve_vsel_race");
    ASSERT_EQ(m_garage.GetSelection(), 47u);
    // The delay becomes a number of updates at 120 to the unit. The cast cuts off any fraction and
    // the 2 extra updates carry the garage past the limit; a delay of 0.5, for example, would give
    // 62.
    Tick(int(GarageState::kPreviewDelay * 120.0f) + 2);
    EXPECT_EQ(GarageEditor::Get().GetPreviewVehicle(), nullptr) << "the coupe left the turntable";
    EXPECT_TRUE(Opened("Loading"));
    EXPECT_FALSE(m_menuHolder->TestFlags(GarageState::kMenuInputFlag));
    // Waiting another 240 updates shows that the loading state does not time out and hand the
    // input back without a preview.
    Tick(240);
    EXPECT_EQ(GarageEditor::Get().GetPreviewVehicle(), nullptr);
    EXPECT_FALSE(m_menuHolder->TestFlags(GarageState::kMenuInputFlag));
    m_garage.Exit();
}

TEST_F(GarageStateTest, TheTutorialSpeaksItsFirstLineAfterItsDelayAndShowsTimedWidgetsInTheirWindow)
{
    DriveIn(kCarModel);
    MusicChannel music;
    SetService<MusicChannel>(EService_MusicChannel, &music);
    // The flag has to be set before Enter, because entering already behaves differently in the
    // tutorial.
    GarageFlags::SetTutorial(true);
    m_garage.Enter();
    Tick();
    EXPECT_EQ(music.GetIndex(), MusicChannel::kStopped) << "no garage music in the tutorial";
    Post("ve_tut_begin_timer");
    // The input flag is set by hand so that finding it cleared after the delay can be put down to
    // the spoken line.
    m_menuHolder->SetFlags(GarageState::kMenuInputFlag);
    Tick(GarageState::kTutorialStartTicks);
    EXPECT_EQ(music.GetIndex(), GarageState::kMusicSlot) << "the first line is spoken";
    EXPECT_FALSE(m_menuHolder->TestFlags(GarageState::kMenuInputFlag)) << "no input while it speaks";

    EXPECT_EQ(Number("ve_stat_tut_fake_damage"), GarageState::kFakeDamage);
    Tick(90); // the clock at one second
    struct TimerCase
    {
        const char* m_query;
        int32_t m_state;
    };
    // State 0 means shown and 1 hidden. At one second the window starting at 0.5 is open, the one
    // starting at 1.5 has not begun and "0 0.5" is over. Times that are negative, not finite or
    // left out hide the widget, even for "-5 100". The rows must keep their order: the first
    // button is shown once, so the same query answers 0 and then 1.
    for (const TimerCase& row :
         {TimerCase{"ve_stat_tut_timer_0.5 1", 0}, TimerCase{"ve_stat_tut_timer_1.5 1", 1},
          TimerCase{"ve_stat_tut_timer_0 0.5", 1}, TimerCase{"ve_stat_tut_timer_nan 1", 1},
          TimerCase{"ve_stat_tut_timer_0 inf", 1}, TimerCase{"ve_stat_tut_timer_-5 100", 1},
          TimerCase{"ve_stat_tut_timer_0", 1}, TimerCase{"ve_stat_tut_first_button_2", 1},
          TimerCase{"ve_stat_tut_first_button_0.5", 0}, TimerCase{"ve_stat_tut_first_button_0.5", 1}})
        EXPECT_EQ(State(row.m_query), row.m_state) << row.m_query;
    // The count runs from the moment the first button was shown by the query above, not from the
    // end of the spoken line.
    Tick(GarageState::kInputTicks);
    EXPECT_TRUE(m_menuHolder->TestFlags(GarageState::kMenuInputFlag)) << "the first button shown takes input";

    // Lines outside 1-13, and numbers that are no numbers, are not spoken.
    music.Stop();
    // The numbers cover both edges of the range, 0 and 14, one too large for 32 bits, a negative
    // one, none at all and one with a letter after it.
    for (const char* line : {"ve_tut_speech14", "ve_tut_speech0", "ve_tut_speech99999999999", "ve_tut_speech-1",
                             "ve_tut_speech", "ve_tut_speech3x"})
    {
        Post(line);
        EXPECT_EQ(music.GetIndex(), MusicChannel::kStopped) << line;
    }
    // The highest valid line does play, so the silence above came from the refused numbers and not
    // from a dead channel.
    Post("ve_tut_speech13");
    EXPECT_EQ(music.GetIndex(), GarageState::kMusicSlot);
    m_garage.Exit();
    // The tutorial flag is global and outlives the garage object, so it is cleared for whatever
    // runs next.
    GarageFlags::SetTutorial(false);
    SetService<MusicChannel>(EService_MusicChannel, nullptr);
}

TEST_F(GarageStateTest, AGarageMenuThatCannotBeLoadedLetsThePlayerDriveOutAtOnce)
{
    GarageCar& car = DriveIn(kCarModel);
    // Enter loads the menu itself, so the refusal has to be in place before it is called.
    m_menuHolder->m_refuse = true;
    m_garage.Enter();
    EXPECT_TRUE(m_garage.IsLeaving());
    EXPECT_EQ(m_player.m_setAtRest, &car) << "out at the garage's exit";
    EXPECT_EQ(m_parent.m_switches, std::vector<int>{EService_SessionController});
    // Leaving only asks the parent for the switch; Exit must still follow, and the in-garage flag
    // is checked after it.
    m_garage.Exit();
    EXPECT_FALSE(GarageFlags::IsInGarage());
}

namespace
{
/// The calls the visit makes on the services around it, in order, as "<phase> <call>".
std::vector<std::string>& VisitCalls()
{
    // The list is shared by all the noting services, which hold no reference to the test. It
    // outlives a single test, so the fixture's constructor clears it.
    static std::vector<std::string> s_calls;
    return s_calls;
}

// Returned by reference so that the test can name the phase before each step; it keeps its last
// value until the next assignment.
std::string& VisitPhase()
{
    static std::string s_phase;
    return s_phase;
}

// With the phase "tick" and the call "lights" the entry becomes "tick lights", the form used in
// the expected lists.
void NoteVisitCall(const char* call)
{
    VisitCalls().push_back(VisitPhase() + " " + call);
}

class NotedSubtitles final : public SubtitlePlayer
{
public:
    void Stop() override
    {
        NoteVisitCall("subtitles stop");
        SubtitlePlayer::Stop();
    }
};

class NotedLights final : public LightGatherer
{
public:
    // Only the call is noted; the base class's work is not run.
    void Update() override { NoteVisitCall("lights"); }
};

class NotedSounds final : public SoundManager
{
public:
    void Update(int inPlay) override
    {
        NoteVisitCall(inPlay != 0 ? "sounds in play" : "sounds stopped");
        SoundManager::Update(inPlay);
    }
};

class NotedSky final : public SkyRenderer
{
public:
    void Refresh() override { NoteVisitCall("sky refresh"); }
};

class NotedLists final : public WorldInstanceLists
{
public:
    void ClearKind(uint32_t list) override
    {
        // The kind is noted as its plain number, and the base call still empties the list, which
        // the test's counts rely on.
        NoteVisitCall(("lists clear " + std::to_string(list)).c_str());
        WorldInstanceLists::ClearKind(list);
    }
};

class NotedHudItems final : public HudItemSet
{
public:
    void ResetSpeedTape() override
    {
        NoteVisitCall("speed tape reset");
        HudItemSet::ResetSpeedTape();
    }
};

/// The overlays with their HUD item set, as between a level's start and stop.
class NotedOverlays final : public OverlayManager
{
public:
    // Hands out the noting item set, so a speed tape reset made through the overlay manager ends
    // up in the list.
    HudItemSet* GetHudItemSet() override { return &m_items; }
    NotedHudItems m_items;
};

/// The player's character, which the garage hides by its draw mode.
class DrawnCharacter final : public IdleCharacter, public DrawModeHolder
{
public:
    int32_t GetDrawMode() const override { return m_mode; }
    void SetDrawMode(int32_t mode) override
    {
        // Only a change is noted. The garage may set the same mode on every update and still leave
        // a single entry, which is why two ticks give one "tick draw mode 2".
        if (mode != m_mode)
            NoteVisitCall(("draw mode " + std::to_string(mode)).c_str());
        m_mode = mode;
    }
    int32_t m_mode = 1;
};

class CharacterPlayer final : public PlayerObject
{
public:
    CharacterInterface* GetCharacter() override { return &m_character; }
    DrawnCharacter m_character;
};

struct VisitCase
{
    const char* m_name;
    bool m_tutorial;
    std::vector<std::string> m_calls;
    // The master group's volume expected after Enter, which starts from 0.25 in both cases.
    float m_masterVolume;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes, so it must stay in the same namespace as VisitCase.
void PrintTo(const VisitCase& c, std::ostream* out)
{
    *out << c.m_name;
}

// Both cases expect the same calls and differ only in volume: an ordinary visit keeps 0.25, the
// tutorial raises it to 1. Lights and sounds appear twice because the test runs two updates.
const VisitCase kVisitCases[] = {
    {"AGarage",
     false,
     {"enter subtitles stop", "enter lists clear 6", "enter lists clear 4", "enter lists clear 5",
      "enter lists clear 3", "enter lists clear 0", "tick draw mode 2", "tick lights", "tick sounds in play",
      "tick lights", "tick sounds in play", "leave draw mode 1", "exit speed tape reset", "exit sky refresh"},
     0.25f},
    {"TheTutorial",
     true,
     {"enter subtitles stop", "enter lists clear 6", "enter lists clear 4", "enter lists clear 5",
      "enter lists clear 3", "enter lists clear 0", "tick draw mode 2", "tick lights", "tick sounds in play",
      "tick lights", "tick sounds in play", "leave draw mode 1", "exit speed tape reset", "exit sky refresh"},
     1.0f},
};

class GarageVisitCallsTest : public GarageStateTest, public testing::WithParamInterface<VisitCase>
{
protected:
    GarageVisitCallsTest()
    {
        VisitCalls().clear();
        // Slots hold untyped pointers that are read back as the service's base type, so each
        // object is cast to that base before its type is lost.
        Borrow(EService_SubtitlePlayer, static_cast<SubtitlePlayer*>(&m_subtitles));
        Borrow(EWorldService_LightGatherer, static_cast<LightGatherer*>(&m_lights));
        Borrow(EService_SoundManager, static_cast<SoundManager*>(&m_sounds));
        Borrow(EService_SkyRenderer, static_cast<SkyRenderer*>(&m_sky));
        Borrow(EWorldService_MissionTextDisplay, &m_texts);
        Borrow(EWorldService_WorldInstanceLists, static_cast<WorldInstanceLists*>(&m_lists));
        Borrow(EService_OverlayManager, static_cast<OverlayManager*>(&m_overlays));
        m_world = GameWorld::Get();
        m_before = m_world != nullptr ? m_world->GetPlayer(0) : nullptr;
        if (m_world != nullptr)
            m_world->SetPlayer(&m_player);
    }
    // Runs before the members and the base fixture are destroyed, so the slots and the world let
    // go of the noting objects while these still exist, and the base destructor finds the original
    // services.
    ~GarageVisitCallsTest() override
    {
        if (m_world != nullptr && m_before != nullptr)
            m_world->SetPlayer(m_before);
        else if (m_world != nullptr)
            m_world->ClearPlayer();
        // Slots are restored in the order they were borrowed, so a slot may be borrowed only once;
        // a second entry would put the first replacement back last.
        for (const auto& [slot, service] : m_borrowed)
            ServiceTable[slot] = service;
        GarageFlags::SetTutorial(false);
    }
    /// The slot holds the test's service until the end of the test.
    void Borrow(int slot, void* service)
    {
        m_borrowed.emplace_back(slot, ServiceTable[slot]);
        ServiceTable[slot] = service;
    }

    NotedSubtitles m_subtitles;
    NotedLights m_lights;
    NotedSounds m_sounds;
    NotedSky m_sky;
    MissionTextDisplay m_texts;
    NotedLists m_lists;
    NotedOverlays m_overlays;
    // Hides the base fixture's m_player. DriveIn still seats the base's GaragePlayer, while the
    // world gets this one for its character's draw mode.
    CharacterPlayer m_player;
    std::vector<std::pair<int, void*>> m_borrowed;
    GameWorld* m_world = nullptr;
    PlayerObject* m_before = nullptr;
};
} // namespace

TEST_P(GarageVisitCallsTest, EnterUpdateAndExitCallTheServicesAroundTheVisitInOrder)
{
    const VisitCase& visit = GetParam();
    ASSERT_NE(m_world, nullptr);
    GarageFlags::SetTutorial(visit.m_tutorial);
    // A value other than 1 is needed here, or the tutorial's raised volume could not be told from
    // one left alone.
    m_soundSystem.SetGroupVolume(GarageVisitServices::kMasterSoundGroup, 0.25f);
    // One text, one debris entry and one flash are placed first, so that the counts after Enter
    // show what was cleared and what was kept.
    m_texts.Add(TextRef{7, 1, nullptr}, 5.0f, true);
    ASSERT_TRUE(m_lists.AddDebris({}));
    ASSERT_TRUE(m_lists.AddFlash({}));
    DriveIn(kCarModel);

    VisitPhase() = "enter";
    m_garage.Enter();
    EXPECT_EQ(m_texts.GetCount(), 0);
    EXPECT_EQ(m_lists.GetCount(WorldInstanceLists::EList_Flashes), 0u);
    EXPECT_EQ(m_lists.GetCount(WorldInstanceLists::EList_Debris), 1u) << "list 1 is not the garage's to clear";
    EXPECT_FLOAT_EQ(m_soundSystem.GetGroupVolume(GarageVisitServices::kMasterSoundGroup), visit.m_masterVolume);
    VisitPhase() = "tick";
    Tick(2);
    VisitPhase() = "leave";
    // Leaving is called directly, without the menu's question, so that its calls get a phase of
    // their own.
    m_garage.Leave();
    VisitPhase() = "exit";
    m_garage.Exit();

    // The whole list is compared, so an extra call or a changed order fails as well.
    EXPECT_EQ(VisitCalls(), visit.m_calls);
    EXPECT_EQ(m_player.m_character.m_mode, 1);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them to be
// unique, which limits what m_name may hold.
INSTANTIATE_TEST_SUITE_P(Visits, GarageVisitCallsTest, testing::ValuesIn(kVisitCases),
                         [](const auto& entry) { return std::string(entry.param.m_name); });
