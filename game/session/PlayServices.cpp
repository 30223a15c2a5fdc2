/*
 * Finds the services used during play by looking them up again on each call, so no pointer is kept
 * here that could outlive its service. Helpers built on the lookups test for null themselves and
 * turn a missing service into a no-op, a null or a false answer, which spares callers the test.
 */
#include "game/session/PlayServices.h"

#include "control/camera/CameraEffectManager.h"
#include "control/camera/ScreenFade.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/profile/PlayerProfile.h"
#include "control/input/InputActionDomain.h"
#include "control/input/KeyMappingScreen.h"
#include "core/time/EventListener.h"
#include "ui/GuiQueryChannel.h"
#include "ui/hud/OverlayManager.h"
#include "ui/MenuManager.h"
#include "world/seams/LoadingScreen.h"
#include "world/GameWorld.h"
#include "world/seams/SimulationSeams.h"

CameraEffectManager* GetCameraEffects()
{
    return GetService<CameraEffectManager>(EService_CameraEffectManager);
}

OverlayManager* GetOverlays()
{
    return GetService<OverlayManager>(EService_OverlayManager);
}

HudItemSet* GetHudItems()
{
    // The item set is reached through the overlay manager, so it is null whenever the manager is
    // missing.
    OverlayManager* const overlays = GetOverlays();
    return overlays != nullptr ? overlays->GetHudItemSet() : nullptr;
}

LoadingScreen* GetLoadingScreen()
{
    return GetService<LoadingScreen>(EService_LoadingScreenState);
}

void ShowOverlaysAndHud(bool visible)
{
    if (OverlayManager* overlays = GetOverlays())
    {
        // The overlays and the HUD screen have separate switches; setting both here keeps them in
        // step.
        overlays->ChangeVisibility(visible);
        overlays->ChangeHudScreenVisibility(visible);
    }
}

void StartBlackFade(float seconds)
{
    if (CameraEffectManager* effects = GetCameraEffects())
        effects->AddEffect(ScreenFade(0.0f, 0.0f, 0.0f, seconds, false), false, ECameraEffectKind_RealTime);
}

PlayerProfile* GetProfile()
{
    return GetService<PlayerProfile>(EService_PlayerProfile);
}

MenuManager* GetMenus()
{
    return GetService<MenuManager>(EService_MenuManager);
}

bool IsLoadingScreenShown()
{
    const LoadingScreen* const loading = GetLoadingScreen();
    // A missing loading screen counts as not shown.
    return loading != nullptr && loading->IsShown();
}

void PostEvent(const char* text)
{
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
        events->Post(text);
}

void ClearCameraEffects()
{
    if (CameraEffectManager* effects = GetCameraEffects())
        effects->ClearEffects();
}

bool IsPlayerCharacterDead()
{
    const GameWorld* const world = GameWorld::Get();
    // Without a world or a character the answer is false, so false alone does not prove that a
    // living character exists.
    const CharacterInterface* const character = world != nullptr ? world->GetPlayerCharacter() : nullptr;
    return character != nullptr && character->IsDead();
}
