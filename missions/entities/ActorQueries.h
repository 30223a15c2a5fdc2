#pragma once

// The queries nodes make of any actor whatever its class: position, velocity, whether it lives, the
// nearest living member of a set; the actor set view nodes keep; and the path-range operations the
// path nodes share.
#include "core/maths/Vector4.h"
#include "missions/files/MissionTables.h"
#include "world/EntityInstance.h"

#include <cstdint>

class PathInstance;

/// What the queries read of the instance classes that move, live and die (characters, vehicles,
/// look-at points, gadgets and animated props): each such class implements it.
class ActorStateQuery
{
public:
    virtual ~ActorStateQuery() = default;
    /// The position at the current tick.
    virtual Vector4 GetActorPosition() const = 0;
    /// The stored velocity.
    virtual Vector4 GetActorVelocity() const { return Vector4{0.0f, 0.0f, 0.0f, 0.0f}; }
    /// A character's health; a vehicle's 1 - its damage value.
    virtual float GetActorHealth() const { return 1.0f; }
    /// A vehicle's body condition (0 intact); false without a world object or body.
    virtual bool GetBodyCondition(int32_t& /*condition*/) const { return false; }
    /// A gadget's or animated prop's last prop event value.
    virtual int32_t GetLastPropEvent() const { return 0; }
};

/// Above this, a character or vehicle lives for the instance queries.
inline constexpr float kAliveHealth = 0.00001f;

Vector4 GetInstancePosition(EntityInstance* instance);
Vector4 GetInstanceVelocity(EntityInstance* instance);
bool IsInstanceAlive(EntityInstance* instance);

/// The view of one actor set that nodes keep: a copy starts a fresh cache.
class ActorSet
{
public:
    enum EState : int32_t
    {
        EState_NotAllDown = 0,
        EState_AllDown = 1,
        EState_NotEvaluated = 2,
    };
    /// The cached state is kept this many ticks.
    static constexpr int32_t kKeepTicks = 30;

    ActorSet() = default;
    ActorSet(const ActorSetView& set, const MissionActorTable* actors) : m_set(set), m_actors(actors) {}
    ActorSet(const ActorSet& other) : m_set(other.m_set), m_actors(other.m_actors) {}
    ActorSet& operator=(const ActorSet& other)
    {
        m_state = EState_NotEvaluated;
        m_evaluatedAt = kKeepTicks;
        m_set = other.m_set;
        m_actors = other.m_actors;
        return *this;
    }

    bool IsEmpty() const { return m_set.m_members == nullptr; }
    uint32_t GetCount() const { return IsEmpty() ? 0 : m_set.m_count; }
    /// The instance of the i-th member, or none.
    EntityInstance* GetMember(uint32_t i) const;
    void ActivateAll() const;
    void DeactivateAll() const;
    /// False (nothing written) for a member whose class has no position for sets.
    bool GetMemberPosition(uint32_t i, Vector4& out) const;
    bool IsMemberAlive(uint32_t i) const;
    /// The cached state while it is known and no more than 30 ticks old, else `Evaluate`.
    int32_t GetState(int32_t tick);
    /// 1 when every member is down (or there are none), else 0; remembered with the tick.
    int32_t Evaluate(int32_t tick);

private:
    int32_t m_state = EState_NotEvaluated;
    int32_t m_evaluatedAt = kKeepTicks;
    ActorSetView m_set;
    const MissionActorTable* m_actors = nullptr;
};

/// The set's living member nearest the point (an earlier one on a tie), or none.
EntityInstance* FindNearestLivingMember(const ActorSet& set, const Vector4& point);
/// The game's world tick (0 outside play).
int32_t CurrentGameTick();

/// A parameter range of a path.
struct PathRange
{
    float m_lower = 0.0f;
    float m_higher = 0.0f;
    float m_length = 0.0f;
};
/// Where a path range meets a point: the parameter, the path point there, and the way and distance
/// from the point to it.
struct PathRangePoint
{
    float m_parameter = 0.0f;
    Vector4 m_point{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_direction{0.0f, 0.0f, 0.0f, 0.0f};
    float m_distance = 0.0f;
};

PathRange MakeRange(float a, float b);
/// t outside the range becomes the end whose path point is nearer the point (the higher on a tie).
PathRangePoint ClampToNearerEnd(const PathInstance& path, const PathRange& range, float t, const Vector4& point);
PathRangePoint NearestOnPathInRange(const PathInstance& path, const PathRange& range, const Vector4& point);
PathRangePoint FarthestOnPathInRange(const PathInstance& path, const PathRange& range, const Vector4& point);
/// A character's position at the tick raised by 1.44, and its stored velocity.
void GetCharacterAimPoint(EntityInstance& character, Vector4& aim, Vector4& velocity);
