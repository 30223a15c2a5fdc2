#include "game/flow/BootStates.h"

#include "core/app/DevReport.h"
#include "core/app/GameFlowFlags.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "core/text/TextRenderer.h"
#include "core/time/EventDispatcher.h"
#include "core/time/JobQueue.h"
#include "game/flow/FlowServices.h"
#include "game/flow/FlowTargets.h"
#include "game/flow/MenuSounds.h"
#include "game/profile/PlayerProfile.h"
#include "game/standins/FrontEndServices.h"
#include "game/standins/InGameServices.h"
#include "sound/SoundBank.h"
#include "ui/MenuBackgroundMovie.h"
#include "ui/MenuSoundLoader.h"
#include "vehicles/VehicleTuning.h"
#include "world/levels/LevelList.h"
#include "world/resident/ControlsTextSlot.h"
#include "world/resident/ResidentArchiveLoader.h"
#include "world/resident/SoundEmitterResource.h"
#include "world/resident/TextTableSlots.h"

#include <cstdio>
#include <cstring>

namespace
{
constexpr int kGenericTextSlot = 0;
constexpr const char* kGenericTextTable = "LANG:TEXT\\GENERIC.TXT";
constexpr int kControlsTextSlot = ControlsTextSlot::kSlot;
constexpr const char* kControlsTextTable = "LANG:TEXT\\CONTROLSANDACTIONS.TXT";
constexpr const char* kSoundBankFile = "AUDIO:SOUNDS\\SOUND.GSD";
constexpr const char* kFrontEndMenu = "GUI\\FRONTEND";
constexpr const char* kOptionsMenu = "GUI\\Options";
constexpr const char* kMenuSoundFile = "SOUNDS\\MENU.DAT";
constexpr int kFrontEndMenuId = 0;
constexpr int kOptionsMenuId = 3;
/// The level the boot starts while it has no title menus to choose one.
constexpr int kBootLevel = 0;
/// The boot's steps: a tick of delay, the start-up load, then on to the level.
enum EBootStep : int
{
    EBootStep_Delay = 0,
    EBootStep_StartupLoad = 1,
    EBootStep_Level = 2,
};
} // namespace

void LogoScreenState::Enter()
{
    if (!IsReturningToFrontEnd())
        return;
    SetReturningToFrontEnd(false);
    m_step = EBootStep_Level;
}

void LogoScreenState::Update()
{
    CompositeGameState* const flow = GetParent();
    if (flow == nullptr)
        return;
    switch (m_step)
    {
    case EBootStep_Delay:
        break;
    case EBootStep_StartupLoad:
        flow->SwitchTo(EService_StartupLoadState);
        break;
    case EBootStep_Level:
        std::fputs("tamsol: no level is forced and the title screens are not built yet; level 0 starts\n", stderr);
        // The front end's menu is never shown: its number belongs to the level's pause menu.
        if (MenuManager* menus = GetService<MenuManager>(EService_MenuManager))
            menus->UnloadMenu(kFrontEndMenuId);
        if (PlayerProfile* profile = GetService<PlayerProfile>(EService_PlayerProfile))
            profile->SetLevelIndex(kBootLevel);
        SetLevelSwitchTarget(kProfileLevel);
        flow->SwitchTo(EService_FontReloadState);
        break;
    default:
        return;
    }
    ++m_step;
}

void StartupLoadState::Enter()
{
    // The standard font comes first: every text the menus, the loading screen and play draw uses
    // it. Without a readable bank the texts stay undrawn.
    if (TextRenderer* text = GetService<TextRenderer>(EService_TextRenderer))
        (void)text->AcquireFontBankAndWait(TextRenderer::kStandardFontBank);
    // The texts of the front end and of play: slot 0 holds the game's generic table (its text 3 is
    // the waiting line), slot 3 the names of controls and actions, which the display texts of the
    // bindings read. The vehicle-name table of slot 2 comes with the menus. A table that cannot be
    // opened is named by the data report; its slot answers the fallback text.
    if (TextTableSlots* slots = StoreCreatedService<TextTableSlots>(EService_TextTableSlots))
    {
        (void)slots->Open(kGenericTextSlot, kGenericTextTable);
        (void)slots->Open(kControlsTextSlot, kControlsTextTable);
        GetGlobalActionMap().SetTextSource(&ControlsTextSlot::Shared());
    }
    // A "#" and an action's name in a text prints the inputs bound to it.
    if (TextRenderer* text = GetService<TextRenderer>(EService_TextRenderer))
        text->SetActionTextSource(&GetGlobalActionMap());
    // The sound device and the bank file's index; a missing file leaves every bank unloadable.
    SoundBank* const banks = GetService<SoundBank>(EService_SoundBank);
    if (banks != nullptr)
        (void)banks->Initialise(kSoundBankFile);
    (void)RunJobsUntilIdle("the start-up texts");
    if (banks != nullptr)
        banks->Update();
    // The renderer's own effects and the white overlay texture, kept until the game ends.
    StoreCreatedService<ResidentArchiveLoader>(EService_RendererSfxLoader);
    StoreCreatedService<ResidentArchiveLoader>(EService_WhiteTextureLoader);
    // The menus: the front end (unless a level is forced) and the options, then the menu sounds.
    if (MenuManager* menus = GetService<MenuManager>(EService_MenuManager))
    {
        if (LevelList::GetForcedStartLevel() == LevelList::kNoLevel)
            (void)menus->LoadMenu(kFrontEndMenu, kFrontEndMenuId, false);
        (void)menus->LoadMenu(kOptionsMenu, kOptionsMenuId, false);
    }
    if (MenuSoundLoader* sounds = GetService<MenuSoundLoader>(EService_MenuSoundLoader))
    {
        sounds->SetOutput(&MenuSounds::Get());
        (void)sounds->LoadFile(kMenuSoundFile);
    }
    // The garage's upgrade factors, read once for the whole game.
    ReadVehicleUpgradeModifiers();
    (void)RunJobsUntilIdle("the start-up menus");
    if (GetService<LoadingScreenState>(EService_LoadingScreenState) == nullptr)
        StoreCreatedService<LoadingScreenState>(EService_LoadingScreenState);
}

void StartupLoadState::Update()
{
    if (CompositeGameState* flow = GetParent())
        flow->RequestPrevious();
}

void DevMenuState::Enter()
{
    if (SoundEmitterResource* music = StoreCreatedService<SoundEmitterResource>(EService_SoundEmitterResource))
        (void)music->Load(kMusicFile);
    CompositeGameState::Enter();
}

void DevMenuState::Exit()
{
    CompositeGameState::Exit();
    DestroyService<SoundEmitterResource>(EService_SoundEmitterResource);
}

void MainFrontendState::Enter()
{
    if (MenuBackgroundMovie* movie = StoreCreatedService<MenuBackgroundMovie>(EService_MenuBackgroundMovie))
        movie->Initialise();
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
        m_listening = events->Subscribe(this);
}

void MainFrontendState::Exit()
{
    if (m_listening)
    {
        if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
            events->Unsubscribe(this);
        m_listening = false;
    }
    // The movie winds down over the next frames; the job lets the service go once it is idle.
    JobQueue* const jobs = GetService<JobQueue>(EService_JobQueue);
    Job* const stop = CreateObjectOfType<Job>(EObjectType_MenuNullObject);
    if (jobs != nullptr && stop != nullptr && jobs->AddOwnedJob(stop))
        return;
    delete stop;
    DestroyService<MenuBackgroundMovie>(EService_MenuBackgroundMovie);
}

void MainFrontendState::Update()
{
    if (MenuBackgroundMovie* movie = GetService<MenuBackgroundMovie>(EService_MenuBackgroundMovie))
        movie->Step();
}

void MainFrontendState::OnEvent(const char* name, const char* argument)
{
    (void)argument;
    static constexpr char kMoviePrefix[] = "movie=";
    if (std::strncmp(name, kMoviePrefix, sizeof(kMoviePrefix) - 1) != 0)
        return;
    if (MenuBackgroundMovie* movie = GetService<MenuBackgroundMovie>(EService_MenuBackgroundMovie))
        (void)movie->SetMovie(name + sizeof(kMoviePrefix) - 1);
}

void FontReloadState::Update()
{
    PlayerProfile* const profile = GetService<PlayerProfile>(EService_PlayerProfile);
    int level = GetLevelSwitchTarget();
    const bool switched = level != kProfileLevel;
    if (!switched)
        level = profile != nullptr ? profile->GetLevelIndex() : 0;
    if (!LevelData::Get().SelectLevel(level))
        TAMSOL_DEV_REPORT("level %d is not in the level list; level %d starts\n", level, LevelList::GetCurrentIndex());
    else if (switched && profile != nullptr && !GameFlowFlags::Get().m_eraSwitchRequested)
        profile->SetLevelIndex(level); // a restart plays this level again (an era switch: the session trades it)
    if (CompositeGameState* flow = GetParent())
        flow->SwitchTo(EService_InGameRootState);
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<LogoScreenState, GameState>, EService_LogoScreenState);
    RegisterService(&CreateOnHeap<LegalScreenState, GameState>, EService_LegalScreenState);
    RegisterService(&CreateOnHeap<StartupLoadState, GameState>, EService_StartupLoadState);
    RegisterService(&CreateOnHeap<MainFrontendState, GameState>, EService_MainFrontendState);
    RegisterService(&CreateOnHeap<DevMenuState, GameState>, EService_DevMenuState);
    RegisterService(&CreateOnHeap<FontReloadState, GameState>, EService_FontReloadState);
}};
