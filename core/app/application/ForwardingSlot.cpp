/*
 * Relays an integer to a single optional target through a pointer it does not own. A target must
 * be cleared or replaced here before it is destroyed, since the next Forward would call it.
 */
#include "core/app/application/ForwardingSlot.h"

#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"

void ForwardingSlot::Init()
{
    m_target = nullptr;
}

void ForwardingSlot::SetTarget(ForwardingTarget* target)
{
    m_target = target;
}

void ForwardingSlot::Forward(int argument)
{
    if (m_target != nullptr)
        m_target->OnForward(argument);
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<ForwardingSlot>, EService_ForwardingSlot);
}};
