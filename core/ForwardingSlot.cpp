/*
 * Passes an integer on to one replaceable target and drops it while none is set; a static
 * registration offers the slot as a service created on the heap.
 */
#include "core/ForwardingSlot.h"

#include "core/ObjectCreators.h"
#include "core/ServiceIds.h"
#include "core/ServiceRegistry.h"
#include "core/StaticRegistration.h"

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
