// The vehicle sounds hear of the world's vehicles, the player's one and the traffic's virtual
// agents through these links.

#include "ai/population/traffic/TrafficAgent.h"
#include "ai/population/traffic/TrafficPopulation.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/registry/StaticRegistration.h"
#include "sound/vehicle/VehicleSoundNeighbours.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/GameWorld.h"

namespace
{
// Forwards the sound code's questions to the vehicle system, the game world and the traffic,
// looking each one up per call and keeping no state. When one of them is absent the answer is
// zero, null or false, so the caller simply finds nothing nearby.
class WorldVehicleSoundNeighbours final : public VehicleSoundNeighbours
{
public:
    // The count returned is what tells the caller how much of the array was filled; without a
    // vehicle system it is 0 and the array isn't written.
    int32_t FindVehiclesNear(const Vector4& point, VehicleBody** out, int32_t max, float radius) const override
    {
        const VehicleSystem* const vehicles = VehicleSystem::Get();
        return vehicles != nullptr ? vehicles->FindVehiclesNear(point, out, max, radius) : 0;
    }

    VehicleBody* GetPlayerVehicle() const override
    {
        const GameWorld* const world = GameWorld::Get();
        const CharacterInterface* const player = world != nullptr ? world->GetPlayerCharacter() : nullptr;
        return player != nullptr ? player->GetCurrentVehicle() : nullptr;
    }

    uint32_t CollectVirtualAgents(const Vector4& point, TrafficAgent** out, uint32_t max, float radius) const override
    {
        TrafficPopulation* const traffic = TrafficPopulation::Get();
        return traffic != nullptr ? traffic->CollectNearestVirtualAgents(point, out, max, radius) : 0;
    }

    bool GetAgentMotion(const TrafficAgent* agent, EngineAgentMotion& out) const override
    {
        // An agent the traffic has removed since the slot took it (or has made live) is gone.
        const TrafficPopulation* const traffic = TrafficPopulation::Get();
        // This test must come before the agent is used: the pointer may be left over from an
        // earlier collection, so it is only handed to the traffic for checking until the traffic
        // confirms it.
        if (traffic == nullptr || !traffic->IsVirtualAgent(agent))
            return false;
        const VehicleDefinition* const definition = agent->GetDefinition();
        if (definition == nullptr)
            return false;
        // The output is written only from here on, so a false return leaves it unchanged.
        out.m_position = agent->GetPosition();
        out.m_velocity = agent->GetVelocity();
        out.m_speed = agent->GetSpeed();
        out.m_modelId = definition->GetModelId();
        // A pointer into the vehicle's definition, not a copy, so it must not be used after that
        // definition is gone.
        out.m_handling = &definition->GetHandling();
        return true;
    }
};

const WorldVehicleSoundNeighbours s_neighbours;
} // namespace

static const StaticRegistration s_registration{[] { VehicleSoundNeighbours::Install(&s_neighbours); }};
