/*
 * Fires success wires when the world clock has passed a start time plus an interval. The fixed
 * timer takes its start time when triggered and fires from its poll; the random one draws its
 * interval at the start and reports through its update. Both measure in world-step seconds, so
 * time stands still while the world takes no steps.
 */
#include "missions/nodes/logic/TimerNodes.h"

#include "core/registry/ObjectPoolIds.h"
#include "core/registry/StaticRegistration.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/logic/LogicNodeSupport.h"

void TimerNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    WireCollection wires;
    // Only the presence of the collection matters here; the local copy is dropped.
    m_active = reader.BindWireCollection("pWireCollection", wires);
    if (!reader.BindScalar("Interval", m_interval))
        m_interval = 0.0f;
    if (!reader.BindFlags("Flags", m_flags))
        m_flags = 0;
    m_start = 0.0f;
}

void TimerNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (m_active)
    {
        outcome = EMissionNodeOutcome_Pending;
        return;
    }
    outcome = EMissionNodeOutcome_None;
    proceed = 0;
}

void TimerNode::OnTrigger()
{
    // This must run before the node is registered, or m_start keeps its 0 and the first interval
    // counts from the clock's zero.
    if (!IsRegistered())
        m_start = LogicNow();
}

int32_t TimerNode::Poll()
{
    const float now = LogicNow();
    if (now > m_start + m_interval)
    {
        // The timer stops or restarts before its wires fire. It restarts from now, not from the
        // due time: an interval of 2 that fires at 12.3 is next due after 14.3.
        if ((m_flags & kOnceFlag) != 0)
            Stop();
        else
            m_start = now;
        FireOutputs(EMissionNodeOutcome_Success);
    }
    return 1;
}

void RandomTimerNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    if (!reader.BindScalar("Minimum Interval", m_minimum))
        m_minimum = -1.0f;
    if (!reader.BindScalar("Maximum Interval", m_maximum))
        m_maximum = -1.0f;
    if (!reader.BindFlags("Flags", m_flags))
        m_flags = 0;
    m_interval = 0.0f;
    m_start = 0.0f;
}

void RandomTimerNode::OnStart(uint8_t& /*proceed*/, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_Pending;
    if (IsRegistered())
        return;
    // With 2 and 6, a draw of 50 gives 4 and a draw of 99 gives 5.96, so the maximum is never
    // reached. Repeats keep this interval.
    m_interval = m_minimum + (m_maximum - m_minimum) * float(LogicRandom() % 100u) * 0.01f;
    m_start = LogicNow();
}

int32_t RandomTimerNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    const float now = LogicNow();
    if (now > m_start + m_interval)
    {
        if ((m_flags & kOnceFlag) != 0)
            proceed = 0;
        else
            m_start = now;
        outcome = EMissionNodeOutcome_Success;
    }
    return 1;
}

static const StaticRegistration s_registration{[] {
    RegisterNodeClass<TimerNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<RandomTimerNode, EObjectPool_MissionNodesA>();
}};
