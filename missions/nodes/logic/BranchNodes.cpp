/*
 * Passes a node's start on to its wires: to one drawn at random, to the next in turn, or to all of
 * them. The random and iterator nodes copy the wire count when their properties are read and index
 * against that copy at each trigger, so m_wires has to be filled before then.
 */
#include "missions/nodes/logic/BranchNodes.h"

#include "core/registry/ObjectPoolIds.h"
#include "core/registry/StaticRegistration.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/graph/WireFiring.h"
#include "missions/nodes/logic/LogicNodeSupport.h"

void RandomNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_outputs = m_wires.IsEmpty() ? 0u : m_wires.m_count;
    // A negative count of dead outputs reads as none.
    if (!reader.BindInteger("Dead Outputs", m_deadOutputs) || m_deadOutputs < 0)
        m_deadOutputs = 0;
    if (!reader.BindFlags("Flags", m_flags))
        m_flags = 0;
    m_choice = kNoChoice;
    m_held = false;
}

int32_t RandomNode::Choose(uint32_t r) const
{
    // Summed in 64 bits so that the two counts cannot overflow. With 2 wires and 3 dead outputs, r
    // = 0x47 gives 4 % 5 = 4, a dead output.
    const uint64_t total = uint64_t(m_outputs) + uint64_t(m_deadOutputs);
    if (total == 0)
        return kNoChoice;
    return int32_t(uint64_t(r >> 4) % total);
}

void RandomNode::OnTrigger()
{
    if (!m_held)
    {
        m_choice = Choose(LogicRandom());
        // A dead output is held as well: the node then stays silent until its properties are read
        // again.
        m_held = (m_flags & kChooseOnceFlag) != 0;
    }
    if (m_choice >= 0 && uint32_t(m_choice) < m_outputs)
        FireOneOnSuccess(m_wires, uint32_t(m_choice));
}

void IteratorNode::ReadProperties(PropertyReader& /*reader*/, MissionInstance* /*mission*/)
{
    m_outputs = m_wires.IsEmpty() ? 0u : m_wires.m_count;
    m_index = 0;
}

void IteratorNode::OnTrigger()
{
    if (m_outputs == 0)
        return;
    FireOneOnSuccess(m_wires, m_index);
    // Three wires fire as 0, 1, 2, 0.
    m_index = m_index + 1 >= m_outputs ? 0u : m_index + 1;
}

void BroadcastNode::OnTrigger()
{
    FireOutputs(EMissionNodeOutcome_Success);
}

void BroadcastNode::OnStop()
{
    FireOutputs(EMissionNodeOutcome_Failure);
}

static const StaticRegistration s_registration{[] {
    RegisterNodeClass<RandomNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<IteratorNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<GroupBroadcastNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<ConverterNode, EObjectPool_MissionNodesA>();
}};
