/*
 * Answers where a mission entity is, how fast it moves and whether it lives by switching on its
 * type id and asking the source that fits the type. ActorSet applies such questions to a list of
 * members and keeps its verdict on whether they are all down for a number of ticks. The path
 * functions at the end pick a near or far parameter on a path and bring it into a given range.
 * Missing instances and unlisted types get a neutral answer instead of an error, so callers don't
 * have to test for them first.
 */
#include "missions/entities/ActorQueries.h"

#include "core/app/timing/GameClock.h"
#include "core/maths/PositionedObject.h"
#include "missions/entities/PathInstance.h"

#include <cmath>

namespace
{
// The two zero vectors differ only in w: 1 makes a point, 0 a direction or velocity.
const Vector4 kOrigin{0.0f, 0.0f, 0.0f, 1.0f};
const Vector4 kStill{0.0f, 0.0f, 0.0f, 0.0f};
/// The spawned object's velocity is per second; the queries answer per tick.
constexpr float kTicksPerSecond = 120.0f;

// Gives null both for a null instance and for a class that does not implement the query, so one
// test by the caller covers both.
const ActorStateQuery* StateOf(const EntityInstance* instance)
{
    return dynamic_cast<const ActorStateQuery*>(instance);
}

// An instance without the query reports 0, which none of the tests for event 1 or 2 match.
int32_t LastPropEvent(const EntityInstance* instance)
{
    const ActorStateQuery* const state = StateOf(instance);
    return state != nullptr ? state->GetLastPropEvent() : 0;
}

/// A vehicle member is down on a non-zero body condition; without a world object or body the
/// member leaves the answer as it is (`known` false).
bool VehicleDown(const EntityInstance* instance, bool& known)
{
    const ActorStateQuery* const state = StateOf(instance);
    int32_t condition = 0;
    known = state != nullptr && state->GetBodyCondition(condition);
    return known && condition != 0;
}
} // namespace

// The static casts rely on the type id alone, so an id must belong to the class it is cast to. The
// origin stands for every failure, and a caller can't tell it from an entity that really is there.
Vector4 GetInstancePosition(EntityInstance* instance)
{
    if (instance == nullptr)
        return kOrigin;
    switch (instance->GetTypeId())
    {
    case EEntityTypeId_Character:
    case EEntityTypeId_Vehicle:
    case EEntityTypeId_LookAtPoint:
    case EEntityTypeId_Gadget:
    case EEntityTypeId_AnimatedProp:
    {
        const ActorStateQuery* const state = StateOf(instance);
        return state != nullptr ? state->GetActorPosition() : kOrigin;
    }
    case EEntityTypeId_Point:
        return static_cast<PlacedPointSource*>(instance)->GetPoint();
    case EEntityTypeId_Path:
        return static_cast<PathInstance*>(instance)->GetStart();
    case EEntityTypeId_AiSpawnPoint:
    {
        // The unit's place is that of the object it spawned; until there is one the answer is the
        // origin.
        const PositionedObject* const spawned = static_cast<SpawnedUnitSource*>(instance)->GetSpawnedObject();
        return spawned != nullptr ? spawned->GetPositionValue() : kOrigin;
    }
    case EEntityTypeId_Track:
    {
        const auto* const locatable =
            static_cast<LocatableInterface*>(instance->QueryInterface(EInterfaceKind_Locatable));
        return locatable != nullptr ? locatable->GetPosition() : kOrigin;
    }
    default:
        return kOrigin;
    }
}

// Vehicles and characters give their own velocity and spawned units that of their object; the
// other listed types count as still without being asked.
Vector4 GetInstanceVelocity(EntityInstance* instance)
{
    if (instance == nullptr)
        return kOrigin;
    switch (instance->GetTypeId())
    {
    case EEntityTypeId_Vehicle:
    case EEntityTypeId_Character:
    {
        const ActorStateQuery* const state = StateOf(instance);
        return state != nullptr ? state->GetActorVelocity() : kStill;
    }
    case EEntityTypeId_AiSpawnPoint:
    {
        const PositionedObject* const spawned = static_cast<SpawnedUnitSource*>(instance)->GetSpawnedObject();
        if (spawned == nullptr)
            return kOrigin;
        Vector4 velocity;
        spawned->GetVelocity(velocity);
        // Brings the object's value to the per-tick unit: 60 per second becomes 0.5 per tick.
        return velocity.Scale(1.0f / kTicksPerSecond);
    }
    case EEntityTypeId_Path:
    case EEntityTypeId_AttachedPrimitive:
    case EEntityTypeId_Point:
    case EEntityTypeId_Gadget:
    case EEntityTypeId_AnimatedProp:
    case EEntityTypeId_WalkInTrigger:
    case EEntityTypeId_Track:
    case 117:
    case EEntityTypeId_Pickup:
    case EEntityTypeId_LookAtPoint:
    case EEntityTypeId_CopSpawn:
        return kStill;
    default:
        return kOrigin;
    }
}

// Vehicles and characters live while their health is above kAliveHealth. Places, paths and
// triggers have nothing to lose and are alive as long as they exist.
bool IsInstanceAlive(EntityInstance* instance)
{
    if (instance == nullptr)
        return false;
    switch (instance->GetTypeId())
    {
    case EEntityTypeId_Vehicle:
    case EEntityTypeId_Character:
    {
        const ActorStateQuery* const state = StateOf(instance);
        return state != nullptr && state->GetActorHealth() > kAliveHealth;
    }
    case EEntityTypeId_Path:
    case EEntityTypeId_AttachedPrimitive:
    case 117:
    case EEntityTypeId_Point:
    case EEntityTypeId_Pickup:
    case EEntityTypeId_LookAtPoint:
    case EEntityTypeId_AiSpawnPoint:
    case EEntityTypeId_WalkInTrigger:
    case EEntityTypeId_Track:
    case EEntityTypeId_CopSpawn:
        return true;
    case EEntityTypeId_Gadget:
    case EEntityTypeId_AnimatedProp:
        // A prop that can't report an event yields 0 here and so counts as alive.
        return LastPropEvent(instance) != 2;
    default:
        return false;
    }
}

// `i` counts within the set, and MemberIndex turns it into an index of the actor table. Null comes
// back for an empty set, an `i` past the end or a missing table, so the loops over members test
// each result.
EntityInstance* ActorSet::GetMember(uint32_t i) const
{
    if (IsEmpty() || i >= m_set.m_count || m_actors == nullptr)
        return nullptr;
    return m_actors->GetInstance(m_set.MemberIndex(i));
}

void ActorSet::ActivateAll() const
{
    for (uint32_t i = 0; i < GetCount(); ++i)
    {
        if (EntityInstance* const member = GetMember(i))
            member->Activate();
    }
}

void ActorSet::DeactivateAll() const
{
    for (uint32_t i = 0; i < GetCount(); ++i)
    {
        if (EntityInstance* const member = GetMember(i))
            member->Deactivate();
    }
}

// On false `out` keeps its old value. Only the types listed here have a position as members, fewer
// than GetInstancePosition can answer for.
bool ActorSet::GetMemberPosition(uint32_t i, Vector4& out) const
{
    EntityInstance* const member = GetMember(i);
    if (member == nullptr)
        return false;
    switch (member->GetTypeId())
    {
    case EEntityTypeId_Vehicle:
    case EEntityTypeId_Character:
    case EEntityTypeId_Point:
    case EEntityTypeId_Gadget:
    case EEntityTypeId_AnimatedProp:
        out = GetInstancePosition(member);
        return true;
    default:
        return false;
    }
}

// A different test from IsInstanceAlive: a vehicle goes by its body condition instead of its
// health, a character needs health above 0 instead of kAliveHealth, and a prop is out on event 1
// instead of 2. Types not listed are never alive here.
bool ActorSet::IsMemberAlive(uint32_t i) const
{
    EntityInstance* const member = GetMember(i);
    if (member == nullptr)
        return false;
    switch (member->GetTypeId())
    {
    case EEntityTypeId_Vehicle:
    {
        int32_t condition = 0;
        const ActorStateQuery* const state = StateOf(member);
        // The condition is read only after the query succeeded, so a vehicle without a body is not
        // alive rather than undamaged.
        return state != nullptr && state->GetBodyCondition(condition) && condition == 0;
    }
    case EEntityTypeId_Character:
    {
        const ActorStateQuery* const state = StateOf(member);
        return state != nullptr && state->GetActorHealth() > 0.0f;
    }
    case EEntityTypeId_Point:
        return true;
    case EEntityTypeId_Gadget:
    case EEntityTypeId_AnimatedProp:
        return LastPropEvent(member) != 1;
    default:
        return false;
    }
}

// Evaluated at tick 100, the verdict is repeated up to and including tick 100 + kKeepTicks, and
// the first call after that looks at the members again. An empty set is never evaluated.
int32_t ActorSet::GetState(int32_t tick)
{
    if (IsEmpty())
        return EState_NotEvaluated;
    if (m_state != EState_NotEvaluated && tick - m_evaluatedAt <= kKeepTicks)
        return m_state;
    return Evaluate(tick);
}

int32_t ActorSet::Evaluate(int32_t tick)
{
    m_evaluatedAt = tick;
    // Starts true and can only be turned false by a member found not to be down. A set whose
    // members are all missing or of types without a say therefore ends as EState_AllDown.
    bool allDown = true;
    for (uint32_t i = 0; i < GetCount(); ++i)
    {
        EntityInstance* const member = GetMember(i);
        if (member == nullptr)
            continue;
        switch (member->GetTypeId())
        {
        case EEntityTypeId_Vehicle:
        {
            bool known = false;
            const bool down = VehicleDown(member, known);
            // A vehicle without a body has no say: one wrecked vehicle beside one without a body
            // still gives EState_AllDown.
            if (known)
                allDown = allDown && down;
            break;
        }
        case EEntityTypeId_Character:
            allDown = allDown && !IsMemberAlive(i);
            break;
        case EEntityTypeId_Gadget:
        case EEntityTypeId_AnimatedProp:
            allDown = allDown && LastPropEvent(member) == 1;
            break;
        default:
            break;
        }
    }
    m_state = allDown ? EState_AllDown : EState_NotAllDown;
    return m_state;
}

// Null when no member is alive. Squared distances are compared, which gives the same order without
// a square root, and on a tie the earlier member stays.
EntityInstance* FindNearestLivingMember(const ActorSet& set, const Vector4& point)
{
    EntityInstance* best = nullptr;
    float bestDistance = 0.0f;
    for (uint32_t i = 0; i < set.GetCount(); ++i)
    {
        EntityInstance* const member = set.GetMember(i);
        if (member == nullptr || !IsInstanceAlive(member))
            continue;
        // The length takes in w as well, which cancels out when both points carry the same w.
        const float distance = GetInstancePosition(member).Subtract(point).LengthSquared4();
        if (best == nullptr || distance < bestDistance)
        {
            best = member;
            bestDistance = distance;
        }
    }
    return best;
}

int32_t CurrentGameTick()
{
    const GameClock* const clock = GameClock::Get();
    return clock != nullptr ? clock->m_worldTickCount : 0;
}

// The ends may come in either order: 0.8 and 0.3 give lower 0.3, higher 0.8 and width 0.5.
PathRange MakeRange(float a, float b)
{
    const float lower = std::fmin(a, b);
    const float higher = std::fmax(a, b);
    return PathRange{lower, higher, higher - lower};
}

// A parameter inside the range is kept. One outside is replaced by the end that lies nearer to the
// point in space, not in parameter: for the range 0.2 to 0.6 and t = 0.9, ends 3 and 5 units away
// compare as 9 < 25 and give 0.2. Equal distances give the higher end.
PathRangePoint ClampToNearerEnd(const PathInstance& path, const PathRange& range, float t, const Vector4& point)
{
    if (t < range.m_lower || t > range.m_higher)
    {
        const Vector4 low = path.GetPositionAt(range.m_lower).Subtract(point);
        const Vector4 high = path.GetPositionAt(range.m_higher).Subtract(point);
        t = low.Dot3(low) < high.Dot3(high) ? range.m_lower : range.m_higher;
    }
    PathRangePoint answer;
    answer.m_parameter = t;
    answer.m_point = path.GetPositionAt(t);
    const Vector4 way{answer.m_point.x - point.x, answer.m_point.y - point.y, answer.m_point.z - point.z, 0.0f};
    answer.m_distance = way.Length3();
    // On the point itself the distance is 0, and the direction stays the zero vector instead of
    // being divided by zero.
    answer.m_direction = answer.m_distance > 0.0f ? way.Scale3(1.0f / answer.m_distance) : way;
    return answer;
}

// The search covers the whole path; a result outside the range is then exchanged for one of its
// ends.
PathRangePoint NearestOnPathInRange(const PathInstance& path, const PathRange& range, const Vector4& point)
{
    return ClampToNearerEnd(path, range, path.FindNearestPoint(point).m_parameter, point);
}

// Walks the path step by step from its start. Looking at the vertices is enough, because the
// farthest point of a straight step is always one of its two ends.
PathRangePoint FarthestOnPathInRange(const PathInstance& path, const PathRange& range, const Vector4& point)
{
    // The path's vertex farthest from the point, by its parameter.
    Vector4 vertex = path.GetStart();
    float travelled = 0.0f;
    float farthest = vertex.Subtract(point).Dot3(vertex.Subtract(point));
    float t = 0.0f;
    for (uint32_t i = 0; i < path.GetStepCount(); ++i)
    {
        const PathStep& step = path.GetSteps()[i];
        vertex = vertex.Add3(step.GetForward().Scale3(step.m_length));
        // Keeps the vertex a point after the three-component add, so that w plays no part in the
        // differences.
        vertex.w = 1.0f;
        travelled += step.m_length;
        const Vector4 way = vertex.Subtract(point);
        if (way.Dot3(way) > farthest)
        {
            farthest = way.Dot3(way);
            // Turns the length walked so far into a path parameter: after a first step of 10 on a
            // path of length 40 it is 0.25. The strict comparison above keeps the earlier of two
            // equally far vertices.
            t = travelled * path.GetInverseLength();
        }
    }
    return ClampToNearerEnd(path, range, t, point);
}

// The aim point lies 1.44 above the character's position, so y = 2 becomes 3.44. Without a state
// query the raise is applied to the origin and the velocity is zero.
void GetCharacterAimPoint(EntityInstance& character, Vector4& aim, Vector4& velocity)
{
    const ActorStateQuery* const state = StateOf(&character);
    aim = state != nullptr ? state->GetActorPosition() : kOrigin;
    aim.y += 1.44f;
    velocity = state != nullptr ? state->GetActorVelocity() : kStill;
}
