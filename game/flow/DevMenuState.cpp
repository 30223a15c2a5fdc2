/*
 * Runs a menu on which a developer picks a level, start point, vehicle and character model, then
 * starts the game with them. Enter requests the menu and its music and subscribes to events;
 * Update waits for the menu to load, opens it and steps it from then on. The menu talks back
 * through OnEvent, whose "dev_" names either change the selection, kept in LevelList and
 * VehicleSelector, or answer a value for display. EnterGame hands the selected level on through
 * the profile, and Exit releases the menu, the music and the subscription.
 */
#include "game/flow/DevMenuState.h"

#include "core/app/views/RendererService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/EventDispatcher.h"
#include "core/time/PerfTimer.h"
#include "game/flow/FlowRenderParameters.h"
#include "game/flow/FlowServices.h"
#include "game/flow/FlowTargets.h"
#include "game/flow/LowBatteryNotice.h"
#include "game/profile/PlayerProfile.h"
#include "game/session/QueryAnswers.h"
#include "world/seams/LoadingScreen.h"
#include "sound/SoundSystem.h"
#include "ui/GuiQueryChannel.h"
#include "ui/MenuManager.h"
#include "world/levels/LevelData.h"
#include "world/levels/LevelList.h"
#include "world/levels/VehicleNameTable.h"
#include "world/levels/VehicleSelector.h"
#include "world/resident/SoundEmitterResource.h"

#include <cstdlib>
#include <cstring>

namespace
{
MenuManager* Menus()
{
    return GetService<MenuManager>(EService_MenuManager);
}

// Replies to a text query through the query channel; without a channel the answer is dropped.
void AnswerNarrow(const char* text)
{
    if (GuiQueryChannel* channel = QueryAnswers::Channel())
        channel->SetNarrowText(text);
}
} // namespace

void DevMenuState::Enter()
{
    VehicleNameTable::Allocate();
    // Reads the list (and the vehicle names) when nothing holds it: the run keeps it read.
    LevelList::Load();
    // Exit turns the time spent since this reading into the random seed.
    m_enteredAt = PerfTimer::GetCounter();
    // The loading picture stays until the menu has loaded and opens.
    if (LoadingScreen* loading = GetService<LoadingScreen>(EService_LoadingScreenState))
        loading->Show(false);
    // Whatever a level left of a slowed-down world or a faded film is undone for the menu's music.
    if (SoundSystem* sound = GetService<SoundSystem>(EService_SoundSystem))
    {
        sound->SetFrequencyScale(1.0f);
        sound->SetGroupVolume(kFilmSoundGroup, 1.0f);
    }
    // The load's result is ignored because Update polls until the menu is there.
    if (MenuManager* menus = Menus())
        (void)menus->LoadMenu(kMenuName, kMenuId, false);
    m_menuOpen = false;
    if (SoundEmitterResource* music = StoreCreatedService<SoundEmitterResource>(EService_SoundEmitterResource))
        (void)music->Load(kMusicFile);
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
        m_listening = events->Subscribe(this);
    CompositeGameState::Enter();
}

void DevMenuState::Update()
{
    CheckLowBattery();
    if (MenuManager* menus = Menus())
    {
        // With no child screens the menu is opened and stepped here, once it has loaded.
        if (!m_menuOpen && menus->ProcessPending() && menus->IsLoaded(kMenuId))
        {
            // The picture goes only once the menu is open, so a slow load stays covered.
            menus->OpenMenu(kMenuId);
            m_menuOpen = true;
            if (LoadingScreen* loading = GetService<LoadingScreen>(EService_LoadingScreenState))
                loading->Hide();
        }
        // Not an else branch: a menu opened just above gets its first step in the same tick.
        if (m_menuOpen)
            menus->Update(kMenuId);
    }
    CompositeGameState::Update();
}

void DevMenuState::Exit()
{
    CompositeGameState::Exit();
    // No movie plays behind the game that follows, and the video state is back to its rest.
    SetMoviePlayingParameter(0);
    SetVideoPlaybackParameter(kVideoStateEnded);
    DestroyService<SoundEmitterResource>(EService_SoundEmitterResource);
    if (MenuManager* menus = Menus())
    {
        menus->UnloadMenu(kMenuId);
        // The start-up load may have brought in the front end (0) and the options (3); either can
        // be absent, hence the check.
        for (int id : {0, 3})
            if (menus->IsLoaded(id))
                menus->UnloadMenu(id);
    }
    m_menuOpen = false;
    if (m_listening)
    {
        if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
            events->Unsubscribe(this);
        m_listening = false;
    }
    const float seconds = PerfTimer::TicksToSeconds(PerfTimer::GetCounter() - m_enteredAt);
    // Only whole seconds count: 7.8 seconds in the menu give 7 * 12345 = 86415, and a stay of
    // under one second gives seed 0.
    std::srand(unsigned(int64_t(seconds) * 12345));
    // This mode is held until the job queue is idle, so the unloading requested above is worked
    // off before normal rendering returns.
    RequestRenderMode(ERenderMode_ImmediateUnload);
    (void)RunJobsUntilIdle("the developer menu's unloading");
    RequestRenderMode(ERenderMode_Normal);
}

void DevMenuState::EnterGame()
{
    // A start position left over from a garage would otherwise compete with the start point chosen
    // here.
    if (LevelList* levels = GetService<LevelList>(EService_LevelList))
        levels->ClearStartPositionOverride();
    if (PlayerProfile* profile = GetService<PlayerProfile>(EService_PlayerProfile))
    {
        // The level index is written after the reset, so the reset cannot overwrite the choice.
        profile->ResetProgress();
        profile->SetLevelIndex(LevelList::GetCurrentIndex());
    }
    // With this target FontReloadState reads the level from the profile; an older switch target
    // would win over the selection.
    SetLevelSwitchTarget(kProfileLevel);
    if (CompositeGameState* flow = GetParent())
        flow->SwitchTo(EService_FontReloadState);
}

void DevMenuState::OnEvent(const char* name, const char* argument)
{
    (void)argument;
    if (std::strcmp(name, "low_battery_ok") == 0)
    {
        DismissLowBattery();
        return;
    }
    if (std::strncmp(name, "dev_", 4) != 0)
        return;
    // Commands are compared without their prefix: "dev_next_level" is matched as "next_level".
    const char* const command = name + 4;
    auto is = [command](const char* text) { return std::strcmp(command, text) == 0; };
    const int32_t character = LevelList::GetPlayerModelOverride();
    if (is("quit"))
    {
        if (CompositeGameState* flow = GetParent())
            flow->RequestPrevious();
    }
    else if (is("txt_level_name"))
        AnswerNarrow(LevelData::Get().GetLevelId());
    else if (is("prev_level"))
        LevelList::SelectPrevious();
    else if (is("next_level"))
        LevelList::SelectNext();
    else if (is("val_level_number"))
        QueryAnswers::Int(LevelList::GetCurrentIndex());
    else if (is("val_total_level"))
        QueryAnswers::Int(LevelList::GetLevelCount());
    else if (is("prev_startpoint"))
        LevelList::PreviousStartPoint();
    else if (is("next_startpoint"))
        LevelList::NextStartPoint();
    else if (is("txt_startpoint"))
        AnswerNarrow(LevelList::GetStartPointName());
    else if (is("prev_vehicle"))
        VehicleSelector::Previous();
    else if (is("next_vehicle"))
        VehicleSelector::Next();
    else if (is("txt_vehicle"))
        AnswerNarrow(VehicleSelector::GetName());
    else if (is("prev_char"))
    {
        if (character > 0)
            LevelList::SetPlayerModelOverride(character - 1);
    }
    else if (is("next_char"))
    {
        // The model stops at both ends instead of wrapping: 204 goes to 205 and 205 stays, just as
        // "prev_char" leaves 0 alone.
        if (character < kLastCharacterModel)
            LevelList::SetPlayerModelOverride(character + 1);
    }
    else if (is("val_char"))
        QueryAnswers::Int(character);
    else if (is("enter_game"))
        EnterGame();
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<DevMenuState, GameState>, EService_DevMenuState); }};
