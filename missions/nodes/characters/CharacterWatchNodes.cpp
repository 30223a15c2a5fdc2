/*
 * Evaluates conditions about mission characters, such as crouching, aiming, facing, sight, alarm
 * and being in a vehicle, for the watch cycle of WatchNode. ReadProperties binds the actors and
 * settings first, then OnStart either hands over to the base or, in the nodes that need a certain
 * actor, refuses when it was not bound. Evaluate then works out the condition from the current
 * positions, headings and character queries. Most conditions are recomputed from scratch, but the
 * targeted watch keeps a latch and the alerted watch a timer, a health threshold and a place in
 * its guard set, so for those two the number and order of evaluations matter.
 */
#include "missions/nodes/characters/CharacterWatchNodes.h"

#include "control/player/HumanPlayer.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/StaticRegistration.h"
#include "missions/actors/CharacterActor.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/actors/VehicleInstance.h"
#include "missions/files/MissionInstance.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/characters/CharacterControlNode.h"
#include "missions/nodes/characters/CharacterQueries.h"
#include "physics/queries/RayQuery.h"
#include "physics/world/PhysicsWorld.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicle_use/weapons/MountedGunState.h"
#include "vehicles/bodies/VehicleBody.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kDegreesToRadians = 0.017452778f;
// Added to the height of both ends of a sight line between characters, so that it runs from eye to
// eye and not along the ground.
constexpr float kEyeHeight = 1.6f;

/// Whether the segment from `a` along `d` (ground plane) passes within `radius` of `c`.
bool SegmentCrossesCircle(const Vector4& a, float dx, float dz, const Vector4& c, float radius)
{
    const float fx = c.x - a.x;
    const float fz = c.z - a.z;
    const float lengthSquared = dx * dx + dz * dz;
    // t is the place along the segment nearest to c, 0 at the start and 1 at the end. With a at
    // the origin, d = (100, 0) and c = (50, 0.3), t is 0.5 and the distance 0.3, inside a radius
    // of 0.325. A segment of no length keeps t at 0 and tests its start point, without dividing by
    // zero.
    float t = lengthSquared > 0.0f ? (fx * dx + fz * dz) / lengthSquared : 0.0f;
    // The clamp makes what lies behind the start or past the end count by its distance to that
    // end: c = (-1, 0) gives t = 0 and a distance of 1.
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = a.x + dx * t - c.x;
    const float ez = a.z + dz * t - c.z;
    return ex * ex + ez * ez <= radius * radius;
}

/// The player's look state when the character is the player's, else null.
bool PlayerLookOf(const CharacterInstance& character, PlayerLookState& out)
{
    if (!character.IsPlayer())
        return false;
    CharacterActor* const actor = character.GetActor();
    const HumanPlayer* const player = actor != nullptr ? actor->GetHumanPlayer() : nullptr;
    // True means only that the character is the player's. Without a HumanPlayer behind it the
    // caller still gets true, with a default look state.
    out = player != nullptr ? player->GetLookState() : PlayerLookState{};
    return true;
}

VehicleBody* BodyOf(EntityInstance* vehicle)
{
    // The type id has to be checked before the cast, since static_cast does not verify what the
    // instance is.
    return vehicle != nullptr && vehicle->GetTypeId() == EEntityTypeId_Vehicle
               ? static_cast<VehicleInstance*>(vehicle)->GetVehicle()
               : nullptr;
}
} // namespace

// Watches of one character's own query.

void CharacterStateWatchNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    EntityInstance* actor = nullptr;
    // The key is virtual because the reloading watch stores its actor under another name than its
    // siblings. An actor that is bound but is no character leaves m_character null, and the
    // Evaluate methods then answer false.
    m_configured = reader.BindActor(GetCharacterKey(), actor);
    if (!m_configured)
        return;
    m_character = AsCharacter(actor);
    ReadWatchFlags(reader);
}

void CharacterStateWatchNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (!m_configured)
    {
        // Returns without running the base start, so an unbound watch reports no outcome and does
        // not proceed.
        outcome = EMissionNodeOutcome_None;
        proceed = 0;
        return;
    }
    WatchNode::OnStart(proceed, outcome);
}

bool CharacterWatchCrouchedNode::Evaluate()
{
    return m_character != nullptr && IsCharacterCrouched(*m_character);
}

bool CharacterWatchWeaponDrawnNode::Evaluate()
{
    return m_character != nullptr && IsCharacterWeaponDrawn(*m_character);
}

bool CharacterWatchReloadingNode::Evaluate()
{
    return m_character != nullptr && IsCharacterReloading(*m_character);
}

bool CharacterWatchShootingNode::Evaluate()
{
    return m_character != nullptr && IsCharacterShooting(*m_character);
}

// Targeted.

void CharacterWatchTargetedByPlayerNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    EntityInstance* actor = nullptr;
    if (reader.BindActor("Targeter", actor))
        m_targeter = AsCharacter(actor);
    // Cleared so that the second binding does not begin with the targeter still in the variable.
    actor = nullptr;
    if (reader.BindActor("Targeted", actor))
        m_targeted.SetActor(actor);
    if (!reader.BindEnum("Aim Type", m_aimType))
        m_aimType = 0;
    ReadWatchFlags(reader);
    // The latch is one bit of the watch flags, so they must be read first.
    m_latch = (m_watchFlags & kLatchFlag) != 0;
}

bool CharacterWatchTargetedByPlayerNode::Evaluate()
{
    if (m_targeter == nullptr || !m_targeted.HasTarget())
        return false;
    const int32_t tick = CurrentGameTick();
    const Vector4 origin = m_targeter->GetPosition();
    // This look point serves characters that are not the player's; for the player it is replaced
    // below.
    Vector4 aim = m_targeter->GetLookPoint();
    PlayerLookState look;
    if (PlayerLookOf(*m_targeter, look))
    {
        if (m_aimType == 2 && look.m_freeAim)
            return false;
        // For aim type 2 the latch is tested ahead of the target, weapon and destroyed checks, so
        // a latched result outlasts losing the target or lowering the weapon. Free aim, tested
        // above, still ends it at once.
        if (m_aimType == 2 && m_latch && tick < m_latchedUntil)
            return true;
        if (m_aimType == 2 && look.m_targetKind < 0)
            return false;
        if (m_aimType == 3 && !look.m_freeAim)
            return false;
        const float heading = m_targeter->GetHeadingAt(tick);
        // Without a target the aim is a point one unit ahead along the heading, where heading 0
        // looks along +z. Only its direction matters, as the length is rescaled below.
        aim = look.m_targetKind >= 0
                  ? look.m_targetPoint
                  : Vector4{origin.x + std::sin(heading), origin.y, origin.z + std::cos(heading), 1.0f};
    }
    if (!IsCharacterWeaponDrawn(*m_targeter) || m_targeted.IsDestroyed(tick))
        return false;
    // For the other aim types the latch comes after the weapon and destroyed checks, so either of
    // them breaks it.
    if (m_latch && tick < m_latchedUntil)
        return true;
    float dx = aim.x - origin.x;
    float dz = aim.z - origin.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    // Written as a negation so that a NaN length is refused along with zero, before the division.
    if (!(length > 0.0f))
        return false;
    // Stretches the aim to 100 units whatever its length: an offset of (3, 4) has length 5, is
    // multiplied by 20 and becomes (60, 80).
    dx *= 100.0f / length;
    dz *= 100.0f / length;
    const float radius = m_targeted.GetMode() == EMissionTargetMode_Vehicle ? 2.0f : 0.325f;
    const bool crossed = SegmentCrossesCircle(origin, dx, dz, m_targeted.Position(tick), radius);
    // A hit at tick 1000 holds the result through tick 1119, and each new crossing found after
    // that starts another 120 ticks.
    if (crossed && m_latch)
        m_latchedUntil = tick + kLatchTicks;
    return crossed;
}

// Faced.

void CharacterWatchFacedByPlayerNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    EntityInstance* targeter = nullptr;
    m_configured = reader.BindActor("Targeted", m_targeted) && reader.BindActor("Targeter", targeter);
    if (!m_configured)
        return;
    m_targeter = AsCharacter(targeter);
    if (!reader.BindScalar("ViewAngle", m_viewAngle))
        m_viewAngle = 90.0f;
    // NaN fails both comparisons and needs its own test. A missing angle becomes 90, while one
    // that is out of range becomes 180.
    if (m_viewAngle > 360.0f || m_viewAngle < 0.01f || std::isnan(m_viewAngle))
        m_viewAngle = 180.0f;
    ReadWatchFlags(reader);
}

void CharacterWatchFacedByPlayerNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (!m_configured)
    {
        outcome = EMissionNodeOutcome_None;
        proceed = 0;
        return;
    }
    WatchNode::OnStart(proceed, outcome);
}

bool CharacterWatchFacedByPlayerNode::Evaluate()
{
    if (m_targeter == nullptr || m_targeted == nullptr)
        return false;
    const int32_t tick = CurrentGameTick();
    const float heading = m_targeter->GetHeadingAt(tick);
    const Vector4 from = m_targeter->GetPosition();
    const Vector4 to = GetInstancePosition(m_targeted);
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    if (!(length > 0.0f))
        return false;
    // The dot product of the unit heading with the offset, divided by the distance, is the cosine
    // of the angle between them. Rounding can push it just past 1, where acos gives NaN, hence the
    // clamp.
    const float cosine = std::clamp((std::sin(heading) * dx + std::cos(heading) * dz) / length, -1.0f, 1.0f);
    // A quarter of the angle applies to each side of the heading: 90 allows 22.5 degrees left or
    // right, and 360 allows 90, the half plane in front.
    return std::acos(cosine) < m_viewAngle * 0.25f * kDegreesToRadians;
}

// Line of sight.

void CharacterWatchLineOfSightNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    EntityInstance* first = nullptr;
    m_configured = reader.BindActor("First Actor", first);
    if (!m_configured)
        return;
    m_first = AsCharacter(first);
    if (!reader.BindActor("Target Actor", m_target))
        m_target = nullptr;
    ReadWatchFlags(reader);
}

void CharacterWatchLineOfSightNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (!m_configured)
    {
        outcome = EMissionNodeOutcome_None;
        proceed = 0;
        return;
    }
    WatchNode::OnStart(proceed, outcome);
}

bool CharacterWatchLineOfSightNode::Evaluate()
{
    // With an end missing the previous value is repeated, so no change is reported.
    if (m_first == nullptr || m_target == nullptr)
        return m_last;
    Vector4 eye = m_first->GetPosition();
    eye.y += kEyeHeight;
    Vector4 target;
    PhysicsBody* ignore = nullptr;
    if (CharacterInstance* const character = AsCharacter(m_target))
    {
        target = character->GetPosition();
        target.y += kEyeHeight;
        // The player aiming through the mounted gun's view is seen where that view is.
        const MountedGunState& gun = MountedGunState::Get();
        // The camera position replaces the whole point, including the eye height added above.
        if (character->IsPlayer() && gun.m_active)
            target = gun.m_cameraPosition;
        // The vehicle the target sits in encloses it and would otherwise block the ray.
        if (VehicleBody* const seat = character->GetVehicle())
            ignore = seat->GetPhysicsBody();
    }
    else if (m_target->GetTypeId() == EEntityTypeId_Vehicle)
    {
        target = GetInstancePosition(m_target);
        if (VehicleBody* const body = BodyOf(m_target))
            ignore = body->GetPhysicsBody();
    }
    else
        return m_last; // no target point: the last value stands
    PhysicsWorld* const world = PhysicsWorld::GetCurrent();
    Vector4 way{target.x - eye.x, target.y - eye.y, target.z - eye.z, 0.0f};
    const float length = way.Length3();
    // No world to test in, or both points in the same place, counts as in sight.
    if (world == nullptr || !(length > 0.0f))
        return true;
    const RayDescriptor ray{ignore, Vector4{eye.x, eye.y, eye.z, 0.0f}, way.Scale3(1.0f / length), length, kSightMask};
    RayCastResult result;
    ResetRayCastResult(result, length);
    // The count grows with distance, by one for each full 10 units: a length of 35 gives 4.
    world->RayCast(ray, result, 1 + int32_t(length * 0.1f), 0.0f, nullptr, nullptr, 4);
    return result.m_status != EQuadtreeRayStatus_Hit;
}

// Alerted.

void CharacterWatchAlertedNode::ReadProperties(PropertyReader& reader, MissionInstance* mission)
{
    ActorSetView view;
    // A guard set takes precedence; the single "Guard" is read only when no set is bound.
    m_useSet = reader.BindActorSet("Guard Actor Set Index", view);
    if (m_useSet)
        m_guards = ActorSet(view, mission != nullptr ? &mission->Actors() : nullptr);
    else if (!reader.BindActor("Guard", m_guard))
        m_guard = nullptr;
    if (!reader.BindActor("Target", m_target))
        m_target = nullptr;
    if (!reader.BindScalar("Distance", m_distance))
        m_distance = 0.0f;
    if (!reader.BindScalar("TimeUntilReset", m_resetTime))
        m_resetTime = 20.0f;
    ReadWatchFlags(reader);
}

void CharacterWatchAlertedNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    // Only a node that is not registered is reset. Starting one that already is keeps its running
    // timer, its health threshold and its place in the set.
    if (!IsRegistered())
    {
        m_timer = -0.1f;
        m_nextMember = 0;
        const ActorStateQuery* const guard = dynamic_cast<const ActorStateQuery*>(m_guard);
        // This is the health below which a guard counts as hurt. A single guard starts from its
        // present health, so any loss alerts; a set starts from 0.7, shared by its members.
        m_guardHealth = m_useSet ? 0.7f : (guard != nullptr ? guard->GetActorHealth() : 1.0f);
        m_started = false;
    }
    WatchNode::OnStart(proceed, outcome);
}

// Each call moves the set on by one, so it must be called once per evaluation: three guards are
// visited as 0, 1, 2, 0. A set of n members therefore looks at a given guard every n evaluations.
EntityInstance* CharacterWatchAlertedNode::NextGuard()
{
    if (!m_useSet)
        return m_guard;
    // One member per update; an empty set has no guard to walk.
    const uint32_t count = m_guards.GetCount();
    if (count == 0)
        return nullptr;
    EntityInstance* const guard = m_guards.GetMember(m_nextMember % count);
    m_nextMember = (m_nextMember + 1) % count;
    return guard;
}

bool CharacterWatchAlertedNode::Evaluate()
{
    // Before the watch has started this only reads the timer, without using up a guard or any
    // time.
    if (!m_started)
        return m_timer > 0.0f;
    EntityInstance* const guard = NextGuard();
    const ActorStateQuery* const state = dynamic_cast<const ActorStateQuery*>(guard);
    bool alerted = false;
    if (guard != nullptr && m_target != nullptr)
    {
        const Vector4 at = GetInstancePosition(guard);
        const Vector4 target = GetInstancePosition(m_target);
        const float dx = target.x - at.x;
        const float dz = target.z - at.z;
        const float dy = target.y - at.y;
        // The distance includes height and must be strictly less than the limit, so the default
        // distance of 0 notices nothing and leaves only the health test.
        if (dx * dx + dy * dy + dz * dz < m_distance * m_distance)
        {
            CharacterInstance* const targetCharacter = AsCharacter(m_target);
            const bool crouched = targetCharacter != nullptr && IsCharacterCrouched(*targetCharacter);
            CharacterInstance* const guardCharacter = AsCharacter(guard);
            const float heading = guardCharacter != nullptr ? guardCharacter->GetHeadingAt(CurrentGameTick()) : 0.0f;
            const bool inFront = std::sin(heading) * dx + std::cos(heading) * dz >= 0.0f;
            // A standing target is noticed from any side, a crouched one only in the half plane
            // ahead of the guard. A guard that is no character is taken to face heading 0.
            alerted = !crouched || inFront;
        }
    }
    if (state != nullptr && state->GetActorHealth() < m_guardHealth)
    {
        alerted = true;
        // Lowering the threshold makes each wound alert once instead of on every evaluation. In a
        // set, one guard at 0.6 lowers it for all, so another at 0.65 no longer alerts.
        m_guardHealth = state->GetActorHealth();
    }
    if (alerted)
        m_timer = m_resetTime;
    // The timer drops by one for every 120 evaluations, so a reset time of 20 lasts about 2400
    // after the last alert. As the step is taken on the alerting evaluation too, a reset time of 0
    // never gives true.
    m_timer -= 1.0f / 120.0f;
    return m_timer > 0.0f;
}

// In vehicle.

void CharacterWatchInVehicleNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    EntityInstance* actor = nullptr;
    // No property is required here, so each one that is missing gets a default. Position 0 matches
    // no seat, which leaves only the entering and on-top tests able to succeed.
    if (reader.BindActor("Character", actor))
        m_character = AsCharacter(actor);
    if (!reader.BindActorOrNone("Vehicle", m_vehicle))
        m_vehicle = nullptr;
    if (!reader.BindEnum("Vehicle Class", m_class))
        m_class = 0;
    if (!reader.BindEnum("Position", m_position))
        m_position = 0;
    if (!reader.BindEnum("Entering or Exiting", m_enteringOrExiting))
        m_enteringOrExiting = 0;
    if (!reader.BindEnum("On Top Of", m_onTopOf))
        m_onTopOf = 0;
    ReadWatchFlags(reader);
}

bool CharacterWatchInVehicleNode::SeatMatches(int32_t position, int32_t seat)
{
    switch (position)
    {
    case 1:
        return seat == 0;
    case 2:
    case 3:
    case 4:
        // Positions 2 to 4 name seats 1 to 3, so position 3 wants seat 2. Position 5 takes any
        // seat and 6 any but seat 0; a seat of -1 matches none.
        return seat == position - 1;
    case 5:
        return seat >= 0;
    case 6:
        return seat > 0;
    default:
        return false;
    }
}

bool CharacterWatchInVehicleNode::ClassMatches(int32_t wanted, int32_t vehicleClass)
{
    // Also keeps the table index within 0 to 6: a wanted value of 3 reads entry 2, which is class
    // 6.
    if (wanted < 1 || wanted > 7)
        return true;
    return vehicleClass == kClasses[wanted - 1];
}

bool CharacterWatchInVehicleNode::VehicleMatches(const VehicleBody* vehicle) const
{
    if (vehicle == nullptr)
        return false;
    // A named vehicle decides alone and the class is not looked at. If it has no body at present,
    // nothing matches.
    if (m_vehicle != nullptr)
        return BodyOf(m_vehicle) == vehicle;
    const VehicleDefinition* const definition = vehicle->GetDefinition();
    // A vehicle without a definition counts as class 0, which is not in the table, so it matches
    // only when any class will do.
    return ClassMatches(m_class, definition != nullptr ? definition->GetVehicleClass() : 0);
}

bool CharacterWatchInVehicleNode::Evaluate()
{
    if (m_character == nullptr)
        return false;
    int32_t seat = -1;
    const VehicleBody* const vehicle = CharacterSeatVehicle(*m_character, seat);
    const bool moving = IsCharacterEnteringOrExiting(*m_character);
    // Only with "Entering or Exiting" 1 does getting in or out keep the seat from counting.
    const bool settled = !moving || m_enteringOrExiting != 1;
    if (vehicle != nullptr && settled && SeatMatches(m_position, seat) && VehicleMatches(vehicle))
        return true;
    // Not in a vehicle yet: with "Entering or Exiting" 1 the one it is getting into counts.
    if (vehicle == nullptr && m_enteringOrExiting == 1)
        return VehicleMatches(CharacterEntryVehicle(*m_character));
    if (m_onTopOf == 1)
    {
        const VehicleBody* const under = VehicleOfBody(CharacterGroundBody(*m_character));
        // Standing on a vehicle ignores the vehicle class: with no vehicle named, any will do.
        return under != nullptr && (m_vehicle == nullptr || BodyOf(m_vehicle) == under);
    }
    return false;
}

int32_t CharacterWatchInVehicleNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    // The result leaves as the node's outcome. The node keeps asking to be updated at the same
    // interval, and a change clears proceed only when the stop flag is set.
    outcome = Compare();
    if (outcome != EMissionNodeOutcome_None && (m_watchFlags & kStopOnChange) != 0)
        proceed = 0;
    return kInterval;
}

// Every concrete watch defined above is entered here. The alerted watch goes into pool B, the
// others into pool A.
static const StaticRegistration s_registration{[] {
    RegisterNodeClass<CharacterWatchCrouchedNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<CharacterWatchTargetedByPlayerNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<CharacterWatchWeaponDrawnNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<CharacterWatchFacedByPlayerNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<CharacterWatchInVehicleNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<CharacterWatchLineOfSightNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<CharacterWatchReloadingNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<CharacterWatchAlertedNode, EObjectPool_MissionNodesB>();
    RegisterNodeClass<CharacterWatchShootingNode, EObjectPool_MissionNodesA>();
}};
