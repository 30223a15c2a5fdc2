#include "game/flow/BootStates.h"

#include "core/app/DevReport.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "game/flow/FlowTargets.h"
#include "game/standins/FrontEndServices.h"
#include "game/standins/InGameServices.h"
#include "world/levels/LevelList.h"
#include "game/flow/MenuSounds.h"
#include "ui/MenuSoundLoader.h"
#include "world/resident/TextTableSlots.h"
#include "game/flow/FlowServices.h"
#include "sound/SoundBank.h"

namespace
{
constexpr int kGenericTextSlot = 0;
constexpr const char* kGenericTextTable = "LANG:TEXT\\GENERIC.TXT";
constexpr const char* kSoundBankFile = "AUDIO:SOUNDS\\SOUND.GSD";
constexpr const char* kFrontEndMenu = "GUI\\FRONTEND";
constexpr const char* kOptionsMenu = "GUI\\Options";
constexpr const char* kMenuSoundFile = "SOUNDS\\MENU.DAT";
constexpr int kFrontEndMenuId = 0;
constexpr int kOptionsMenuId = 3;
} // namespace

void StartupLoadState::Enter()
{
    // The texts of the front end and of play: slot 0 holds the game's generic table (its text 3 is
    // the waiting line). The vehicle-name and controls tables of slots 2 and 3 come with the menus.
    // A table that cannot be opened is named by the data report; its slot answers the fallback text.
    if (TextTableSlots* slots = StoreCreatedService<TextTableSlots>(EService_TextTableSlots))
        (void)slots->Open(kGenericTextSlot, kGenericTextTable);
    // The sound device and the bank file's index; a missing file leaves every bank unloadable.
    SoundBank* const banks = GetService<SoundBank>(EService_SoundBank);
    if (banks != nullptr)
        (void)banks->Initialise(kSoundBankFile);
    (void)RunJobsUntilIdle("the start-up texts");
    if (banks != nullptr)
        banks->Update();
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
    (void)RunJobsUntilIdle("the start-up menus");
    if (GetService<LoadingScreenState>(EService_LoadingScreenState) == nullptr)
        StoreCreatedService<LoadingScreenState>(EService_LoadingScreenState);
}

void FontReloadState::Update()
{
    int level = GetLevelSwitchTarget();
    if (level == kProfileLevel)
    {
        const PlayerProfile* profile = GetService<PlayerProfile>(EService_PlayerProfile);
        level = profile != nullptr ? profile->GetLevelIndex() : 0;
    }
    if (!LevelData::Get().SelectLevel(level))
        TAMSOL_DEV_REPORT("level %d is not in the level list; level %d starts\n", level, LevelList::GetCurrentIndex());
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
    RegisterService(&CreateOnHeap<FmvPlaybackState, GameState>, EService_FmvPlaybackState);
}};
