#pragma once

// The nodes that move a mission character: walk a path, walk up to a vehicle door and get in, and
// get out of a vehicle and walk away. They answer the motion model of their character's controllers
// and re-anchor it on every update.
#include "missions/nodes/characters/CharacterControlNode.h"

#include <cstdint>

class PathInstance;
class VehicleInstance;

/// The speed of "Speed Type": 1 walk, 2 run, 3 sprint (0 for other values).
float CharacterSpeedOfKind(const CharacterInstance& character, int32_t speedType);

/// Holds the step at zero while the heading error is at least (path move) or more than (door
/// approach, get-out walk) 45 degrees, so that the character first turns on the spot.
inline constexpr float kStepHoldError = 0.7853982f;

class CharacterPathMoveNode final : public CharacterControlNode
{
public:
    static constexpr int32_t kObjectType = 146;
    static constexpr uint32_t kModeFlag = 1u << 16;
    static constexpr float kOnPath = 0.05f;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;

    bool IsReversed() const { return m_reverse; }
    bool IsMovingToStart() const { return m_moveToStart; }
    const Vector4& GetStep() const { return m_step; }

private:
    float StartParameter() const { return m_reverse ? m_higher : m_lower; }
    float EndParameter() const { return m_reverse ? m_lower : m_higher; }

    PathInstance* m_path = nullptr;
    EntityInstance* m_strafeTarget = nullptr;
    float m_lower = 0.0f;
    float m_higher = 0.0f;
    bool m_reverse = false;
    bool m_initialMoveTo = false;
    bool m_moveToStart = false;
    int32_t m_repeat = 0;
    float m_speed = 0.0f;
    int32_t m_speedType = 0;
    bool m_configured = false;
};

/// Where a vehicle's door is approached: the point beside door n and the heading that faces the
/// vehicle from it.
struct DoorApproach
{
    Vector4 m_point{0.0f, 0.0f, 0.0f, 1.0f};
    float m_heading = 0.0f;
};
DoorApproach GetDoorApproach(const VehicleInstance& vehicle, int32_t door, int32_t tick);

/// The walk round a vehicle's enlarged footprint to a door's approach point, in the vehicle's frame
/// (x across, z along): the goal of this update.
struct FootprintWalk
{
    /// The footprint's half extents and the corner push.
    float m_halfWidth = 0.0f;
    float m_halfLength = 0.0f;
    bool m_lyingBike = false;
    /// -1: straight to the approach point; else the corner walked to.
    int32_t m_corner = -1;
    Vector4 m_goal{0.0f, 0.0f, 0.0f, 1.0f};
};
FootprintWalk PlanFootprintWalk(const Vector4& character, const Vector4& approach, float width, float length,
                                bool lyingBike);

class CharacterGetIntoVehicleNode final : public CharacterControlNode
{
public:
    static constexpr int32_t kObjectType = 151;
    static constexpr uint32_t kFailFlag = 1u << 4;
    static constexpr uint32_t kModeFlag = 1u << 16;
    static constexpr int32_t kEntryUpdates = 300;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;

    bool IsEntering() const { return m_entering; }
    int32_t GetEntryCount() const { return m_entryCount; }
    const FootprintWalk& GetWalk() const { return m_walk; }

private:
    VehicleInstance* m_target = nullptr;
    int32_t m_door = 0;
    uint32_t m_flags = 0;
    int32_t m_speedType = 0;
    bool m_entering = false;
    int32_t m_entryCount = 0;
    Vector4 m_startPosition{0.0f, 0.0f, 0.0f, 1.0f};
    FootprintWalk m_walk;
    bool m_configured = false;
};

class CharacterGetOutOfVehicleNode final : public CharacterControlNode
{
public:
    static constexpr int32_t kObjectType = 152;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;

    bool IsWalking() const { return m_walking; }

private:
    EntityInstance* m_point = nullptr;
    bool m_walking = false;
    bool m_configured = false;
};
