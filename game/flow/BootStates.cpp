#include "game/flow/BootStates.h"

#include "core/app/application/DevReport.h"
#include "core/app/flow/GameFlowFlags.h"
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
#include "game/flow/LoadingScreenState.h"
#include "game/flow/MenuSounds.h"
#include "game/codec/ProfileLayout.h"
#include "game/session/GarageStart.h"
#include "core/app/views/RendererService.h"
#include "core/app/flow/CompositeGameState.h"
#include "ui/MenuManager.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/ProfileScreenRequests.h"
#include "control/input/InputActionDomain.h"
#include "control/input/KeyMappingScreen.h"
#include "core/time/EventListener.h"
#include "ui/GuiQueryChannel.h"
#include "world/seams/LoadingScreen.h"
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
#include <strings.h>

namespace
{
constexpr int kGenericTextSlot = 0;
constexpr const char* kGenericTextTable = "LANG:TEXT\\GENERIC.TXT";
constexpr int kVehicleNamesSlot = 2;
constexpr const char* kVehicleNamesTable = "LANG:TEXT\\VEHNAMES.TXT";
constexpr int kControlsTextSlot = ControlsTextSlot::kSlot;
constexpr const char* kControlsTextTable = "LANG:TEXT\\CONTROLSANDACTIONS.TXT";
constexpr const char* kSoundBankFile = "AUDIO:SOUNDS\\SOUND.GSD";
constexpr const char* kFrontEndMenu = "GUI\\FRONTEND";
constexpr const char* kOptionsMenu = "GUI\\Options";
constexpr const char* kMenuSoundFile = "SOUNDS\\MENU.DAT";
constexpr int kFrontEndMenuId = 0;
constexpr int kOptionsMenuId = 3;
/// The boot's steps, in the order one boot runs them.
enum EBootStep : int
{
    EBootStep_Delay = 0,
    EBootStep_LegalFilm = 1,
    EBootStep_StartupLoad = 2,
    EBootStep_LogoFilm = 3,
    EBootStep_MainMenu = 4,
    EBootStep_ProfileChosen = 5,
    EBootStep_Level = 6,
    EBootStep_Done = 7,
};
} // namespace

LegalScreenState* GetLegalScreenState()
{
    return dynamic_cast<LegalScreenState*>(GetService<GameState>(EService_LegalScreenState));
}

bool PlaceAtSavedStartPoint()
{
    const PlayerProfile* const profile = GetService<PlayerProfile>(EService_PlayerProfile);
    if (profile == nullptr || profile->GetGarageIndex() == ProgressLayout::kNoGarage)
        return false;
    Vector4 position;
    if (LevelList* levels = GetService<LevelList>(EService_LevelList);
        levels != nullptr && GarageStart::GetStartPosition(profile->GetGarageIndex(), position))
        levels->SetStartPositionOverride(position);
    return true;
}

LogoScreenState::LogoScreenState()
{
    SetReturningToFrontEnd(false);
    FrontEndFlags::Get().m_frontEndReached = false;
}

void LogoScreenState::Enter()
{
    if (!IsReturningToFrontEnd())
        return;
    SetReturningToFrontEnd(false);
    m_step = EBootStep_MainMenu;
}

void LogoScreenState::Update()
{
    CompositeGameState* const flow = GetParent();
    if (flow == nullptr)
        return;
    const int step = m_step;
    if (m_step < EBootStep_Done)
        ++m_step;
    LegalScreenState* const films = GetLegalScreenState();
    switch (step)
    {
    case EBootStep_LegalFilm:
        if (films != nullptr)
            films->SetMode(0);
        flow->SwitchTo(EService_LegalScreenState);
        break;
    case EBootStep_StartupLoad:
        flow->SwitchTo(EService_StartupLoadState);
        break;
    case EBootStep_LogoFilm:
        if (films != nullptr)
        {
            films->SetVideoName(kLogoFilm);
            films->SetMode(1);
        }
        flow->SwitchTo(EService_LegalScreenState);
        break;
    case EBootStep_MainMenu:
        FrontEndFlags::Get().m_frontEndReached = true;
        flow->SwitchTo(EService_MainFrontendState);
        break;
    case EBootStep_Level:
        LeaveForLevel(*flow);
        break;
    default:
        break;
    }
}

void LogoScreenState::LeaveForLevel(CompositeGameState& flow)
{
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
        events->Post("bootup_over");
    // Menu 0 is the level's pause menu from here on. The options stay: the pause menu opens them
    // (and the front end loads them only when they are not loaded).
    if (MenuManager* menus = GetService<MenuManager>(EService_MenuManager))
        menus->UnloadMenu(kFrontEndMenuId);
    // The level comes from the profile: an era switched to in an earlier game is not this one's.
    SetLevelSwitchTarget(kProfileLevel);
    if (!PlaceAtSavedStartPoint() && !ProfileScreenRequests::Get().m_loadProfile)
    {
        // No saved start point: a new game. A save just loaded keeps its progress and its level
        // even when it was made away from a garage.
        if (PlayerProfile* profile = GetService<PlayerProfile>(EService_PlayerProfile))
        {
            profile->ResetProgress();
            profile->SetLevelIndex(ProgressLayout::kFreshLevelIndex);
        }
    }
    flow.SwitchTo(EService_FontReloadState);
}

void LegalScreenState::SetVideoName(const char* name)
{
    std::snprintf(m_name, sizeof(m_name), "%s", name != nullptr ? name : "");
}

void LegalScreenState::Enter()
{
    auto* const player = dynamic_cast<FmvPlaybackState*>(GetService<GameState>(EService_FmvPlaybackState));
    CompositeGameState* const root = GetCompositeState(EService_RootGameState);
    if ((m_mode != 0 && m_mode != 1) || player == nullptr || root == nullptr)
    {
        OnVideoFinished();
        return;
    }
    player->Play(m_mode == 0 ? kLegalFilm : m_name, false, false, -1.0f);
    player->SetListener(this);
    root->SwitchTo(EService_FmvPlaybackState);
}

void LegalScreenState::Exit()
{
    auto* const player = dynamic_cast<FmvPlaybackState*>(GetService<GameState>(EService_FmvPlaybackState));
    if (player != nullptr && player->GetListener() == this)
        player->SetListener(nullptr);
}

void LegalScreenState::OnVideoFinished()
{
    if (CompositeGameState* flow = GetParent())
        flow->RequestPrevious();
}

void StartupLoadState::Enter()
{
    // The standard font comes first: every text the menus, the loading screen and play draw uses
    // it. Without a readable bank the texts stay undrawn.
    if (TextRenderer* text = GetService<TextRenderer>(EService_TextRenderer))
        (void)text->AcquireFontBankAndWait(TextRenderer::kStandardFontBank);
    // The texts of the front end and of play: slot 0 holds the game's generic table (its text 3 is
    // the waiting line), slot 2 the vehicles' names, slot 3 the names of controls and actions,
    // which the display texts of the bindings read. A table that cannot be opened is named by the
    // data report; its slot answers the fallback text.
    if (TextTableSlots* slots = StoreCreatedService<TextTableSlots>(EService_TextTableSlots))
    {
        (void)slots->Open(kGenericTextSlot, kGenericTextTable);
        (void)slots->Open(kVehicleNamesSlot, kVehicleNamesTable);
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
    if (GetService<LoadingScreen>(EService_LoadingScreenState) == nullptr)
    {
        auto* const loading =
            dynamic_cast<LoadingScreenState*>(StoreCreatedService<LoadingScreen>(EService_LoadingScreenState));
        if (loading != nullptr)
            loading->Load(LoadingScreenState::kPictureFile);
    }
}

void StartupLoadState::Update()
{
    if (CompositeGameState* flow = GetParent())
        flow->RequestPrevious();
}

bool FontReloadState::BuildFontBankPath(const char* fontName, char (&out)[kFontPathChars])
{
    char path[kFontPathChars];
    const int length = std::snprintf(path, sizeof(path), "LANG:FONTS\\%sFONT.BNK", fontName != nullptr ? fontName : "");
    if (length < 0 || size_t(length) >= sizeof(path))
        return false;
    std::memcpy(out, path, size_t(length) + 1);
    return true;
}

namespace
{
/// The font bank the level before this one brought, or kNoSlot.
int s_levelFontSlot = TextRenderer::kNoSlot;

/// Loads the selected level's font bank when it is not the one in use.
void ReloadLevelFont()
{
    TextRenderer* const text = GetService<TextRenderer>(EService_TextRenderer);
    if (text == nullptr)
        return;
    char path[FontReloadState::kFontPathChars];
    if (!FontReloadState::BuildFontBankPath(LevelData::Get().GetLevelFontName(), path))
    {
        TAMSOL_DEV_REPORT("the font name of level %d is too long for a path; the current font bank stays\n",
                          LevelList::GetCurrentIndex());
        return;
    }
    const int current = s_levelFontSlot != TextRenderer::kNoSlot ? s_levelFontSlot : 0;
    if (strcasecmp(path, text->FontBankPath(current)) == 0)
        return;
    if (LoadingScreen* loading = GetService<LoadingScreen>(EService_LoadingScreenState))
        loading->Hide();
    RequestRenderMode(ERenderMode_ImmediateUnload);
    if (s_levelFontSlot != TextRenderer::kNoSlot)
    {
        text->ReleaseFontBank(s_levelFontSlot);
        text->WaitForFontLoad();
        s_levelFontSlot = TextRenderer::kNoSlot;
    }
    // The standard bank is the start-up's own and stays held; a level's own bank is held instead.
    if (strcasecmp(path, TextRenderer::kStandardFontBank) != 0)
    {
        s_levelFontSlot = text->AcquireFontBank(path);
        text->WaitForFontLoad();
    }
    RequestRenderMode(ERenderMode_Normal);
}
} // namespace

void FontReloadState::Enter()
{
    (void)PlaceAtSavedStartPoint();
    PlayerProfile* const profile = GetService<PlayerProfile>(EService_PlayerProfile);
    int level = GetLevelSwitchTarget();
    const bool switched = level != kProfileLevel;
    if (!switched)
        level = profile != nullptr ? profile->GetLevelIndex() : 0;
    if (!LevelData::Get().SelectLevel(level))
        TAMSOL_DEV_REPORT("level %d is not in the level list; level %d starts\n", level, LevelList::GetCurrentIndex());
    else if (switched && profile != nullptr && !GameFlowFlags::Get().m_eraSwitchRequested)
        profile->SetLevelIndex(level); // a restart plays this level again (an era switch: the session trades it)
    ReloadLevelFont();
    if (LoadingScreen* loading = GetService<LoadingScreen>(EService_LoadingScreenState))
        loading->Show(false);
    if (CompositeGameState* flow = GetParent())
        flow->SwitchTo(EService_InGameRootState);
    GameFlowFlags::Get().m_worldFrozen = false;
}

void FontReloadState::Update()
{
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<LogoScreenState, GameState>, EService_LogoScreenState);
    RegisterService(&CreateOnHeap<LegalScreenState, GameState>, EService_LegalScreenState);
    RegisterService(&CreateOnHeap<StartupLoadState, GameState>, EService_StartupLoadState);
    RegisterService(&CreateOnHeap<FontReloadState, GameState>, EService_FontReloadState);
}};
