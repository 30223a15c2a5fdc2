#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "world/WorldServiceIds.h"
#include "world/frame/InGameState.h"
#include "world/frame/InGameView.h"
#include "world/seams/InGameAccess.h"

// The frame answers the world's in-game access through its own in-game state and view, reached by
// number at each call, so the answers follow the services as the game world makes and ends them.
namespace
{
void DrawWorld(const Matrix44& camera, RenderView& view)
{
    if (auto* state = GetService<InGameState>(EWorldService_InGameState))
        state->Draw(camera, view);
}

const int64_t* StartTime()
{
    const auto* const state = GetService<InGameState>(EWorldService_InGameState);
    return state != nullptr ? state->GetStartTime() : nullptr;
}

void ShowVisuals(bool shown)
{
    if (InGameView* view = GetService<InGameView>(EWorldService_InGameView))
        view->SetVisualsShown(shown);
}

bool MenuOpen()
{
    const InGameView* const view = GetService<InGameView>(EWorldService_InGameView);
    return view != nullptr && view->IsMenuOpen();
}
} // namespace

static const StaticRegistration s_inGameAccess{[] {
    InGameAccess::Install({&DrawWorld, &StartTime, &ShowVisuals, &MenuOpen});
}};
