#pragma once

// The nodes that make a mission character attack: keeping to a stretch of path while it fights a
// target, and fighting freely under the on-foot steering.
#include "ai/population/onfoot/OnFootSteering.h"
#include "core/maths/RandomGenerator.h"
#include "missions/entities/ActorQueries.h"
#include "missions/nodes/characters/CharacterControlNode.h"

#include <cstdint>

class PathInstance;

/// Walks a stretch of path to the point nearest the target ("Distance Mode" 0) or the vertex
/// farthest from it (1), stands there until that point has moved on by more than a drawn 1 to 4 m,
/// and aims at the target all the while.
class CharacterPathAttackNode final : public CharacterControlNode
{
public:
    static constexpr int32_t kObjectType = 147;
    static constexpr uint32_t kModeFlag = 1u << 16;
    static constexpr float kOnPath = 0.05f;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;

    bool IsInPosition() const { return m_inPosition; }
    const Vector4& GetDesiredPoint() const { return m_desired.m_point; }
    float GetThreshold() const { return m_threshold; }

private:
    /// The "Attack" actor while it lives, else the set's nearest living member.
    EntityInstance* ChooseTarget() const;
    PathRangePoint Desired(const Vector4& target) const;
    void DrawThreshold();

    PathInstance* m_path = nullptr;
    PathRange m_range;
    EntityInstance* m_attack = nullptr;
    ActorSet m_set;
    int32_t m_distanceMode = 0;
    int32_t m_pathLock = 0;
    int32_t m_loop = 0;
    RandomGenerator m_random;
    bool m_inPosition = false;
    PathRangePoint m_desired;
    float m_threshold = 1.0f;
    bool m_configured = false;
};

/// Fights the attackee (or the nearest living member of a set) under the on-foot steering: closing
/// in, circling and firing bursts, the attackee chosen again on every 31st update.
class CharacterAttackNode final : public CharacterControlNode
{
public:
    static constexpr int32_t kObjectType = 148;
    static constexpr int32_t kChooseEvery = 30;

    CharacterAttackNode() : m_random(RandomGenerator::kDefaultSeed) {}
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;

    EntityInstance* GetAttackee() const { return m_attackee; }

private:
    EntityInstance* ChooseAttackee() const;
    Vector4 AimPoint() const;

    EntityInstance* m_attackeeCharacter = nullptr;
    ActorSet m_set;
    EntityInstance* m_attackee = nullptr;
    FootSteering m_steering;
    RandomGenerator m_random;
    int32_t m_countdown = kChooseEvery;
    bool m_configured = false;
};
