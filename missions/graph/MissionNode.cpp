/*
 * Runs the life cycle of a node around the hooks its subclasses supply. Start and Update call a
 * hook that writes an outcome and a proceed flag; the outcome decides which wires fire, the flag
 * whether the node stays registered. Stop and one-shot starts that finish at once move the state
 * to Stopped, after which Start does nothing.
 */
#include "missions/graph/MissionNode.h"

#include "missions/files/MissionInstance.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/ActiveNodeSet.h"
#include "missions/graph/WireFiring.h"

void MissionNode::Draw(TextQuadTarget* /*view*/)
{
}

void MissionNode::OnStart(uint8_t& /*proceed*/, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_Pending;
}

int32_t MissionNode::OnUpdate(uint8_t& /*proceed*/, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_Pending;
    return 1;
}

int32_t MissionNode::GetMissionId() const
{
    return m_mission != nullptr ? int32_t(m_mission->GetMissionId()) : -1;
}

void MissionNode::Initialise(PropertyReader& reader, MissionInstance* mission, uint32_t wordA, uint32_t wordB)
{
    m_wires = WireCollection();
    reader.BindWireCollection("pWireCollection", m_wires);
    m_wordA = wordA;
    m_wordB = wordB;
    uint32_t flags = 0;
    if (!reader.BindFlags("Flags", flags))
        flags = 0;
    // A "Flags" value of 3 contains bit 0x2 and gives a restartable node; 1, or no property, gives
    // a one-shot.
    m_state = (flags & kRestartableFlag) != 0 ? EMissionNodeState_Restartable : EMissionNodeState_OneShot;
    // m_mission is stored only afterwards, so an override must use its mission argument, not
    // GetMission().
    ReadProperties(reader, mission);
    m_mission = mission;
}

void MissionNode::Start()
{
    if (m_state == EMissionNodeState_Stopped)
        return;
    uint8_t proceed = 1;
    int32_t outcome = EMissionNodeOutcome_None;
    OnStart(proceed, outcome);
    if (outcome == EMissionNodeOutcome_Pending)
    {
        OnTrigger();
        Register();
        return;
    }
    // The state is settled before the wires fire, so a chain leading back to this one-shot finds
    // it stopped and cannot start it again.
    if (proceed != 0)
        Register();
    else if (m_state == EMissionNodeState_OneShot)
        m_state = EMissionNodeState_Stopped;
    FireOutputs(outcome);
}

int32_t MissionNode::Update()
{
    uint8_t proceed = 1;
    int32_t outcome = EMissionNodeOutcome_None;
    const int32_t interval = OnUpdate(proceed, outcome);
    if (outcome == EMissionNodeOutcome_Pending)
        return Poll();
    FireOutputs(outcome);
    if (proceed == 0)
        Stop();
    return interval;
}

void MissionNode::Stop()
{
    // This also holds for a one-shot that never ran: a stop wire reaching it first blocks its
    // later start.
    if (m_state == EMissionNodeState_OneShot)
        m_state = EMissionNodeState_Stopped;
    OnStop();
    Unregister();
}

void MissionNode::ReleaseBeforeDeletion()
{
    if (!m_registered)
        return;
    OnStop();
    m_registered = false;
}

void MissionNode::FireOutputs(int32_t outcome)
{
    if (outcome == EMissionNodeOutcome_Success)
        FireWires(m_wires, EWireEvent_Success);
    else if (outcome == EMissionNodeOutcome_Failure)
        FireWires(m_wires, EWireEvent_Failure);
}

void MissionNode::Register()
{
    if (m_registered)
        return;
    ActiveNodeSet* const set = m_mission != nullptr ? m_mission->GetActiveNodes() : nullptr;
    // A refused registration leaves the node clear, so that its next start tries again.
    if (set != nullptr && set->Queue(EActiveNodeOperation_Add, this))
        m_registered = true;
}

void MissionNode::Unregister()
{
    if (!m_registered)
        return;
    ActiveNodeSet* const set = m_mission != nullptr ? m_mission->GetActiveNodes() : nullptr;
    if (set != nullptr)
        set->Queue(EActiveNodeOperation_Remove, this);
    // Cleared at once, while the list entry stays until the removal is applied; UpdateDue skips
    // such an entry. A restart in between queues an add behind the removal.
    m_registered = false;
}
