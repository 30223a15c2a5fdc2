// The developer menu's commands: the vehicle choice wraps through "Default", the character model
// stays within 0 and 205, and entering the game starts the selected level with the chosen car.
#include "core/files/MemoryConfigFiles.h"
#include "game/flow/DevMenuState.h"
#include "world/seams/LoadingScreen.h"
#include "sound/SoundSystem.h"
#include "tests/game/GameFlowFixture.h"
#include "world/levels/VehicleNameTable.h"
#include "world/levels/VehicleSelector.h"

#include "game/flow/FlowRenderParameters.h"
#include "render/core/RenderParameters.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Takes the place of the game flow above the menu. It adds nothing to CompositeGameState, so the
// menu's requests to switch wait here until a test calls ApplyPendingSwitch.
class DevMenuParent final : public CompositeGameState
{
};

// Enters the real developer menu as the first child of m_parent, over two test levels and three
// vehicle names held in memory. The tests then drive it by posted events and read the result from
// the static selector and level list.
class DevMenuStateTest : public GameFlowFixture
{
protected:
    void SetUp() override
    {
        GameFlowFixture::SetUp();
        ASSERT_TRUE(LoadTestLevels(2, -1));
        // The in-memory files have to be in place before ReadAllocated looks for the vehicle file.
        // The former slots are kept so that TearDown can put them back.
        m_previousFiles = InstallConfigFileSlots(&m_files);
        // Three records give the indices 0 to 2, with "Default" outside them as kNoModel.
        m_files.Add(VehicleNameTable::kVehicleFilePath, "\"Alpha\" \"Beta\" \"Gamma\"\n");
        VehicleNameTable::Allocate();
        ASSERT_TRUE(VehicleNameTable::ReadAllocated());
        // The vehicle choice and the model override are static and outlast a test, so they are
        // cleared here and again in TearDown.
        VehicleSelector::Reset();
        LevelList::SetPlayerModelOverride(0);
        // AddChild is given only a service number, so both children need their factories
        // registered first.
        RegisterService(&CreateOnHeap<DevMenuState, GameState>, EService_DevMenuState);
        RegisterLoggedState<EService_FontReloadState>();
        m_parent.AddChild(EService_DevMenuState);
        m_parent.AddChild(EService_FontReloadState);
        m_parent.Enter(); // the first child, the developer menu, is entered
        ASSERT_EQ(m_parent.GetCurrentStateId(), EService_DevMenuState);
    }
    void TearDown() override
    {
        // The menu is left before its children are removed, and the name table goes after the menu
        // that uses it. The file slots are restored while m_files still exists.
        m_parent.Exit();
        m_parent.RemoveChild(EService_FontReloadState);
        m_parent.RemoveChild(EService_DevMenuState);
        VehicleNameTable::Free();
        VehicleSelector::Reset();
        LevelList::SetPlayerModelOverride(0);
        InstallConfigFileSlots(m_previousFiles);
        GameFlowFixture::TearDown();
    }
    void Post(const char* event) { m_events.Post(event); }

    MemoryConfigFiles m_files;
    ConfigFileSlots* m_previousFiles = nullptr;
    DevMenuParent m_parent;
};
} // namespace

// The choices form a ring of Default, Alpha (0), Beta (1), Gamma (2) and back to Default.
TEST_F(DevMenuStateTest, TheVehicleChoiceWrapsThroughDefaultBothWays)
{
    EXPECT_STREQ(VehicleSelector::GetName(), "Default");
    Post("dev_prev_vehicle");
    EXPECT_STREQ(VehicleSelector::GetName(), "Gamma") << "back from Default is the last record";
    EXPECT_EQ(VehicleSelector::GetSelectedModel(), 2);
    Post("dev_next_vehicle");
    EXPECT_STREQ(VehicleSelector::GetName(), "Default") << "on from the last record is Default";
    EXPECT_EQ(VehicleSelector::GetSelectedModel(), VehicleSelector::kNoModel);
    Post("dev_next_vehicle");
    EXPECT_STREQ(VehicleSelector::GetName(), "Alpha");
    EXPECT_EQ(VehicleSelector::GetSelectedModel(), 0);

    // The selection is still 0 here, but with the table freed there is no record to name, so both
    // lookups give "error". TearDown calls Free once more, so Free has to bear a second call.
    VehicleNameTable::Free();
    EXPECT_STREQ(VehicleSelector::GetName(), "error");
    EXPECT_STREQ(VehicleSelector::GetNameAt(0), "error");
}

TEST_F(DevMenuStateTest, TheCharacterModelStaysBetweenZeroAndTheLastModel)
{
    // SetUp left the override at 0. Unlike the vehicle choice, this one stops at its ends instead
    // of wrapping.
    Post("dev_prev_char");
    EXPECT_EQ(LevelList::GetPlayerModelOverride(), 0) << "nothing below the era's default";
    Post("dev_next_char");
    EXPECT_EQ(LevelList::GetPlayerModelOverride(), 1);
    LevelList::SetPlayerModelOverride(DevMenuState::kLastCharacterModel);
    Post("dev_next_char");
    EXPECT_EQ(LevelList::GetPlayerModelOverride(), DevMenuState::kLastCharacterModel);
    // One step down gives the last model less one, which shows that the refused step above it was
    // not remembered.
    Post("dev_prev_char");
    EXPECT_EQ(LevelList::GetPlayerModelOverride(), DevMenuState::kLastCharacterModel - 1);
}

TEST_F(DevMenuStateTest, EnterGameStartsTheSelectedLevelThroughTheFontReloadWithTheChosenCar)
{
    // From level 0 of two, one step selects level 1. Two vehicle steps from Default pass Alpha (0)
    // and stop at Beta (1).
    LevelData::Get().SelectLevel(0);
    Post("dev_next_level");
    Post("dev_next_vehicle");
    Post("dev_next_vehicle");
    // A definite level is set first, so the kProfileLevel found afterwards has to come from the
    // command.
    SetLevelSwitchTarget(0);
    Post("dev_enter_game");
    ASSERT_TRUE(m_parent.ApplyPendingSwitch());
    EXPECT_EQ(m_parent.GetCurrentStateId(), EService_FontReloadState);
    EXPECT_EQ(LevelList::GetCurrentIndex(), 1);
    EXPECT_EQ(GetLevelSwitchTarget(), kProfileLevel) << "the font reload starts the profile's level";
    EXPECT_EQ(VehicleSelector::GetSelectedModel(), 1) << "the choice outlives the menu";
}

TEST_F(DevMenuStateTest, EnteringShowsTheLoadingPictureAndTheFilmGroupAtFullVolume)
{
    // SetUp has already entered the menu. It is left here so that the second Enter runs with the
    // sound system and the loading screen registered.
    m_parent.Exit();
    SoundSystem sound;                                          // device-less
    sound.SetGroupVolume(DevMenuState::kFilmSoundGroup, 0.25f); // a film faded it
    LoadingScreen loading;
    SetService<SoundSystem>(EService_SoundSystem, &sound);
    SetService<LoadingScreen>(EService_LoadingScreenState, &loading);
    m_parent.Enter();
    EXPECT_FLOAT_EQ(sound.GetGroupVolume(DevMenuState::kFilmSoundGroup), 1.0f);
    EXPECT_TRUE(loading.IsShown()) << "until the menu has loaded and opens";
    // The menu is left while both local services still exist, and their pointers are withdrawn
    // before the objects go out of scope.
    m_parent.Exit();
    SetService<LoadingScreen>(EService_LoadingScreenState, nullptr);
    SetService<SoundSystem>(EService_SoundSystem, nullptr);
    m_parent.Enter(); // as the fixture leaves it
}

TEST_F(DevMenuStateTest, QuitGoesBackToTheMainMenu)
{
    RegisterLoggedState<EService_MainFrontendState>();
    m_parent.AddChild(EService_MainFrontendState);
    // The front end is visited before the menu, so it is the state the parent came from when the
    // menu quits.
    m_parent.SwitchTo(EService_MainFrontendState);
    ASSERT_TRUE(m_parent.ApplyPendingSwitch());
    m_parent.SwitchTo(EService_DevMenuState);
    ASSERT_TRUE(m_parent.ApplyPendingSwitch());
    Post("dev_quit");
    ASSERT_TRUE(m_parent.ApplyPendingSwitch());
    EXPECT_EQ(m_parent.GetCurrentStateId(), EService_MainFrontendState);
    // TearDown removes only the two children that SetUp added, so this third one is removed here.
    m_parent.RemoveChild(EService_MainFrontendState);
}

TEST_F(DevMenuStateTest, LeavingSaysNoMovieAndNoVideoPlays)
{
    // Both parameters say that something is playing while the menu is current, so the values read
    // at the end must have been written on the way out.
    SetMoviePlayingParameter(1);
    SetVideoPlaybackParameter(kVideoStatePlaying);
    Post("dev_quit");
    RegisterLoggedState<EService_MainFrontendState>();
    m_parent.AddChild(EService_MainFrontendState);
    m_parent.SwitchTo(EService_MainFrontendState);
    ASSERT_TRUE(m_parent.ApplyPendingSwitch());

    EXPECT_EQ(GetRenderParameterBlock().GetInteger(ERenderParameter_MoviePlaying), 0);
    EXPECT_EQ(GetRenderParameterBlock().GetInteger(ERenderParameter_VideoPlaybackState), kVideoStateEnded);
    m_parent.RemoveChild(EService_MainFrontendState);
}
