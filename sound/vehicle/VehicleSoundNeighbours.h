#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

class TrafficAgent;
class VehicleBody;
struct HandlingBlock;

/// An engine the traffic drives out of sight: where it is, how fast it goes and what it is.
struct EngineAgentMotion
{
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    float m_speed = 0.0f;
    uint32_t m_modelId = 0;
    const HandlingBlock* m_handling = nullptr;
};

/// What the vehicle sounds ask of the world: the vehicles and the traffic's virtual agents near the
/// listener, and the player's vehicle. The game installs its own; this one finds nothing.
class VehicleSoundNeighbours
{
public:
    virtual ~VehicleSoundNeighbours() = default;
    /// At most `max` vehicles within `radius` of the point, nearest first.
    virtual int32_t FindVehiclesNear(const Vector4& /*point*/, VehicleBody** /*out*/, int32_t /*max*/,
                                     float /*radius*/) const
    {
        return 0;
    }
    virtual VehicleBody* GetPlayerVehicle() const { return nullptr; }
    /// At most `max` virtual traffic agents within `radius` of the point, nearest first.
    virtual uint32_t CollectVirtualAgents(const Vector4& /*point*/, TrafficAgent** /*out*/, uint32_t /*max*/,
                                          float /*radius*/) const
    {
        return 0;
    }
    /// False when the agent is no longer a virtual agent of the traffic (the address is only
    /// compared until then) or has no vehicle definition.
    virtual bool GetAgentMotion(const TrafficAgent* /*agent*/, EngineAgentMotion& /*out*/) const { return false; }

    /// Null restores the one that finds nothing.
    static void Install(const VehicleSoundNeighbours* neighbours);
    static const VehicleSoundNeighbours& Get();
};
