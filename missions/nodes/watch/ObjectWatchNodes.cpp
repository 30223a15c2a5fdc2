/*
 * Three watches share one property reader, which asks the subclass for its actor's key, and differ
 * in the test they apply. Props and switches are judged by their last prop event, collectables by
 * their pickup state.
 */
#include "missions/nodes/watch/ObjectWatchNodes.h"

#include "missions/entities/ActorQueries.h"
#include "missions/entities/PickupInstance.h"
#include "missions/files/PropertyReader.h"
#include "world/EntityInstance.h"

namespace
{
int32_t PropEventOf(EntityInstance* actor)
{
    // The cast gives null for a null actor as well, so callers such as the switch watch need no
    // check of their own.
    const ActorStateQuery* const state = dynamic_cast<const ActorStateQuery*>(actor);
    return state != nullptr ? state->GetLastPropEvent() : 0;
}
} // namespace

void ObjectWatchNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    if (!reader.BindActor(GetActorKey(), m_actor))
        m_actor = nullptr;
    if (!reader.BindEnum("Condition", m_condition))
        m_condition = 0;
    ReadWatchFlags(reader);
}

bool PropWatchNode::StateMeets(int32_t condition, int32_t state)
{
    switch (condition)
    {
    case 1:
        // State 0 meets this, so an actor that cannot report prop events does as well.
        return state != 1 && state != 2;
    case 2:
        return state == 1;
    case 3:
        return state == 2;
    default:
        return false;
    }
}

bool PropWatchNode::Evaluate()
{
    return m_actor != nullptr && StateMeets(m_condition, PropEventOf(m_actor));
}

bool CollectableWatchNode::Evaluate()
{
    // The type check must come before the static cast below.
    if (m_condition != 1 || m_actor == nullptr || m_actor->GetTypeId() != EEntityTypeId_Pickup)
        return false;
    return static_cast<const PickupInstance*>(m_actor)->GetPickupState() == PickupInstance::kPickupTaken;
}

bool SwitchWatchNode::Evaluate()
{
    return PropEventOf(m_actor) != 0;
}
