/*
 * Tests whether an actor is inside a volume and spaces the tests by how far outside it is.
 * Evaluate stores the next wait in m_wait, and GetInterval hands it to the base watch. OnStart and
 * Poll step in before the base class to hold off testing while the player target is zero.
 */
#include "missions/nodes/watch/AreaWatchNode.h"

#include "core/maths/Vector4.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/entities/ActorQueries.h"
#include "missions/entities/MissionEntity.h"
#include "missions/files/PropertyReader.h"
#include "missions/nodes/watch/WatchNodeSupport.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/EntityInstance.h"

#include <cmath>

void AreaWatchNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_actor = nullptr;
    m_volume = nullptr;
    // Both actors must bind; if "Actor" fails, "Volume" is not even looked up and stays null.
    m_configured = reader.BindActor("Actor", m_actor) && reader.BindActor("Volume", m_volume);
    ReadWatchFlags(reader);
}

void AreaWatchNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (!m_configured)
    {
        outcome = EMissionNodeOutcome_None;
        proceed = 0;
        return;
    }
    if (!IsRegistered() && IsPlayerHeldTargetZero())
    {
        // Registers without testing; the updates wait for the player.
        m_wait = kLongestWait;
        outcome = EMissionNodeOutcome_Pending;
        return;
    }
    WatchNode::OnStart(proceed, outcome);
}

int32_t AreaWatchNode::Poll()
{
    // Returning before the base Poll skips Evaluate, so m_wait keeps its value.
    if (IsPlayerHeldTargetZero())
        return kLongestWait;
    return WatchNode::Poll();
}

// Gives 1 for 0.4, 37 for 37.9 and 120 for 500. The negated comparison also sends a NaN distance
// to the longest wait instead of into the integer cast.
int32_t AreaWatchNode::WaitForDistance(float distance)
{
    // Within a metre int(distance) would be 0, which the active node set takes as "never again".
    if (!(distance < float(kLongestWait)))
        return kLongestWait;
    return distance < 1.0f ? 1 : int32_t(distance);
}

bool AreaWatchNode::Evaluate()
{
    const VolumeInterface* const volume = VolumeOf(m_volume);
    if (volume == nullptr || m_actor == nullptr)
    {
        m_wait = 1;
        return false;
    }
    Vector4 position = GetInstancePosition(m_actor);
    if (const auto* const character = dynamic_cast<const CharacterInstance*>(m_actor))
    {
        // The vehicle's position replaces the character's own when it is seated.
        if (const VehicleBody* const vehicle = character->GetVehicle())
            vehicle->GetPosition(position);
    }
    const float distance = volume->Distance(position);
    const bool inside = distance <= 0.0f;
    // The boundary counts as inside, and an actor inside is tested every tick so that its leaving
    // is noticed at once.
    m_wait = inside ? 1 : WaitForDistance(distance);
    return inside;
}
