/*
 * Links the pointer router to a single visibility flag: the object makes itself the router's
 * listener, and each show notice overwrites the flag that IsCursorVisible reports.
 */
#include "core/app/pointer/PointerState.h"

#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/app/pointer/UiPointerRouter.h"

PointerState::PointerState()
{
    if (UiPointerRouter* router = GetService<UiPointerRouter>(EService_UiPointerRouter))
        router->SetListener(this);
}

PointerState::~PointerState()
{
    // Takes this object out of the router so that no notice reaches it once destroyed.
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
