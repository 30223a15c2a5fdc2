/*
 * Gives the world layer access to subtitles and level overlays through four plain functions,
 * registered as HUD hooks by the static object at the end. Each looks its service up when called,
 * so the hooks may be installed before the services exist.
 */
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "ui/hud/OverlayManager.h"
#include "ui/hud/SubtitlePlayer.h"
#include "world/seams/HudSeams.h"

// The HUD's answers to the world below it: the subtitles of a bank's spoken sample and the
// level's overlays, through the services the HUD registers.

namespace
{
SubtitlePlayer* Subtitles()
{
    return ServiceTable[EService_SubtitlePlayer] != nullptr ? GetService<SubtitlePlayer>(EService_SubtitlePlayer)
                                                            : nullptr;
}

bool LoadBankSubtitlesIntoPlayer(const uint8_t* subtitles, uint32_t subtitleBytes, char16_t* text,
                                 uint32_t textBytes)
{
    SubtitlePlayer* const player = Subtitles();
    return player != nullptr && player->LoadFromChunk(subtitles, subtitleBytes, text, textBytes);
}

void StopSubtitlePlayer()
{
    if (SubtitlePlayer* const player = Subtitles())
        player->Stop();
}

bool MakeAndLoadLevelOverlays()
{
    // True when this call created the manager. One that already existed loads its overlays too but
    // gives false, so the caller can tell whether it was made here.
    bool made = false;
    if (ServiceTable[EService_OverlayManager] == nullptr)
        made = StoreCreatedServiceInSlot<OverlayManager>(EService_OverlayManager) != nullptr;
    if (ServiceTable[EService_OverlayManager] != nullptr)
        GetService<OverlayManager>(EService_OverlayManager)->LoadLevelOverlays();
    return made;
}

void EndLevelOverlayManager(bool destroy)
{
    // Unloading comes before the manager may be destroyed; without destroy it stays in its slot
    // for the next level load.
    if (ServiceTable[EService_OverlayManager] != nullptr)
        GetService<OverlayManager>(EService_OverlayManager)->Unload();
    if (destroy)
        DestroyServiceInSlot<OverlayManager>(EService_OverlayManager);
}
} // namespace

static const StaticRegistration s_registration{[] {
    HudHooks hooks;
    hooks.m_loadBankSubtitles = &LoadBankSubtitlesIntoPlayer;
    hooks.m_stopSubtitles = &StopSubtitlePlayer;
    hooks.m_loadLevelOverlays = &MakeAndLoadLevelOverlays;
    hooks.m_endLevelOverlays = &EndLevelOverlayManager;
    SetHudHooks(hooks);
}};
