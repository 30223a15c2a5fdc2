/*
 * Counts starts and stops, and changes or compares the mission's counters. The accumulator and the
 * tally keep a count of their own and fire once it reaches their threshold, while the two counter
 * nodes hold only a reference, so that a value written by one can be seen by another bound to the
 * same counter. Each node takes its settings in ReadProperties, which also restarts the private
 * counts.
 */
#include "missions/nodes/logic/CountingNodes.h"

#include "core/registry/ObjectPoolIds.h"
#include "core/registry/StaticRegistration.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/graph/WireFiring.h"

namespace
{
enum ECounterAction : int32_t
{
    ECounterAction_Set = 1,
    ECounterAction_Add = 2,
    ECounterAction_Subtract = 3,
};

enum ECounterCondition : int32_t
{
    ECounterCondition_Greater = 4,
    ECounterCondition_Less = 5,
    ECounterCondition_Equal = 6,
};
} // namespace

// Accumulator.

void AccumulatorNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    WireCollection wires;
    const bool hasWires = reader.BindWireCollection("pWireCollection", wires);
    const bool hasThreshold = reader.BindInteger("Threshold", m_threshold);
    m_active = hasWires && hasThreshold;
    m_count = 0;
}

void AccumulatorNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    // Counted at the start itself, so that the stop at the threshold leaves the node unregistered.
    outcome = EMissionNodeOutcome_None;
    // A negative count marks a one-shot node that has been stopped; it ignores starts until it is
    // read again.
    if (!m_active || m_count < 0)
        return;
    ++m_count;
    // The start is counted before the test, so a threshold of 3 fires on the third start, and one
    // of 0 or less on the first.
    if (m_count < m_threshold)
        return;
    // The stop settles the count before the wires fire, so a start that comes back through them
    // does not meet the count still at the threshold.
    Stop();
    FireWires(m_wires, EWireEvent_Success);
    proceed = 0;
}

void AccumulatorNode::OnStop()
{
    m_count = m_state == EMissionNodeState_Restartable ? 0 : -1;
}

// Tally.

void TallyNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    if (!reader.BindInteger("Threshold", m_threshold))
        m_threshold = 0;
    m_count = 0;
    m_active = true;
}

void TallyNode::OnTrigger()
{
    if (!m_active)
        return;
    ++m_count;
    if (m_count < m_threshold)
        return;
    // Cleared before firing, so that a start or stop coming back through the wires can neither
    // fire again nor change the count.
    m_active = false;
    FireOutputs(EMissionNodeOutcome_Success);
}

void TallyNode::OnStop()
{
    // The count has no lower bound: a stop without a start gives -1, and one more start is then
    // needed to reach the threshold.
    if (m_active)
        --m_count;
}

// Counter control.

void CounterControlNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_counter = CounterRef();
    reader.BindCounter("Counter Index", m_counter);
    if (!reader.BindEnum("Action", m_action))
        m_action = 0;
    if (!reader.BindInteger("Value", m_value))
        m_value = 0;
}

void CounterControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    const int32_t v = m_counter.GetValue();
    switch (m_action)
    {
    case ECounterAction_Set:
        m_counter.Set(int16_t(m_value));
        break;
    case ECounterAction_Add:
        // The sum is made in 32 bits and then cut to 16, so it wraps: 32767 + 1 is stored as
        // -32768.
        m_counter.Set(int16_t(v + m_value));
        break;
    case ECounterAction_Subtract:
        m_counter.Set(int16_t(v - m_value));
        break;
    default:
        break;
    }
    // Success is reported for an unknown action too, though the counter is left as it was.
    outcome = EMissionNodeOutcome_Success;
    proceed = 0;
}

// Counter watch.

void CounterWatchNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_counter = CounterRef();
    reader.BindCounter("Counter Index", m_counter);
    if (!reader.BindEnum("Condition", m_condition))
        m_condition = 0;
    if (!reader.BindInteger("Value", m_value))
        m_value = 0;
    ReadWatchFlags(reader);
}

bool CounterWatchNode::Test(int32_t condition, int32_t v, int32_t value)
{
    switch (condition)
    {
    case ECounterCondition_Greater:
        return v > value;
    case ECounterCondition_Less:
        return v < value;
    case ECounterCondition_Equal:
        return v == value;
    // Covers the 0 that stands in for a missing "Condition": such a watch is false for every
    // value.
    default:
        return false;
    }
}

bool CounterWatchNode::Evaluate()
{
    return Test(m_condition, m_counter.GetValue(), m_value);
}

static const StaticRegistration s_registration{[] {
    RegisterNodeClass<AccumulatorNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<TallyNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<CounterControlNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<CounterWatchNode, EObjectPool_MissionNodesA>();
}};
