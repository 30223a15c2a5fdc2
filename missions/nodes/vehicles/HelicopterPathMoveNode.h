#pragma once

// MNTYPE_HELICOPTERPATHMOVE: flies the police unit of an AI spawn point along a mission path. The
// unit keeps a guide point that follows the path at the node's speed; the node places the unit on
// it every tick, turns it toward its motion and fires success on every update near the path's end.
// Without a unit the node fails.
#include "core/registry/ObjectPoolIds.h"
#include "missions/graph/MissionNode.h"

#include "core/maths/Vector4.h"

#include <cstdint>

class AiSpawnPointInstance;
class PathInstance;
class PoliceHelicopter;

class HelicopterPathMoveNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 158;
    static constexpr int kPool = EObjectPool_MissionNodesA;
    /// "Flags": slow down toward the path's end and halt there (set when "Flags" is absent).
    static constexpr uint32_t kSlowToEndFlag = 1u << 16;
    static constexpr float kStepsPerSecond = 120.0f;
    /// The flight level the unit flies at while on the path.
    static constexpr float kFlightLevel = 20.0f;
    /// The most the heading turns in one tick, in radians.
    static constexpr float kTurnPerTick = 0.0031415927f;
    /// Within this distance of the path's end the flight has arrived.
    static constexpr float kArrivalDistance = 1.4142135f;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStop() override {}
    int32_t Poll() override;

    /// The speed after one tick: toward `wanted` by at most (v + 1) / 240.
    static float NextSpeed(float current, float wanted);
    /// The heading after one tick: toward `wanted` by at most pi/1000, snapping within it.
    static float TurnToward(float heading, float wanted);

private:
    PoliceHelicopter* Unit() const;

    AiSpawnPointInstance* m_spawnPoint = nullptr;
    PathInstance* m_path = nullptr;
    float m_speed = 0.0f;
    uint32_t m_flags = kSlowToEndFlag;
};
