/*
 * Keeps listener pointers packed at the front of a fixed array and passes a report to those whose
 * watched body takes part, telling them about the other body.
 */
#include "world/ImpactListenerList.h"

#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"

void ImpactListenerList::Add(ImpactListener* listener)
{
    if (listener != nullptr && m_count < kCapacity)
        m_listeners[m_count++] = listener;
}

void ImpactListenerList::Remove(ImpactListener* listener)
{
    // Compacts in place: kept never runs ahead of i, so no entry is overwritten before it is read.
    int32_t kept = 0;
    for (int32_t i = 0; i < m_count; ++i)
    {
        if (m_listeners[i] != listener)
            m_listeners[kept++] = m_listeners[i];
    }
    for (int32_t i = kept; i < m_count; ++i)
        m_listeners[i] = nullptr;
    m_count = kept;
}

void ImpactListenerList::Notify(PhysicsBody* bodyA, PhysicsBody* bodyB, const Vector4& impulse, int32_t kind)
{
    if ((bodyA == nullptr && bodyB == nullptr) || m_count == 0)
        return;
    // The listeners of this report: one that a listener adds or removes while hearing it changes
    // only the reports after it.
    ImpactListener* hearing[kCapacity];
    const int32_t count = m_count;
    // A listener removed during the loop is still called from this copy, so it must stay alive
    // until Notify returns.
    for (int32_t i = 0; i < count; ++i)
        hearing[i] = m_listeners[i];
    const float magnitude = impulse.Length3();
    for (int32_t i = 0; i < count; ++i)
    {
        ImpactListener* const listener = hearing[i];
        PhysicsBody* const watched = listener->GetWatchedObject();
        // Without this skip a listener that watches nothing would match the null side of a report.
        if (watched == nullptr)
            continue;
        if (watched == bodyA)
            listener->OnImpact(bodyB, impulse, magnitude, kind != 0);
        else if (watched == bodyB)
            listener->OnImpact(bodyA, impulse, magnitude, kind != 0);
    }
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<ImpactListenerList>, EWorldService_ImpactListenerList); }};
