/*
 * Play is a composite state whose children are attached on entry and detached on exit. The start
 * state hides the overlays and waits for the spooler's required data before handing on; the
 * streaming wait does the same check during play and goes back to the state before it. Both test
 * for missing required data, not for an idle spooler, so other streaming may still be under way
 * when they leave.
 */
#include "game/ingame/PlayStates.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "ui/hud/OverlayManager.h"
#include "world/seams/LoadingScreen.h"
#include "game/ingame/LevelServices.h"
#include "ui/hud/HudItemSet.h"

#include <iterator>

namespace
{
// Play start stands directly before the session controller, the state it hands on to with
// RequestNext.
constexpr int kPlayChildren[] = {
    EService_PlayStartState, EService_SessionController, EService_StreamingWaitState, EService_RespawnState,
    EService_GarageState,    EService_TeleportState,     EService_MissionFailedState,
};

/// A spooler time slice; true when the required data is present (no spooler: nothing missing).
bool RequiredDataPresent()
{
    return SpoolSlice() != ESpoolStatus_RequiredDataNotPresent;
}

void ShowOverlays(bool visible)
{
    if (OverlayManager* overlays = GetService<OverlayManager>(EService_OverlayManager))
    {
        overlays->ChangeVisibility(visible);
        overlays->ChangeHudScreenVisibility(visible);
    }
}

HudItemSet* HudItems()
{
    OverlayManager* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    return overlays != nullptr ? overlays->GetHudItemSet() : nullptr;
}

LoadingScreen* TheLoadingScreen()
{
    return GetService<LoadingScreen>(EService_LoadingScreenState);
}
} // namespace

void PlayState::Enter()
{
    for (int child : kPlayChildren)
        AddChild(child);
    SetWrapTarget(EService_SessionController);
    // Play start is made current before the base class enters, so it is the child that play begins
    // with.
    SwitchTo(EService_PlayStartState);
    CompositeGameState::Enter();
}

void PlayState::Exit()
{
    // The base class exits while the children are still attached; they are then removed in the
    // reverse of the order they were added.
    CompositeGameState::Exit();
    for (auto child = std::rbegin(kPlayChildren); child != std::rend(kPlayChildren); ++child)
        RemoveChild(*child);
}

void PlayStartState::Enter()
{
    ShowOverlays(false);
    if (LoadingScreen* loading = TheLoadingScreen())
        loading->Show(false);
}

void PlayStartState::Update()
{
    if (RequiredDataPresent() && GetParent() != nullptr)
        GetParent()->RequestNext();
}

void PlayStartState::Exit()
{
    ShowOverlays(true);
}

void StreamingWaitState::Enter()
{
    m_ticks = kFirstTick;
}

void StreamingWaitState::Update()
{
    ++m_ticks;
    const LoadingScreen* const loading = TheLoadingScreen();
    // True on the first update alone: Enter sets 59, the first update makes it 60, the second 61.
    // This comes before the data check, so a wait that ends at once has still suppressed the HUD
    // items that Exit unsuppresses.
    if (m_ticks == kFirstTick + 1 && (loading == nullptr || !loading->IsShown()))
    {
        if (HudItemSet* hud = HudItems())
            hud->Suppress();
    }
    if (RequiredDataPresent() && GetParent() != nullptr)
        GetParent()->RequestPrevious();
}

void StreamingWaitState::Exit()
{
    LoadingScreen* const loading = TheLoadingScreen();
    if (loading != nullptr && loading->IsShown())
        loading->Hide();
    else if (HudItemSet* hud = HudItems())
        hud->Unsuppress();
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<PlayState, GameState>, EService_PlayState);
    RegisterService(&CreateOnHeap<PlayStartState, GameState>, EService_PlayStartState);
    RegisterService(&CreateOnHeap<StreamingWaitState, GameState>, EService_StreamingWaitState);
}};
