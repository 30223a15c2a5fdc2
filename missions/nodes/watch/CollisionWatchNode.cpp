/*
 * Counts matching impacts as they are reported and fires the node's wires for them later.
 * OnTrigger joins the listener list, OnImpact only raises m_pending, and Poll works that count
 * off. OnStop and the destructor leave the list again; m_listening records membership, so joining
 * and leaving happen once per run.
 */
#include "missions/nodes/watch/CollisionWatchNode.h"

#include "core/registry/ServiceTable.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/files/PropertyReader.h"
#include "missions/nodes/watch/WatchNodeSupport.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/EntityInstance.h"

namespace
{
ImpactListenerList* Listeners()
{
    return GetService<ImpactListenerList>(EWorldService_ImpactListenerList);
}

/// The physics body an actor collides with: a vehicle's, a character's seated in a vehicle (a
/// character has no body of its own), or what it answers as its body.
PhysicsBody* BodyOfActor(EntityInstance* actor)
{
    if (actor == nullptr)
        return nullptr;
    VehicleBody* vehicle = VehicleBodyOf(actor);
    // For a character this overwrites the lookup above, even with null, so one on foot falls
    // through to the interface query.
    if (const auto* const character = dynamic_cast<const CharacterInstance*>(actor); character != nullptr)
        vehicle = character->GetVehicle();
    if (vehicle != nullptr)
        return MainBodyOf(vehicle);
    return static_cast<PhysicsBody*>(actor->QueryInterface(EInterfaceKind_PhysicsBody));
}
} // namespace

CollisionWatchNode::~CollisionWatchNode()
{
    // The list holds a pointer to this node, which would dangle if the node were destroyed while
    // still listening.
    StopListening();
}

void CollisionWatchNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    if (!reader.BindActor("Actor", m_actor))
        m_actor = nullptr;
    if (!reader.BindEnum("Collision Type", m_collisionType))
        m_collisionType = 0;
    if (!reader.BindActorOrNone("Second Actor", m_secondActor))
        m_secondActor = nullptr;
    if (!reader.BindScalar("Impact Threshold", m_threshold))
        m_threshold = 0.0f;
    if (!reader.BindFlags("Flags", m_flags))
        m_flags = 0;
}

void CollisionWatchNode::OnTrigger()
{
    // A new trigger while listening discards reports not yet fired but does not add the node a
    // second time.
    m_pending = 0;
    if (m_listening)
        return;
    // A full list (five listeners) leaves the node deaf.
    ImpactListenerList* const listeners = Listeners();
    if (listeners == nullptr || listeners->GetCount() >= ImpactListenerList::kCapacity)
        return;
    listeners->Add(this);
    m_listening = true;
}

void CollisionWatchNode::OnStop()
{
    StopListening();
    m_pending = 0;
}

void CollisionWatchNode::StopListening()
{
    if (!m_listening)
        return;
    if (ImpactListenerList* const listeners = Listeners())
        listeners->Remove(this);
    // Cleared even when the list service is gone, so a later trigger can join again.
    m_listening = false;
}

int32_t CollisionWatchNode::Poll()
{
    // Registration is checked again on each round because the fired wires may stop this node.
    while (m_pending > 0 && IsRegistered())
    {
        // Counted down before firing: if the wires stop the node, OnStop zeroes the count, and a
        // decrement afterwards would leave -1.
        --m_pending;
        FireOutputs(EMissionNodeOutcome_Success);
        // With this flag one report fires and the rest are dropped when OnStop clears the count.
        if ((m_flags & kStopOnChange) != 0 && IsRegistered())
            Stop();
    }
    return 1;
}

// Resolved at each call, so the watched body changes when the character enters or leaves a
// vehicle.
PhysicsBody* CollisionWatchNode::GetWatchedObject() const
{
    return BodyOfActor(m_actor);
}

bool CollisionWatchNode::Counts(int32_t collisionType, float threshold, bool weaponHit, float magnitude,
                                const PhysicsBody* other, const PhysicsBody* expected, bool anyOther)
{
    // Such a hit passes whatever its strength or source. Type 2 does not exclude ordinary impacts,
    // which can still count by the tests below.
    if (collisionType == kWeaponHitType && weaponHit)
        return true;
    // The threshold itself does not count: at 50, an impulse of 50 is refused and 50.1 passes. A
    // NaN magnitude is refused too.
    if (!(magnitude > threshold))
        return false;
    return anyOther || (expected != nullptr && other == expected);
}

void CollisionWatchNode::OnImpact(PhysicsBody* other, const Vector4& /*impulse*/, float magnitude, bool weaponHit)
{
    const PhysicsBody* expected = nullptr;
    bool anyOther = false;
    // A second actor takes precedence over the player flag. If the chosen one yields no body,
    // expected stays null with anyOther false, so impulses match nothing instead of everything.
    if (m_secondActor != nullptr)
        expected = BodyOfActor(m_secondActor);
    else if ((m_flags & kPlayerVehicleFlag) != 0)
    {
        expected = MainBodyOf(PlayerCurrentVehicle());
    }
    else
        anyOther = true;
    if (Counts(m_collisionType, m_threshold, weaponHit, magnitude, other, expected, anyOther))
        ++m_pending;
}
