#include "game/session/PlayServices.h"

#include "control/camera/CameraEffectManager.h"
#include "control/camera/ScreenFade.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "game/standins/InGameServices.h"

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
    OverlayManager* const overlays = GetOverlays();
    return overlays != nullptr ? overlays->GetHudItemSet() : nullptr;
}

LoadingScreenState* GetLoadingScreen()
{
    return GetService<LoadingScreenState>(EService_LoadingScreenState);
}

void ShowOverlaysAndHud(bool visible)
{
    if (OverlayManager* overlays = GetOverlays())
    {
        overlays->ChangeVisibility(visible);
        overlays->ChangeHudScreenVisibility(visible);
    }
}

void StartBlackFade(float seconds)
{
    if (CameraEffectManager* effects = GetCameraEffects())
        effects->AddEffect(ScreenFade(0.0f, 0.0f, 0.0f, seconds, false), false, ECameraEffectKind_RealTime);
}
