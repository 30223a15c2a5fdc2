/*
 * Looks after the drivers of the traffic population: finding them, removing them and deciding when
 * they leave their cars. RunOccupantPass matches each character to the agent of its vehicle,
 * restores a route after a release, applies impact damage and acts on DecideOccupantExit. Removal
 * goes through DropOccupant, which unties the driver from the police, the tracker and the
 * managers; RemoveOccupant also takes away the car it sat in unless that is taken. OnAreaLeft
 * receives agents and occupants alike and sorts them by type.
 */
#include "ai/population/roads/RoadNetwork.h"
#include "ai/population/traffic/TrafficOccupantExit.h"
#include "ai/population/traffic/TrafficPopulation.h"
#include "characters/Character.h"
#include "core/registry/ServiceTable.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/Spooling/StreamViewerTracker.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

#include <cmath>

namespace
{
/// The character's state while it rides.
constexpr int32_t kRidingState = 4;
/// An impact that hurts the driver.
constexpr float kHurtingImpact = 2.25e8f;
constexpr float kImpactDamage = 1.0f;
/// The door the driver gets out by, tested fully and partly open.
constexpr int32_t kExitDoor = 32;
constexpr float kDoorOpening = 0.8f;
constexpr float kNarrowDoorOpening = 0.65f;
constexpr int32_t kLeaveAction = 0;
} // namespace

TrafficOccupant* TrafficPopulation::FindOccupantOfAgent(const TrafficAgent& agent)
{
    VehicleBody* const vehicle = agent.GetLiveVehicle();
    for (uint32_t n = 0; n < m_occupants.Count(); ++n)
    {
        TrafficOccupant& occupant = m_occupants.At(n);
        const Character* const character = occupant.GetCharacter();
        // Matches by stored agent or by the vehicle the character sits in, so a driver whose agent
        // link was cleared is still found while in the car.
        if (occupant.GetAgent() == &agent ||
            (vehicle != nullptr && character != nullptr && character->GetCurrentVehicle() == vehicle))
            return &occupant;
    }
    return nullptr;
}

// Removes the driver alone and leaves the car to the caller. The occupant must not be used
// afterwards.
void TrafficPopulation::DropOccupant(TrafficOccupant& occupant)
{
    if (occupant.GetCharacter() != nullptr)
    {
        // The offender entry is looked up by the character, so it has to go before Release gives
        // the character up.
        if (PoliceResponse* police = GetService<PoliceResponse>(EWorldService_PoliceResponse))
            police->RemoveOffender(occupant.GetCharacter());
    }
    if (StreamViewerTracker* tracker = GetStreamViewerTracker())
        tracker->RemoveAreaOfInterest(&occupant, this);
    occupant.Release();
    m_occupants.Remove(&occupant);
}

// A null occupant or one no longer in the list is ignored, so a stale pointer does no more than
// fail the lookup.
void TrafficPopulation::RemoveOccupant(TrafficOccupant* occupant)
{
    if (occupant == nullptr || !m_occupants.Holds(occupant))
        return;
    const Character* const character = occupant->GetCharacter();
    // The vehicle is read now because DropOccupant releases the character, and with it the way to
    // the car.
    VehicleBody* const vehicle = character != nullptr ? character->GetCurrentVehicle() : nullptr;
    DropOccupant(*occupant);
    int32_t category = -1;
    // The driver is already out of the list here, so removing the agent does not find and drop the
    // same occupant again.
    TrafficAgent* const agent = FindAgentOfVehicle(vehicle, &category);
    if (agent != nullptr && !agent->IsTaken())
        RemoveAgentInCategory(agent, uint32_t(category));
}

void TrafficPopulation::RemoveOccupantOfCharacter(const CharacterInterface* character)
{
    for (uint32_t n = 0; character != nullptr && n < m_occupants.Count(); ++n)
    {
        if (m_occupants.At(n).GetCharacter() == character)
        {
            // The list has changed after this, so the walk must not go on.
            RemoveOccupant(&m_occupants.At(n));
            return;
        }
    }
}

// Frees one driver who is out of any car; those still in a vehicle are passed over. The answer is
// false when nobody is on foot.
bool TrafficPopulation::RemoveFarthestOccupant()
{
    bool hasViewer = false;
    const Vector4 viewer = ViewerPosition(hasViewer);
    TrafficOccupant* chosen = nullptr;
    float farthest = -1.0f;
    for (uint32_t n = 0; n < m_occupants.Count(); ++n)
    {
        TrafficOccupant& occupant = m_occupants.At(n);
        const Character* const character = occupant.GetCharacter();
        if (character == nullptr || character->GetCurrentVehicle() != nullptr)
            continue;
        const Vector4 offset = character->GetPositionValue().Subtract(viewer);
        // Without a viewer there is no distance to compare, so each candidate replaces the one
        // before and the last one in the list is taken.
        if (!hasViewer || offset.Dot3(offset) > farthest)
        {
            farthest = offset.Dot3(offset);
            chosen = &occupant;
        }
    }
    if (chosen == nullptr)
        return false;
    RemoveOccupant(chosen);
    return true;
}

void TrafficPopulation::ForgetLeftOccupants()
{
    for (uint32_t n = 0; n < m_occupants.Count(); ++n)
    {
        TrafficOccupant& occupant = m_occupants.At(n);
        const Character* const character = occupant.GetCharacter();
        // The linked vehicle must be gone too, so a driver who has no current vehicle but is still
        // linked to one keeps its agent.
        if (occupant.GetAgent() != nullptr && character != nullptr && character->GetCurrentVehicle() == nullptr &&
            character->GetLinkedVehicle() == nullptr)
            occupant.SetAgent(nullptr);
    }
}

// Update calls this on every 40th step, so a countdown that needs three questions takes three
// passes, 80 steps from the first to the last.
void TrafficPopulation::RunOccupantPass()
{
    for (uint32_t n = 0; n < m_occupants.Count(); ++n)
    {
        TrafficOccupant& occupant = m_occupants.At(n);
        Character* const character = occupant.GetCharacter();
        VehicleBody* const vehicle = character != nullptr ? character->GetCurrentVehicle() : nullptr;
        // A driver without a character or outside a traffic car gives no agent here and is left
        // alone.
        TrafficAgent* const agent = FindAgentOfVehicle(vehicle);
        if (agent == nullptr)
            continue;
        // ReleaseVehicle leaves the agent here when a moving car is given back. A route is added
        // only if it has no follower yet and its driver is riding.
        if (agent == m_pendingRouteAgent)
        {
            if (m_scheduler != nullptr && m_scheduler->FindFollowerOfAgent(agent) == nullptr &&
                character->GetState() == kRidingState && m_network != nullptr)
            {
                const RoadQueryResult lane = m_network->FindNearestLane(agent->GetPosition());
                if (lane.m_lane != nullptr &&
                    m_scheduler->AddFollower(*agent, *lane.m_lane, lane.m_direction == 0, true, true) != nullptr)
                    agent->SetRouteRequested(true);
            }
            // Cleared whether or not a lane was found, so each release gets one attempt.
            m_pendingRouteAgent = nullptr;
        }
        if (agent->GetImpact() > kHurtingImpact)
            character->TakeDamage(kImpactDamage, false);
        // Set anew on each pass from the health after any damage above, since SetModeFromState
        // reads this flag to choose the mode.
        if (character->GetHealth() <= 0.0f)
            agent->SetOccupantDisabled();
        else
            agent->ClearOccupantDisabled();
        // A disabled driver, or one in any state but riding, is not asked, so its patience does
        // not run down.
        if (agent->IsOccupantDisabled() || character->GetState() != kRidingState)
            continue;
        OccupantExitScene scene;
        scene.m_health = character->GetHealth();
        scene.m_position = character->GetPositionValue();
        // A driver gets out before the player on foot; stopping at the lights in front of the
        // player's car does not empty the traffic.
        scene.m_player = m_viewerCharacterNear && m_viewerCharacterOnFoot ? &m_viewerCharacterPosition : nullptr;
        scene.m_pedestrians = GetService<PedestrianManager>(EWorldService_PedestrianManager);
        const OccupantExit exit = DecideOccupantExit(occupant, *agent, scene);
        if (!exit.m_leave)
            continue;
        int32_t side = exit.m_side;
        // The side is given up only if the door is blocked at both openings; if it can open to
        // 0.65 the driver still flees. Otherwise it gets out normally.
        if (side != OccupantExit::kNoSide && vehicle->IsDoorBlocked(kExitDoor, kDoorOpening) &&
            vehicle->IsDoorBlocked(kExitDoor, kNarrowDoorOpening))
            side = OccupantExit::kNoSide;
        // Out it gets, fleeing to the side when one was chosen; the car stays where it stopped.
        character->RequestVehicleAction(kLeaveAction, side != OccupantExit::kNoSide ? 1 : 0, side);
        // Without its driver the car must not go on along its route, so its follower is cancelled.
        if (m_scheduler != nullptr)
            m_scheduler->CancelFollower(*agent, m_sections);
    }
}

void TrafficPopulation::OnAreaLeft(TrackedArea* area)
{
    // The tracker reports agents and occupants through the same base, so the cast decides which
    // rule applies.
    if (auto* const agent = dynamic_cast<TrafficAgent*>(area))
    {
        // A car the player has taken, or one that characters are still tied to, outlives leaving
        // the area.
        if (!agent->IsTaken() && !IsTiedByCharacters(*agent))
            RemoveAgent(agent);
        return;
    }
    auto* const occupant = dynamic_cast<TrafficOccupant*>(area);
    if (occupant == nullptr || !m_occupants.Holds(occupant))
        return;
    const Character* const character = occupant->GetCharacter();
    const TrafficAgent* const agent =
        character != nullptr ? FindAgentOfVehicle(character->GetCurrentVehicle()) : nullptr;
    // A driver sitting in a taken car stays with it. Otherwise RemoveOccupant takes the driver and
    // any traffic car it sits in.
    if (agent == nullptr || !agent->IsTaken())
        RemoveOccupant(occupant);
}
