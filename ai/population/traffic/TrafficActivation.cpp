/*
 * Decides which traffic agents have a real vehicle body and which exist only as a snapshot.
 * UpdateLiveZones rebuilds the zone list, has JudgeZones weigh each agent against it, and then
 * calls MakeAgentLive or MakeAgentVirtual. The zones are shared through members, and their order
 * matters: the player comes first when present, then the camera, then zones that count only near
 * those two. MakeHitAgentLive wakes an agent lying on a given line, outside the zone pass.
 * RunRemovalPass drops disturbed agents once they are out of view.
 */
#include "ai/population/traffic/TrafficHazards.h"
#include "ai/population/traffic/TrafficPopulation.h"
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceTable.h"
#include "physics/queries/RayQuery.h"
#include "physics/world/PhysicsWorld.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleDefinitionCache.h"
#include "vehicles/VehicleModelQueries.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/GameWorld.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/WorldInstanceLists.h"

#include <algorithm>
#include <cmath>

namespace
{
// The square of 150; an agent this close to a near zone is also judged against the remaining
// zones.
constexpr float kNearReachSquared = 22500.0f;
// The square of 100, compared with a squared distance in SwapReservedModel.
constexpr float kSwapReachSquared = 10000.0f;
// Cosine of 45 degrees, used both for the cone ahead of a yielding zone and for the agent's own
// facing.
constexpr float kYieldCosine = 0.70710677f;
constexpr float kHitZoneImpact = 4e6f;
constexpr float kCameraZoneBehind = 5.0f;
constexpr float kCameraZoneSpeed = 50.0f;
constexpr float kHeavyImpact = 2.5e7f;
// A mask, not a number of bits: it keeps the lowest three bits of the colour, so 0x2D gives index
// 5.
constexpr uint32_t kPaintIndexBits = 7;
constexpr int32_t kGroundCastSteps = 6;
constexpr int32_t kGroundCastRefinements = 4;
/// The mode both channels of a traffic vehicle with a driver read.
constexpr int32_t kDrivenMode = 9;
void SwitchLamps(VehicleBody& vehicle, const auto& lamps, bool on)
{
    for (const int32_t lamp : lamps)
        vehicle.SetLightsById(lamp, on, false);
}

/// A live vehicle needs the world's ground under it: where the ground has not come in yet (far
/// from the streaming focus) it would fall through, so the agent stays virtual there.
bool HasGroundBelow(const Vector4& position)
{
    PhysicsWorld* const physics = PhysicsWorld::GetCurrent();
    // Without a physics world there is nothing to test against, so the agent is not held back.
    if (physics == nullptr)
        return true;
    // The ray starts a little above the position, so ground level with the vehicle's origin or
    // slightly higher is still found.
    const RayDescriptor ray{nullptr, Vector4{position.x, position.y + VehicleSystem::kCastLift, position.z, 0.0f},
                            Vector4{0.0f, -1.0f, 0.0f, 0.0f}, VehicleSystem::kCastLength, VehicleSystem::kCastFilter};
    RayCastResult result{};
    physics->RayCast(ray, result, kGroundCastSteps, 0.0f, nullptr, nullptr, kGroundCastRefinements);
    // Only a distance short of the full cast length counts as ground.
    return result.m_distance < VehicleSystem::kCastLength;
}
} // namespace

// Weighs one agent against the zones in list order. The first nearCount zones are always open to
// judging; the later ones count only if one of those was within 150. An activating zone ends the
// walk at once, so the nearest distance and the yield flags then hold only what earlier zones
// gave.
TrafficZoneVerdict JudgeZones(const TrafficZone* zones, uint32_t count, uint32_t nearCount, const Vector4& position,
                              const Vector4& forward)
{
    TrafficZoneVerdict verdict;
    bool near = false;
    uint32_t z = 0;
    for (; z < count; ++z)
    {
        const TrafficZone& zone = zones[z];
        if (z >= nearCount && !near)
            break;
        const Vector4 offset = position.Subtract(zone.m_position);
        const float d2 = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
        // The offset runs from the zone to the agent, so a positive product means the zone is
        // moving towards the agent's side. A zone at rest has nothing ahead.
        const bool ahead = zone.m_velocity.Dot3(offset) > 0.0f;
        if (z < nearCount && d2 < kNearReachSquared)
            near = true;
        const bool counts = zone.m_train || ahead;
        // The activation radius is smaller than the hold radius, so an agent at the edge does not
        // flip between states. With 400 and 625, an agent 22 ahead has a squared distance of 484:
        // it is not woken, but if already live it stays so.
        if (counts && d2 < zone.m_activateSquared)
        {
            verdict.m_shouldLive = true;
            verdict.m_mayDemote = false;
            break;
        }
        if (counts && d2 < zone.m_holdSquared)
            verdict.m_mayDemote = false;
        verdict.m_nearestSquared = std::min(verdict.m_nearestSquared, d2);
        // Once a yielding zone was found behind the agent, later zones skip the yield test but
        // still update the nearest distance.
        if (!zone.m_yield || verdict.m_yieldBehind)
            continue;
        const float speedSquared = zone.m_velocity.Dot3(zone.m_velocity);
        // The agent must be within three times the zone's speed, the way covered in three seconds:
        // at speed 10 that is 30, or 900 squared. A zone at rest fails here too, which keeps the
        // division by its speed below from dividing by zero.
        if (!(d2 < 9.0f * speedSquared) || d2 <= 0.0f)
            continue;
        const Vector4 unit = offset.Scale3(1.0f / std::sqrt(d2));
        // Only agents within 45 degrees of the zone's direction of travel are asked to yield.
        if (unit.Dot3(zone.m_velocity.Scale3(1.0f / std::sqrt(speedSquared))) <= kYieldCosine)
            continue;
        const float facing = forward.Dot3(unit);
        // The unit vector points from the zone to the agent. An agent facing against it looks
        // towards the zone, which makes the zone oncoming; one facing along it has the zone coming
        // up from behind.
        if (facing < -kYieldCosine)
            verdict.m_yieldOncoming = true;
        else if (facing > kYieldCosine)
            verdict.m_yieldBehind = true;
    }
    verdict.m_stoppedAt = z;
    return verdict;
}

// Rebuilds the zones from nothing. The order is part of the contract: SwapReservedModel reads the
// player from index 0, and JudgeZones treats the first m_nearZoneCount entries as the near ones.
void TrafficPopulation::BuildZones()
{
    m_zoneCount = 0;
    m_playerZone = false;
    auto add = [this](const Vector4& position, const Vector4& velocity, float hold, float activate, bool yield,
                      bool train) {
        // A full list drops further zones silently, so sources added earlier take precedence.
        if (m_zoneCount < kMaxZones)
            m_zones[m_zoneCount++] = TrafficZone{position, velocity, hold, activate, yield, train};
    };
    if (GameWorld* world = GameWorld::Get())
    {
        if (PlayerObject* player = world->GetPlayer(0))
        {
            if (player->GetCharacter() != nullptr)
            {
                Vector4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
                player->GetCharacter()->GetVelocity(velocity);
                // Radii are passed as squares: hold within 25, activate within 20.
                add(player->GetCharacter()->GetPositionValue(), velocity, 625.0f, 400.0f, false, false);
                m_playerZone = true;
            }
        }
    }
    if (const Camera* camera = GetCurrentCamera())
    {
        const Matrix44 matrix = camera->GetMatrix();
        // The camera looks along its negated third row.
        const Vector4 view = matrix.m_rows[2].Negate3();
        Vector4 position = matrix.m_rows[3].Subtract(view.Scale3(kCameraZoneBehind));
        position.w = 1.0f;
        // The velocity is made up from the view direction, so that ahead means in front of the
        // camera even while it stands still. Placing the zone 5 behind the eye makes agents right
        // beside the camera count as ahead too.
        add(position, view.Scale3(kCameraZoneSpeed), 625.0f, 400.0f, false, false);
    }
    // Taken after the player and camera and before everything else; a zone added above this line
    // would become a near one.
    m_nearZoneCount = m_zoneCount;
    // The vehicles the vehicle AI drives for characters.
    if (const auto* ai = GetService<VehicleAiManager>(EWorldService_VehicleAiManager))
    {
        Vector4 position;
        Vector4 velocity;
        for (uint32_t n = 0; ai->GetDrivenVehicle(n, position, velocity); ++n)
            add(position, velocity, 625.0f, 400.0f, true, false);
    }
    // Trains: none run until the missions place them.
    for (const CategoryList& list : m_categories)
    {
        for (uint32_t n = 0; n < list.Count(); ++n)
        {
            const TrafficAgent& agent = list.At(n);
            const Vector4 velocity = agent.GetVelocity();
            // A live vehicle that was hit hard and still moves faster than 1 becomes a zone
            // itself, so agents in its path get real bodies before it reaches them.
            if (agent.GetLiveVehicle() != nullptr && agent.GetImpact() > kHitZoneImpact &&
                velocity.Dot3(velocity) > 1.0f)
                add(agent.GetPosition(), velocity, 625.0f, 400.0f, false, false);
        }
    }
    if (auto* instances = GetService<WorldInstanceLists>(EWorldService_WorldInstanceLists))
    {
        WorldInstanceLists::Kind4Or6Iterator iterator;
        WorldInstanceLists::Kind4Or6Item item;
        // Stops as soon as the list is full, since add would drop the remaining items anyway.
        while (m_zoneCount < kMaxZones && instances->NextKind4Or6(iterator, item))
            add(item.m_position, item.m_velocity, 625.0f, 400.0f, false, false);
    }
}

bool TrafficPopulation::SwapReservedModel(TrafficAgent& agent)
{
    // At the player's zone: a virtual agent of a model the vehicle system keeps back takes a loaded
    // model in its place unless it is near and ahead of the player; without one it goes.
    const VehicleSystem* const vehicles = VehicleSystem::Get();
    const VehicleDefinition* const old = agent.GetSnapshot().m_definition;
    // True means the agent may stay as it is. Only a reserved model without a usable replacement
    // gives false, upon which UpdateLiveZones removes the agent.
    if (!m_playerZone || vehicles == nullptr || old == nullptr || agent.GetLiveVehicle() != nullptr ||
        !vehicles->IsModelReserved(old->GetModelId()))
        return true;
    // Index 0 is the player only while m_playerZone is set, which was tested above.
    const TrafficZone& player = m_zones[0];
    const Vector4 offset = agent.GetPosition().Subtract(player.m_position);
    if (offset.Dot3(offset) <= kSwapReachSquared && player.m_velocity.Dot3(offset) > 0.0f)
        return true;
    const uint32_t replacement = FindClosestLoadedVehicleModel(old->GetModelId());
    const auto* const cache = GetService<VehicleDefinitionCache>(EVehicleService_DefinitionCache);
    const VehicleDefinition* const definition =
        replacement != kNoModel && cache != nullptr ? cache->GetDefinition(replacement) : nullptr;
    if (definition == nullptr)
        return false;
    EntitySnapshot& snapshot = agent.GetSnapshot();
    // Models rest at different heights. From 0.5 to 0.8 all three poses rise by 0.3, so none of
    // them keeps the old model's height.
    const float rise = definition->GetRestHeight(false) - old->GetRestHeight(false);
    for (Matrix44* pose : {&snapshot.m_previous, &snapshot.m_next, &snapshot.m_current})
        pose->m_rows[3].y += rise;
    // The colour index belongs to the old model, so it is matched to the closest paint of the
    // replacement rather than carried over.
    snapshot.m_colour =
        uint32_t(FindClosestPaintColour(old->GetModelId(), int32_t(snapshot.m_colour & kPaintIndexBits), replacement));
    snapshot.m_definition = definition;
    // The box has to follow the new definition, because MakeHitAgentLive tests against the
    // snapshot's dimensions.
    snapshot.SetBoxFrom(definition);
    return true;
}

// Tells whether the wheel occupant or occupant 1 has a linked vehicle; one is enough to keep the
// agent live. A virtual agent has no body to look in and is never tied.
bool TrafficPopulation::IsTiedByCharacters(const TrafficAgent& agent) const
{
    VehicleBody* const vehicle = agent.GetLiveVehicle();
    if (vehicle == nullptr)
        return false;
    const CharacterInterface* const driver = vehicle->GetOccupantAtWheel();
    if (driver != nullptr && driver->GetLinkedVehicle() != nullptr)
        return true;
    const CharacterManager* const characters = CharacterManager::Get();
    const CharacterInterface* const passenger =
        characters != nullptr ? characters->GetVehicleOccupant(vehicle, 1) : nullptr;
    return passenger != nullptr && passenger->GetLinkedVehicle() != nullptr;
}

// One pass over all agents: clear the yield flags, swap or remove reserved models, judge the
// zones, then change state where the verdict asks for it.
void TrafficPopulation::UpdateLiveZones()
{
    ++m_activationRuns;
    // Must come before the loop, as both SwapReservedModel and JudgeZones read the zones. They are
    // not rebuilt while the pass runs.
    BuildZones();
    // Agents may go while the pass runs (a reserved model without a stand-in, room made for a
    // vehicle): the pass works from a list taken first and skips those no longer held.
    TrafficAgent* agents[kCategoryCount * kCategoryCapacity];
    uint8_t categories[kCategoryCount * kCategoryCapacity];
    uint32_t count = 0;
    for (uint32_t c = 0; c < kCategoryCount; ++c)
    {
        for (uint32_t n = 0; n < m_categories[c].Count(); ++n)
        {
            agents[count] = &m_categories[c].At(n);
            categories[count++] = uint8_t(c);
        }
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        TrafficAgent* const agent = agents[i];
        // The pointer may belong to an agent removed earlier in this pass, so the list is asked
        // before anything is read through it.
        if (!m_categories[categories[i]].Holds(agent))
            continue;
        agent->SetYieldFlags(false, false);
        if (!SwapReservedModel(*agent))
        {
            RemoveAgent(agent);
            continue;
        }
        const TrafficZoneVerdict verdict =
            JudgeZones(m_zones, m_zoneCount, m_nearZoneCount, agent->GetPosition(), agent->GetForward());
        agent->SetYieldFlags(verdict.m_yieldOncoming, verdict.m_yieldBehind);
        agent->SetNearestZone(verdict.m_nearestSquared);
        VehicleBody* const vehicle = agent->GetLiveVehicle();
        if (vehicle == nullptr)
        {
            if (verdict.m_shouldLive)
                MakeAgentLive(*agent);
            // An agent woken now is not considered for demotion until a later pass. One that could
            // not be woken stays virtual and is tried again when a pass next asks for it.
            continue;
        }
        // The zones only permit demotion. Having been taken or hit, being off its route, a
        // disabled occupant, any damage or a tie to characters each suffices to keep the body.
        if (verdict.m_mayDemote && !agent->WasTaken() && !agent->WasHit() && !agent->IsOffRoute() &&
            !agent->IsOccupantDisabled() && !(vehicle->GetDamageLevel(false) > 0.0f) && !IsTiedByCharacters(*agent))
            MakeAgentVirtual(*agent);
    }
}

// Gives the agent a vehicle body built from its snapshot. True also covers an agent that was live
// already; on false it remains virtual, with only its current pose refreshed.
bool TrafficPopulation::MakeAgentLive(TrafficAgent& agent)
{
    if (agent.GetLiveVehicle() != nullptr)
        return true;
    EntitySnapshot& snapshot = agent.GetSnapshot();
    if (snapshot.m_definition == nullptr)
        return false;
    // The ground test and the spawn both read the current pose, so it has to be brought up to date
    // first.
    agent.RefreshCurrentPose();
    const Matrix44& pose = snapshot.m_current;
    if (!HasGroundBelow(pose.m_rows[3]))
        return false;
    auto spawn = [&] {
        return TrafficAgent::SpawnTrafficVehicle(false, *snapshot.m_definition, pose.m_rows[3], pose.m_rows[0],
                                                 pose.m_rows[1], pose.m_rows[2], snapshot.m_velocity,
                                                 snapshot.m_colour);
    };
    VehicleBody* vehicle = spawn();
    // A failed spawn is tried once more, and only if an agent could be removed to make room.
    if (vehicle == nullptr && RemoveFarthestAgent(true))
        vehicle = spawn();
    if (vehicle == nullptr)
        return false;
    // Both indicator groups flash until the route follower's indicator routine takes over.
    const bool indicating = snapshot.m_indicator1 != 0 || snapshot.m_indicator2 != 0;
    // The new body takes over the lamp state kept in the snapshot, so headlamps and brake lamps do
    // not change as the agent goes live.
    SwitchLamps(*vehicle, TrafficLamps::kHeadlamps, snapshot.m_headlamps != 0);
    SwitchLamps(*vehicle, TrafficLamps::kBrakeLamps, snapshot.m_brakeLamps != 0);
    SwitchLamps(*vehicle, TrafficLamps::kIndicators1, indicating);
    SwitchLamps(*vehicle, TrafficLamps::kIndicators2, indicating);
    // The hazard entry is tied to an address. The snapshot's entry goes out before the vehicle's
    // comes in, so the agent is not listed twice.
    TrafficHazards::Unregister(EHazardKind_Vehicle, &snapshot);
    agent.AttachVehicle(vehicle);
    TrafficHazards::Register(EHazardKind_Vehicle, vehicle);
    TrafficOccupant* const occupant = FindOccupantOfAgent(agent);
    // The driven modes are set only if the occupant became a character; a vehicle without one
    // keeps its modes.
    if (occupant != nullptr && occupant->MakeCharacter())
    {
        if (Character* const driver = occupant->GetCharacter())
            driver->SetVehicleColour(snapshot.m_colour);
        agent.SetModeA(kDrivenMode);
        agent.SetModeB(kDrivenMode);
    }
    return true;
}

// The reverse of MakeAgentLive: releases the occupant, moves the hazard entry and detaches the
// vehicle. A virtual agent is left alone.
void TrafficPopulation::MakeAgentVirtual(TrafficAgent& agent)
{
    if (agent.GetLiveVehicle() == nullptr)
        return;
    // Done while the vehicle is still attached to the agent.
    if (TrafficOccupant* occupant = FindOccupantOfAgent(agent))
        occupant->Release();
    // GetPositioned is asked anew on each side of Detach, so the entry removed belongs to the live
    // state and the one added to the virtual state.
    TrafficHazards::Unregister(EHazardKind_Vehicle, &agent.GetPositioned());
    const TrafficRouteFollower* const follower =
        m_scheduler != nullptr ? m_scheduler->FindFollowerOfAgent(&agent) : nullptr;
    // Without a scheduler or a follower the agent is detached with no route and an offset of zero.
    agent.Detach(follower != nullptr ? &follower->GetRoute() : nullptr,
                 follower != nullptr ? follower->m_lateralOffset : 0.0f);
    TrafficHazards::Register(EHazardKind_Vehicle, &agent.GetPositioned());
}

// Looks for a virtual agent on the line from origin along direction and makes it live. The
// direction must have unit length, because the projection is used directly as a distance.
void TrafficPopulation::MakeHitAgentLive(const Vector4& origin, const Vector4& direction)
{
    TrafficAgent* hit = nullptr;
    for (CategoryList& list : m_categories)
    {
        for (uint32_t n = 0; n < list.Count(); ++n)
        {
            TrafficAgent& agent = list.At(n);
            if (agent.GetLiveVehicle() != nullptr)
                continue;
            agent.RefreshCurrentPose();
            const Matrix44& pose = agent.GetSnapshot().m_current;
            const Vector4 offset = pose.m_rows[3].Subtract(origin);
            const float b = offset.Dot3(direction);
            // Written as negations so that NaN is rejected along with agents behind the origin.
            if (!(b > 0.0f) || !(b < 1e9f))
                continue;
            // The vector from the agent to the closest point of the line. From origin zero along
            // z, an agent at (1, 0, 30) gives a distance of 30 and a miss of (-1, 0, 0), which is
            // then split along the agent's own axes.
            const Vector4 miss = origin.Add3(direction.Scale3(b)).Subtract(pose.m_rows[3]);
            const float side = miss.Dot3(pose.m_rows[0]);
            const float up = miss.Dot3(pose.m_rows[1]);
            const float along = miss.Dot3(pose.m_rows[2]);
            const EntitySnapshot& box = agent.GetSnapshot();
            if (side * side < 0.5f * box.m_width && up * up < 0.5f * box.m_height &&
                along * along < 0.5f * box.m_length)
                hit = &agent;
        }
    }
    // Waits until the loops are done, because MakeAgentLive may remove an agent to make room and
    // so alter the lists being walked.
    if (hit != nullptr)
        MakeAgentLive(*hit);
}

// Removes disturbed agents that were never taken, once they are out of the camera's view and far
// enough off. Without a camera nothing is removed, though the run is still counted.
void TrafficPopulation::RunRemovalPass()
{
    ++m_removalRuns;
    const Camera* const camera = GetCurrentCamera();
    if (camera == nullptr)
        return;
    const Matrix44 matrix = camera->GetMatrix();
    const Vector4 view = matrix.m_rows[2].Negate3();
    const Vector4 eye = matrix.m_rows[3];
    for (uint32_t c = 0; c < kCategoryCount; ++c)
    {
        CategoryList& list = m_categories[c];
        // Runs from the end so that removing an agent leaves the indices still to be visited in
        // place.
        for (uint32_t n = list.Count(); n-- > 0;)
        {
            TrafficAgent& agent = list.At(n);
            if (!agent.IsDisturbed() || agent.IsTaken() || agent.WasTaken())
                continue;
            const Vector4 offset = agent.GetPosition().Subtract(eye);
            // Behind includes exactly beside the camera, and the agent must be at least 30 away,
            // 900 squared.
            const bool behind = view.Dot3(offset) <= 0.0f && offset.Dot3(offset) >= 900.0f;
            // A moving agent needs a disabled occupant, nobody at the wheel, and either a lost
            // route or a heavy impact. In the other categories the heavy impact alone is enough.
            const bool done = c == kMovingCategory ? agent.IsOccupantDisabled() && !agent.HasCharacterAtWheel() &&
                                                         (agent.IsOffRoute() || agent.GetImpact() > kHeavyImpact)
                                                   : agent.GetImpact() > kHeavyImpact;
            if (done && behind)
                RemoveAgent(&agent);
        }
    }
}
