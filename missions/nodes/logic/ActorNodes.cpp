/*
 * Reports on actors and switches them for the mission graph: one node compares the distance of two
 * actors with a threshold, one activates or deactivates an actor, and one posts the event that
 * opens the vehicle editor. Reading the properties resets a node's state, so it comes before any
 * start. OnStart then takes the first sample or makes the first attempt, and OnUpdate carries on
 * from the state left there. Both answer through outcome, and clear proceed when no further
 * updates are wanted.
 */
#include "missions/nodes/logic/ActorNodes.h"

#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/EventDispatcher.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "world/EntityInstance.h"

namespace
{
enum ECheckType : int32_t
{
    ECheckType_Near = 1,
    ECheckType_Far = 2,
};

// Answers false and leaves out untouched for a null actor or one without the locatable interface,
// so callers test the result before they use the position.
bool PositionOf(EntityInstance* actor, Vector4& out)
{
    const auto* const locatable =
        actor != nullptr ? static_cast<LocatableInterface*>(actor->QueryInterface(EInterfaceKind_Locatable)) : nullptr;
    if (locatable == nullptr)
        return false;
    out = locatable->GetPosition();
    return true;
}
} // namespace

// Proximity check.

void ProximityCheckNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_first = nullptr;
    m_second = nullptr;
    WireCollection wires;
    // The chain stops at the first key that is missing, so the keys after it keep their earlier
    // values; the disabled state keeps those from being used. The local wires only serves to
    // require the key.
    const bool configured = reader.BindActor("First Actor", m_first) && reader.BindActor("Second Actor", m_second) &&
                            reader.BindScalar("Threshold", m_threshold) && reader.BindFlags("Flags", m_flags) &&
                            reader.BindEnum("Check Type", m_checkType) &&
                            reader.BindWireCollection("pWireCollection", wires);
    m_checkState = configured ? EState_Idle : EState_Disabled;
    m_lastNear = false;
    m_ranBefore = false;
}

bool ProximityCheckNode::IsNear() const
{
    Vector4 a;
    Vector4 b;
    // An actor without a position counts as not near, which makes a far check hold.
    if (!PositionOf(m_first, a) || !PositionOf(m_second, b))
        return false;
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    // Comparing squares saves the square root, but a threshold of -5 would then act like 5, hence
    // the test for a positive one. With threshold 5 and an offset of (3, 4, 0), 25 < 25 is false:
    // exactly at the threshold is far.
    return dx * dx + dy * dy + dz * dz < m_threshold * m_threshold && m_threshold > 0.0f;
}

bool ProximityCheckNode::Holds(bool near) const
{
    if (m_checkType == ECheckType_Near)
        return near;
    if (m_checkType == ECheckType_Far)
        return !near;
    // With any other check type nothing holds, so every change is reported as a failure.
    return false;
}

void ProximityCheckNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    if (IsRegistered())
        return;
    if (m_checkState == EState_Disabled)
    {
        proceed = 0;
        return;
    }
    // Only ReadProperties clears m_ranBefore, so without the flag the node runs once for each time
    // it is read.
    if (m_ranBefore && (m_flags & kRunAgainFlag) == 0)
    {
        proceed = 0;
        return;
    }
    m_ranBefore = true;
    // This sample is the baseline for OnUpdate, which reports only a change from it.
    m_lastNear = IsNear();
    m_checkState = m_lastNear ? EState_Near : EState_Far;
    const bool holds = Holds(m_lastNear);
    if (holds && (m_flags & kReportTrueAtStart) != 0)
        outcome = EMissionNodeOutcome_Success;
    else if (!holds && (m_flags & kReportFalseAtStart) != 0)
        outcome = EMissionNodeOutcome_Failure;
    else
        return;
    // Reached only when the start itself reported an outcome; otherwise the return above leaves
    // proceed alone and the polling waits for the first change.
    if ((m_flags & kStopOnChange) != 0)
        proceed = 0;
}

int32_t ProximityCheckNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    if (m_checkState == EState_Idle || m_checkState == EState_Disabled)
        return kInterval;
    const bool near = IsNear();
    if (near == m_lastNear)
        return kInterval;
    m_lastNear = near;
    m_checkState = near ? EState_Near : EState_Far;
    // One outcome per crossing: a near check that started far gives success on entering the range
    // and failure on leaving it.
    outcome = Holds(near) ? EMissionNodeOutcome_Success : EMissionNodeOutcome_Failure;
    if ((m_flags & kStopOnChange) != 0)
        proceed = 0;
    return kInterval;
}

void ProximityCheckNode::OnStop()
{
    // The disabled state has to outlast a stop, or a node with missing keys could run at its next
    // start.
    if (IsRegistered() && m_checkState != EState_Disabled)
        m_checkState = EState_Idle;
}

// Actor creation.

void ActorCreationNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_actor = nullptr;
    m_configured = reader.BindActor("Actor", m_actor);
    if (!reader.BindEnum("Activity", m_activity))
        m_activity = kActivate;
    if (!reader.BindFlags("Flags", m_flags))
        m_flags = 0;
    m_succeeded = false;
}

void ActorCreationNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    if (!m_configured || m_actor == nullptr)
    {
        proceed = 0;
        return;
    }
    if (IsRegistered())
        return;
    if (m_activity != kActivate)
    {
        m_actor->Deactivate();
        outcome = EMissionNodeOutcome_Success;
        proceed = 0;
        return;
    }
    // A refusal leaves outcome at none and proceed as it came, so that OnUpdate can try again one
    // step later.
    if (m_actor->Activate())
    {
        m_succeeded = true;
        outcome = EMissionNodeOutcome_Success;
        proceed = 0;
    }
}

int32_t ActorCreationNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    if (m_activity != kActivate || m_actor == nullptr)
        return 1;
    // After a success the updates do nothing more unless the repeatable flag is set; only
    // ReadProperties clears m_succeeded.
    if (m_succeeded && (m_flags & kRepeatableFlag) == 0)
        return 1;
    if (m_actor->Activate())
    {
        m_succeeded = true;
        outcome = EMissionNodeOutcome_Success;
        proceed = 0;
    }
    return 1;
}

// Vehicle editor.

void LaunchVeditNode::OnTrigger()
{
    m_launched = true;
    if (auto* const events = GetService<EventDispatcher>(EService_EventDispatcher))
        events->Post("vedit_enter");
}

static const StaticRegistration s_registration{[] {
    RegisterNodeClass<ProximityCheckNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<ActorCreationNode, EObjectPool_MissionNodesA>();
    RegisterObjectType(&CreateOnHeap<LaunchVeditNode, MissionNode>, LaunchVeditNode::kObjectType);
}};
