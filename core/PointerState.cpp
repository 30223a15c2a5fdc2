/*
 * Tracks whether the cursor should show by listening to the pointer router for as long as the
 * object lives.
 */
#include "core/PointerState.h"

#include "core/ObjectCreators.h"
#include "core/ServiceIds.h"
#include "core/ServiceRegistry.h"
#include "core/ServiceTable.h"
#include "core/StaticRegistration.h"
#include "core/UiPointerRouter.h"

PointerState::PointerState()
{
    if (UiPointerRouter* router = GetService<UiPointerRouter>(EService_UiPointerRouter))
        router->SetListener(this);
}

// Withdraws the listener so that the router keeps no pointer to a destroyed object; a missing
// router is tolerated.
PointerState::~PointerState()
{
    if (UiPointerRouter* router = GetService<UiPointerRouter>(EService_UiPointerRouter))
        router->SetListener(nullptr);
}

void PointerState::OnShowPointer(int /*argument*/, bool show)
{
    m_cursorVisible = show;
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<PointerState>, EService_PointerState);
}};
