/*
 * Tests a character's capsule and a ground ray against the physics world, then pushes the
 * character out of what it touches. Both probe entry points run the queries the record's kind asks
 * for, resolve the contacts if there are some, cast the ray again from the corrected position and
 * may hand a ground record to the character. The record is passed by value, so a resolver can
 * change its kind to 2 to stop the second ray and the report. Contacts live in one shared scratch
 * object that the result points into, so the next probe overwrites them. Moves and pushes are
 * distances per step; multiplying by 30 turns them into velocities per second.
 */
#include "characters/CharacterWorldProbe.h"

#include "characters/Character.h"
#include "physics/collision/Broadphase.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"
#include "core/registry/ServiceTable.h"
#include "world/WorldServiceIds.h"
#include "world/static/PortalVisibility.h"
#include "world/static/WorldProps.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kHeavyMass = 50.0f;
constexpr int32_t kAwakeMotionState = 101;
// Compared with the absolute y of a unit normal: below 0.1 the surface is within about six degrees
// of vertical and is treated as a wall.
constexpr float kSteepLimit = 0.1f;
constexpr float kTiny = 0.00001f;
// The least depth a push works with, so that a contact that is only grazed still moves the
// character clear of the kTiny tests that follow.
constexpr float kMinimumPush = 0.005f;
// Cancels the move into a wall and leaves one percent outward: a move of -0.1 along the normal is
// pushed by 0.101 and ends at 0.001, which is above kTiny and so counts as clear.
constexpr float kWallPush = 1.01f;
constexpr float kStepsPerSecond = 30.0f;
constexpr float kSingleSlack = 1.6f;
constexpr float kRayRaise = 0.2f;
constexpr int32_t kRayGroundSteps = 1;
constexpr int32_t kRayGroundRefinements = 4;
/// The strength of a character's touch on a static prop: enough to set it loose.
constexpr float kCharacterHitStrength = 6000.0f;

// Row 3 of the world matrix is the translation. The reference is writable, so assigning through it
// moves the character at once.
Vector4& PositionOf(Character& character)
{
    return character.GetBody().m_worldMatrix.m_rows[3];
}

const Vector4& PreviousPositionOf(Character& character)
{
    return character.GetBody().m_previousMatrix.m_rows[3];
}

bool IsFinite3(const Vector4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

/// The base ground ended the ray when the hit has neither body nor static item.
void FillWorldGroundDistance(ProbeGroundRay& ray)
{
    const RayCastResult& hit = ray.m_hit;
    // A distance of -1 means the ray did not end on the base ground, which includes rays that
    // ended on a body or a static item.
    ray.m_worldGroundDistance =
        hit.m_status == EQuadtreeRayStatus_Hit && hit.m_body == nullptr && hit.m_staticItem == nullptr ? hit.m_distance
                                                                                                       : -1.0f;
}

// Gives a probe that casts no ray a defined miss, so nothing from an earlier use of the result is
// read as ground.
void MarkRayNotHit(ProbeGroundRay& ray, float length)
{
    ResetRayCastResult(ray.m_hit, length);
    ray.m_hit.m_status = EQuadtreeRayStatus_NoHit;
    ray.m_worldGroundDistance = -1.0f;
}

void CastGroundRay(PhysicsWorld& world, const RayDescriptor& ray, ProbeGroundRay& out, ScratchStack* cache)
{
    QuadtreeRayResult& hit = out.m_hit;
    ResetRayCastResult(hit, ray.m_length);
    world.RayCast(ray, hit, kRayGroundSteps, 0.0f, cache, nullptr, kRayGroundRefinements);
    FillWorldGroundDistance(out);
}

/// The capsule (and ray) of the record into the result. False for kind 3.
bool RunQueries(PhysicsWorld& world, CharacterProbeScratch& scratch, Character& character, WorldProbeRecord& record,
                WorldProbeResult& result)
{
    // A single-contact resolution reads only the first contact, so the query is asked for just
    // one.
    record.m_maximumContacts = record.m_fullResolve != 0 ? CharacterProbeScratch::kContacts : 1;
    // The result borrows the scratch array instead of copying it. Read the contacts before another
    // probe runs.
    result.m_contacts = scratch.m_contacts;
    result.m_contactCount = 0;
    // Set before the switch because kind 1 returns early: a ray-only probe reports no contacts,
    // and its callers skip the resolution.
    result.m_contactStatus = WorldProbeResult::kNoContacts;
    ScratchStack* const cache = character.GetCollisionCache();
    switch (record.m_probeKind)
    {
    case 0:
    {
        const CylinderRayProbe probe{record.m_capsuleCentre,
                                     record.m_capsuleHeight,
                                     record.m_capsuleRadius,
                                     record.m_capsuleIgnoredBody,
                                     scratch.m_contacts,
                                     record.m_maximumContacts,
                                     record.m_ray};
        CylinderRayProbeResult found{};
        world.ProbeCylinderAndRay(probe, found, cache, nullptr);
        // Contacts with a non-finite point or normal are dropped before the count is used, since
        // one NaN in a dot product would spread into the character's position.
        result.m_contactCount = KeepFiniteContacts(scratch.m_contacts, found.m_count);
        result.m_groundRay.m_hit = found.m_ray;
        FillWorldGroundDistance(result.m_groundRay);
        break;
    }
    case 1:
        CastGroundRay(world, record.m_ray, result.m_groundRay, nullptr);
        return true;
    case 2:
        if (record.m_fullResolve != 0)
        {
            scratch.m_query = CylinderQuery{record.m_capsuleCentre, record.m_capsuleHeight, record.m_capsuleRadius,
                                            scratch.m_contacts, CharacterProbeScratch::kContacts};
            world.TestCylinderCached(scratch.m_query, scratch.m_queryResult, cache, nullptr);
            result.m_contactCount = KeepFiniteContacts(scratch.m_contacts, scratch.m_queryResult.m_count);
        }
        else
        {
            // The return value is used only as a yes or no, as there is room for one contact here.
            const int32_t found =
                world.TestCylinder(record.m_capsuleCentre, record.m_capsuleHeight, record.m_capsuleRadius,
                                   scratch.m_contacts[0], true, EBroadphaseQueryFlag_All, cache, nullptr);
            result.m_contactCount = KeepFiniteContacts(scratch.m_contacts, found != 0 ? 1 : 0);
        }
        // This query takes no ignored body, so the check comes afterwards. It looks at the first
        // contact alone, and a match discards the whole set.
        if (result.m_contactCount > 0 && record.m_capsuleIgnoredBody != nullptr &&
            scratch.m_contacts[0].m_body == record.m_capsuleIgnoredBody)
            result.m_contactCount = 0;
        MarkRayNotHit(result.m_groundRay, record.m_ray.m_length);
        break;
    default:
        return false;
    }
    if (result.m_contactCount > 0)
        result.m_contactStatus = WorldProbeResult::kContacts;
    return true;
}

/// Velocity and offset of the ground point carried by the hit body.
void FillGroundBody(GroundContactRecord& ground, PhysicsBody* body, const Vector4& rayOrigin)
{
    if (body == nullptr)
        return;
    // The point lies on the ray's vertical line at ground height, so m_groundHeight must be filled
    // in before this call.
    const Vector4 point{rayOrigin.x, ground.m_groundHeight, rayOrigin.z, 1.0f};
    Vector4 offset = point.Subtract(body->GetPosition());
    offset.w = 0.0f;
    ground.m_groundObject = body;
    ground.m_groundOffset = offset;
    Vector4 angular = body->GetAngularVelocity();
    angular.w = 0.0f;
    ground.m_groundAngularVelocity = angular;
    // Linear velocity plus angular velocity crossed with the offset gives the speed of the spot
    // underfoot. On a platform turning at 1 radian per second, a point 2 units from the axis moves
    // at 2 units per second even if the platform's centre is still.
    Vector4 velocity = body->GetLinearVelocity().Add3(angular.Cross(offset));
    velocity.w = 0.0f;
    ground.m_groundVelocity = velocity;
}

GroundContactRecord BuildGroundRecord(const WorldProbeRecord& record, const WorldProbeResult& result, bool moving)
{
    GroundContactRecord ground;
    const RayCastResult& hit = result.m_groundRay.m_hit;
    ground.m_grounded = hit.m_status == EQuadtreeRayStatus_Hit ? 1 : 0;
    ground.m_worldGroundDistance = result.m_groundRay.m_worldGroundDistance;
    ground.m_groundSurface = hit.m_surface;
    // Without a hit, the height, normal and body fields keep the values the record was constructed
    // with.
    if (ground.m_grounded == 0)
        return ground;
    const Vector4& origin = record.m_ray.m_origin;
    // The still probe takes the ray as pointing straight down: origin 1.2 and distance 0.5 give a
    // height of 0.7. The moving probe uses the ray's own direction, which gives the same height
    // when its y is -1.
    ground.m_groundHeight = moving ? origin.y + record.m_ray.m_direction.y * hit.m_distance : origin.y - hit.m_distance;
    ground.m_groundNormal = Vector4{hit.m_normal.x, hit.m_normal.y, hit.m_normal.z, 0.0f};
    FillGroundBody(ground, hit.m_body, origin);
    if (moving)
        ground.m_bounceVelocity =
            Vector4{result.m_responseVelocity.x, result.m_responseVelocity.y, result.m_responseVelocity.z, 0.0f};
    return ground;
}

// Starting the ray 0.2 above the position lets a downward ray still meet ground that lies level
// with the character or slightly above it.
Vector4 RaisedOrigin(const Vector4& position)
{
    return Vector4{position.x, position.y + kRayRaise, position.z, 0.0f};
}

/// A static prop the character walked into comes loose, with the step's movement as the hit.
void ActivateTouchedInstance(const void* staticItem, const Vector4& hitVector)
{
    auto* const portals = GetService<PortalVisibility>(EWorldService_PortalVisibility);
    auto* const props = GetService<WorldProps>(EWorldService_WorldProps);
    const InstanceBlock* block = nullptr;
    uint32_t index = 0;
    // A static item that belongs to no instance block cannot be set loose this way and is left
    // alone, as it is when either service is absent.
    if (portals == nullptr || props == nullptr || !portals->FindInstanceBlock(staticItem, block, index))
        return;
    PropImpact impact;
    impact.m_impulse = Vector4{hitVector.x, hitVector.y, hitVector.z, 0.0f};
    impact.m_strength = kCharacterHitStrength;
    props->OnHit(PropHitTarget{PropHitTarget::EKind_StaticInstance, block, index}, impact);
}

bool IsHandled(const CharacterProbeScratch& scratch, const PhysicsBody* body)
{
    return std::find(scratch.m_handledBodies, scratch.m_handledBodies + scratch.m_handledCount, body) !=
           scratch.m_handledBodies + scratch.m_handledCount;
}

/// A body's velocity at a point.
Vector4 BodyVelocityAt(const PhysicsBody& body, const Vector4& point)
{
    Vector4 offset = point.Subtract(body.GetPosition());
    offset.w = 0.0f;
    return body.GetPointVelocity(offset);
}
} // namespace

// Compacts the array in place and keeps the order: for a good, a NaN and a good contact, the third
// moves to slot 1 and 2 is returned. Writing never overtakes reading, so no unread entry is lost.
// Entries past the returned count are stale.
int32_t KeepFiniteContacts(ProbeContact* contacts, int32_t count)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
        if (IsFinite3(contacts[i].m_point) && IsFinite3(contacts[i].m_normal))
            contacts[kept++] = contacts[i];
    return kept;
}

float WorldProbeRecord::GetBounce() const
{
    // The unset marker is tested before the clamp, so an unset factor gives the default while
    // other negative factors give 0. A factor that was set therefore never makes the gain of 1
    // plus bounce fall below 1.
    if (m_bounceFactor == kUnsetBounce)
        return kDefaultBounce;
    return m_bounceFactor < 0.0f ? 0.0f : m_bounceFactor;
}

void CharacterProbeScratch::Reset()
{
    m_handledCount = 0;
}

// One instance serves every character. A probe started while another is being resolved would
// overwrite its contacts and its list of handled bodies.
CharacterProbeScratch& CharacterProbeScratch::Get()
{
    static CharacterProbeScratch scratch;
    return scratch;
}

// These are the kinds that cast a ground ray. A record switched to kind 2 during resolution fails
// this test, so a character taken by a body gets no ground report.
bool IsGroundReportingKind(int32_t kind)
{
    return kind == 0 || kind == 1;
}

namespace
{
/// The probe's queries in the current world; null without a world or for kind 3.
PhysicsWorld* QueryForProbe(Character& character, WorldProbeRecord& record, WorldProbeResult& result)
{
    PhysicsWorld* const world = PhysicsWorld::GetCurrent();
    if (world == nullptr || !RunQueries(*world, CharacterProbeScratch::Get(), character, record, result))
        return nullptr;
    return world;
}

/// The full or the single-contact resolution, as the record asks.
bool ResolveByRecord(CharacterProbeScratch& scratch, Character& character, WorldProbeRecord& record,
                     WorldProbeResult& result, bool addRayContact, Vector4* outPosition, Vector4* outVelocity)
{
    if (record.m_fullResolve != 0)
        return ResolveContacts(scratch, character, record, result, addRayContact, outPosition, outVelocity);
    // The single-contact path counts as a positive answer whatever the contact did, and it does
    // not write outPosition or outVelocity.
    ResolveSingleContact(scratch, character, record, result);
    return true;
}

/// The ground record of a probe of a reporting kind, handed on when asked.
void ReportGround(Character& character, const WorldProbeRecord& record, const WorldProbeResult& result, bool moving,
                  bool report)
{
    if (!IsGroundReportingKind(record.m_probeKind))
        return;
    const GroundContactRecord ground = BuildGroundRecord(record, result, moving);
    if (report)
        character.HandleGroundContact(ground);
}
} // namespace

// Resolves contacts but keeps the character's height, leaving vertical placement to the ground
// handling. Returns the resolver's answer, or false when there was no contact, no world or an
// unknown kind.
bool CharacterWorldProbe(Character& character, WorldProbeRecord record, WorldProbeResult& result, bool report)
{
    PhysicsWorld* const world = QueryForProbe(character, record, result);
    if (world == nullptr)
        return false;
    CharacterProbeScratch& scratch = CharacterProbeScratch::Get();
    bool answer = false;
    if (result.m_contactStatus == WorldProbeResult::kContacts)
    {
        CharacterBody& body = character.GetBody();
        // For a controlled character, a contact ends the sideways extra velocity; the vertical
        // part is kept.
        if (!character.IsUncontrolled())
        {
            body.m_extraVelocity.x = 0.0f;
            body.m_extraVelocity.z = 0.0f;
        }
        const float savedHeight = PositionOf(character).y;
        answer = ResolveByRecord(scratch, character, record, result, true, nullptr, nullptr);
        // Pushes may have a vertical part. Restoring the height leaves only their horizontal
        // effect on the character.
        PositionOf(character).y = savedHeight;
        character.ProbeGroundStep();
        if (record.m_probeKind != 2)
        {
            // The first ray was cast before the pushes, so its hit may belong to a spot the
            // character has left. The new origin is read after ProbeGroundStep, so a position
            // changed there is taken into account.
            record.m_ray.m_origin = RaisedOrigin(PositionOf(character));
            CastGroundRay(*world, record.m_ray, result.m_groundRay, character.GetCollisionCache());
        }
    }
    ReportGround(character, record, result, false, report);
    return answer;
}

// Unlike the still probe, this one keeps the height the resolver gives, returns the resolved
// position and response velocity, and may place the character on the ray's hit point. An
// uncontrolled character is resolved without the ray's ground as an extra contact.
bool CharacterWorldProbeMoving(Character& character, WorldProbeRecord record, WorldProbeResult& result, bool report)
{
    PhysicsWorld* const world = QueryForProbe(character, record, result);
    if (world == nullptr)
        return false;
    CharacterProbeScratch& scratch = CharacterProbeScratch::Get();
    bool answer = false;
    if (result.m_contactStatus == WorldProbeResult::kContacts)
    {
        const bool uncontrolled = character.IsUncontrolled();
        // Copied by value, because the resolver writes through the same position.
        const Vector4 before = PositionOf(character);
        answer = ResolveByRecord(scratch, character, record, result, !uncontrolled, &result.m_resolvedPosition,
                                 &result.m_responseVelocity);
        character.ProbeGroundStep();
        if (record.m_probeKind != 2)
        {
            Vector4 origin = PositionOf(character);
            // An uncontrolled character that was held up is tested for ground below where it stood
            // before the pushes; otherwise the ray starts from the resolved position.
            if (uncontrolled)
                origin = answer ? before : result.m_resolvedPosition;
            record.m_ray.m_origin = RaisedOrigin(origin);
            CastGroundRay(*world, record.m_ray, result.m_groundRay, character.GetCollisionCache());
            QuadtreeRayResult& hit = result.m_groundRay.m_hit;
            const bool rayHit = hit.m_status == EQuadtreeRayStatus_Hit;
            const Vector4& firstNormal = result.m_contacts[0].m_normal;
            // Contact status guarantees at least one contact, so index 0 is valid. The resolver
            // may have flattened this normal's y to 0, which still counts as steep.
            const bool steepFirst = std::fabs(firstNormal.y) < kSteepLimit;
            // With a positive answer and ground below, a controlled character is put on the hit
            // point. An uncontrolled one lands there only if its first contact was not a wall, and
            // its response velocity is then cleared. With a negative answer, a wall first contact
            // still turns it positive if the response velocity leads away from that wall.
            if (answer && rayHit)
            {
                Vector4 point = record.m_ray.m_origin.Add3(record.m_ray.m_direction.Scale3(hit.m_distance));
                point.w = 1.0f;
                if (!uncontrolled)
                    PositionOf(character) = point;
                else if (!steepFirst)
                {
                    PositionOf(character) = point;
                    result.m_resolvedPosition = point;
                    result.m_responseVelocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
                }
                else
                    hit.m_status = 0;
            }
            else if (!answer && rayHit && result.m_contactCount > 0 && uncontrolled && steepFirst &&
                     firstNormal.Dot3(result.m_responseVelocity) > 0.0f)
                answer = true;
        }
    }
    ReportGround(character, record, result, true, report);
    return answer;
}

// Handles only the first contact. Heavy bodies and kept steep normals push the character out along
// the normal; other contacts just undo a move that does not lead away from the surface.
bool ResolveSingleContact(CharacterProbeScratch& scratch, Character& character, WorldProbeRecord& record,
                          WorldProbeResult& result)
{
    ProbeContact& contact = scratch.m_contacts[0];
    const Vector4 n = contact.m_normal;
    Vector4& position = PositionOf(character);
    const Vector4 d = position.Subtract(PreviousPositionOf(character));
    PhysicsBody* body = contact.m_body;
    if (body != nullptr)
    {
        // A mass of exactly 50 counts as light. Light bodies are removed from the contact, so the
        // code below treats them like fixed world geometry.
        if (body->GetMass() > kHeavyMass)
        {
            Vector4 offset = position.Subtract(body->GetPosition());
            offset.w = 0.0f;
            const Vector4 velocity = body->GetPointVelocity(offset);
            if (character.TakeContact(velocity, offset, body))
            {
                // Kind 2 tells the calling probe to skip the second ray and the ground report, now
                // that the character has accepted the contact.
                record.m_probeKind = 2;
                result.m_groundRay.m_hit.m_status = EQuadtreeRayStatus_NoHit;
                return false;
            }
        }
        else
        {
            contact.m_body = nullptr;
            body = nullptr;
        }
    }
    bool answer = false;
    if (record.m_keepSteepNormals != 0 || body != nullptr)
    {
        const float t = n.Dot3(d);
        if (t <= kTiny)
        {
            // For a move of -0.1 along the normal the push is 0.16, leaving the character 0.06
            // outward. At a depth near zero the minimum applies and the push is 0.005 * 1.6 =
            // 0.008.
            position.Add3InPlace(n.Scale3(std::max(-t, kMinimumPush) * kSingleSlack));
            answer = true;
        }
        if (body != nullptr)
        {
            const float v = n.Dot3(body->GetLinearVelocity());
            // The character is carried only by a body that moves towards it or is at rest along
            // the normal; one that backs away does not pull it along. A speed of 3 adds 3 / 30 =
            // 0.1 for this step.
            if (v > -kTiny)
                position.Add3InPlace(n.Scale3(v / kStepsPerSecond));
        }
        position.w = 1.0f;
    }
    else if (n.Dot3(d) < kTiny)
        position = PreviousPositionOf(character);
    return answer;
}

namespace
{
/// One step of the full resolution: where the character was, where it goes, the step's move, where
/// the move starts and the velocity the contacts leave it.
struct ContactStep
{
    Vector4 m_previous;
    Vector4 m_position;
    Vector4 m_move;
    Vector4 m_start;
    Vector4 m_velocity;
    bool m_positionOverride = false;
};

/// The step as the character made it, or as the record overrides it.
ContactStep BeginContactStep(Character& character, const WorldProbeRecord& record)
{
    const Vector4 previous = PreviousPositionOf(character);
    Vector4 p = PositionOf(character);
    Vector4 f = p.Subtract(previous);
    f.w = 0.0f;
    if (!record.m_displacementOverride.IsNearlyZero3())
        f = Vector4{record.m_displacementOverride.x, record.m_displacementOverride.y, record.m_displacementOverride.z,
                    0.0f};
    const bool positionOverride = !record.m_positionOverride.IsNearlyZero3();
    if (positionOverride)
        p = record.m_positionOverride;
    // The start is derived from the possibly overridden position and move, so it can differ from
    // m_previous. Shortening the move works from this start, while a stuck character goes back to
    // m_previous.
    const Vector4 q = p.Subtract(f);
    // The velocity starts as the move.
    return ContactStep{previous, p, f, q, f, positionOverride};
}

/// The first contact: a body hit hard enough takes the character (the probe ends), a light awake
/// body is dropped from it, a surface moved into may take the character too (the probe ends), and a
/// touched static item is woken. True when the probe ends.
bool TakeFirstContact(CharacterProbeScratch& scratch, Character& character, WorldProbeRecord& record,
                      WorldProbeResult& result, const Vector4& p, const Vector4& f)
{
    ProbeContact& first = scratch.m_contacts[0];
    if (first.m_body != nullptr)
    {
        PhysicsBody* const body = first.m_body;
        Vector4 offset = p.Subtract(body->GetPosition());
        offset.w = 0.0f;
        // The body's velocity relative to the character: the character's move is scaled to units
        // per second before it is subtracted. With a body at rest and a move of 0.1, the contact
        // speed is 3.
        const Vector4 velocity = body->GetPointVelocity(offset).Subtract(f.Scale3(kStepsPerSecond));
        if (character.TakeContact(velocity, offset, body))
        {
            record.m_probeKind = 2;
            result.m_groundRay.m_hit.m_status = EQuadtreeRayStatus_NoHit;
            return true;
        }
        // This runs after TakeContact, so a light body still has its chance to take the character.
        // Once dropped, it can no longer carry the character in the push loop.
        if (body->GetMass() <= kHeavyMass && body->GetMotionState() == kAwakeMotionState)
            first.m_body = nullptr;
    }
    else
    {
        // A negative value means moving into the surface. A move of -0.1 along the normal is
        // offered to the character as a velocity of 3 along that normal, with no body.
        const float w = first.m_normal.Dot3(f);
        if (w < -kTiny && character.TakeContact(first.m_normal.Scale(-kStepsPerSecond * w), Vector4{}, nullptr))
            return true;
    }
    if (first.m_staticItem != nullptr)
        ActivateTouchedInstance(first.m_staticItem, f);
    return false;
}

/// Shortens the move to the capsule's radius and to the reach of the ground ray.
void LimitStep(const WorldProbeRecord& record, ContactStep& step)
{
    Vector4& f = step.m_move;
    Vector4& p = step.m_position;
    const Vector4& q = step.m_start;
    const float length = f.Length3();
    const float radius = record.m_capsuleRadius;
    // A step no longer than the radius keeps the capsule from jumping past what it touched. With
    // radius 0.3, a move of 0.6 is halved and the position is rebuilt from the start.
    if (length > radius)
    {
        f = f.Scale3(radius / length);
        p = q.Add3(f);
        p.w = 1.0f;
    }
    // For a ray pointing down, this is how far its end lies below the capsule's bottom. With
    // centre 0.9, height 1.8, ray origin 0.2 and length 1.0 it is 0.9 - 0.2 + 1.0 - 0.9 = 0.8.
    const float reach =
        record.m_capsuleCentre.y - record.m_ray.m_origin.y + record.m_ray.m_length - record.m_capsuleHeight * 0.5f;
    if (reach > 0.0f && length > reach)
    {
        f = f.Scale3(reach / length);
        p = q.Add3(f);
        p.w = 1.0f;
    }
}

/// Pushes the character out of each contact in turn and carries it with the moving bodies it
/// touches; `answer` is set where a push holds the character up. True when the move runs into
/// a contact already passed (the character is stuck).
bool PushOutOfContacts(CharacterProbeScratch& scratch, const WorldProbeRecord& record, bool grounded,
                       bool addRayContact, bool rayContactAdded, int32_t count, ContactStep& step, bool& answer)
{
    Vector4& p = step.m_position;
    Vector4& f = step.m_move;
    Vector4& v = step.m_velocity;
    bool stuck = false;
    // The loop runs one pass beyond the last contact, so that the push from the last one is also
    // checked against those before it.
    for (int32_t i = 0; i <= count && !stuck; ++i)
    {
        // Each push changes the move, so contacts already passed are tested again. In a narrow
        // corner, the push out of one wall can drive the move back into the other; that ends the
        // loop as stuck.
        for (int32_t j = 0; j < i && !stuck; ++j)
            stuck = scratch.m_contacts[j].m_normal.Dot3(f) < kTiny;
        if (stuck || i == count)
            break;
        ProbeContact& contact = scratch.m_contacts[i];
        Vector4& n = contact.m_normal;
        bool noBounce = false;
        if (record.m_keepSteepNormals == 0 && std::fabs(n.y) < kSteepLimit)
        {
            // Flattening a near-vertical normal keeps a wall from lifting the character or
            // pressing it down. The change is made in the shared contact, so later readers see the
            // flat normal.
            n.y = 0.0f;
            noBounce = addRayContact;
        }
        float e = record.GetBounce();
        float j = n.Dot3(f);
        if (j < kTiny)
        {
            // The move runs along the surface, so its depth is too small to use. In most cases the
            // minimum push stands in for it.
            if (j > -kTiny)
            {
                if (addRayContact)
                    j = -kMinimumPush;
                else if (std::fabs(n.y) < kSteepLimit)
                {
                    j = -kMinimumPush;
                    if (!grounded)
                        answer = true;
                }
                else if (std::fabs(1.0f - n.y) < kTiny)
                    j = 0.0f;
                else
                    j = -kMinimumPush;
            }
            else
                j = std::min(j, -kMinimumPush);
            // Without the ray contact, a vertical wall throws the character back: the gain is at
            // least 2.2, so a move of -0.1 along the normal ends at 0.12 outward.
            if (!addRayContact && n.y == 0.0f && e < 1.2f)
                e = 1.2f;
            const float gain = noBounce ? kWallPush : 1.0f + e;
            const Vector4 push = n.Scale3(-j * gain);
            p.Add3InPlace(push);
            f.Add3InPlace(push);
            // The velocity is reflected apart from the move, because it was copied before the move
            // was shortened and keeps the full speed of the step.
            const float u = std::min(n.Dot3(v), -kMinimumPush);
            v.Add3InPlace(n.Scale3(-u * gain));
            // The ray contact was appended last, which is how it is recognised. Being pushed by
            // the ground alone does not make the answer positive.
            const bool isRayContact = rayContactAdded && i == count - 1;
            if (grounded && !isRayContact)
                answer = true;
        }
        // A body may appear in several contacts. It carries the character once per resolution, or
        // its speed would be added for each of them.
        if (contact.m_body != nullptr && !IsHandled(scratch, contact.m_body) &&
            scratch.m_handledCount < CharacterProbeScratch::kContacts)
        {
            scratch.m_handledBodies[scratch.m_handledCount++] = contact.m_body;
            const float m = n.Dot3(BodyVelocityAt(*contact.m_body, p));
            if (m > -kTiny)
            {
                // Divided by the step rate to become a distance, and raised by the bounce: speed 3
                // with bounce 0.2 gives 3 * 1.2 / 30 = 0.12.
                const Vector4 carry = n.Scale3(m * (1.0f + e) / kStepsPerSecond);
                p.Add3InPlace(carry);
                f.Add3InPlace(carry);
                v.Add3InPlace(carry);
            }
        }
    }
    return stuck;
}

/// Places the character where the resolution left it (back where it was when stuck) and gives the
/// position and velocity asked for.
void FinishContactStep(Character& character, ContactStep& step, bool stuck, bool grounded, bool addRayContact,
                       Vector4* outPosition, Vector4* outVelocity)
{
    Vector4& p = step.m_position;
    const Vector4& f = step.m_move;
    const Vector4& v = step.m_velocity;
    const Vector4& previous = step.m_previous;
    if (stuck)
    {
        p.x = previous.x;
        p.y = previous.y;
        p.z = previous.z;
    }
    p.w = 1.0f;
    // With an overridden position the resolution is a trial: the character stays where it is and
    // only the output values tell the outcome.
    if (!step.m_positionOverride)
        PositionOf(character) = p;
    if (outPosition != nullptr)
        *outPosition = p;
    if (outVelocity != nullptr)
    {
        if (grounded)
        {
            // With the ray contact in use, the vertical speed comes from the height actually
            // gained or lost since the previous position, so it is 0 after a stuck step; otherwise
            // it comes from the move.
            const float h = addRayContact ? p.y - previous.y : f.y;
            *outVelocity = Vector4{f.x * kStepsPerSecond, h * kStepsPerSecond, f.z * kStepsPerSecond, 0.0f};
        }
        else
            *outVelocity = v.Scale3(kStepsPerSecond);
    }
}
} // namespace

bool ResolveContacts(CharacterProbeScratch& scratch, Character& character, WorldProbeRecord& record,
                     WorldProbeResult& result, bool addRayContact, Vector4* outPosition, Vector4* outVelocity)
{
    ContactStep step = BeginContactStep(character, record);
    scratch.m_handledCount = 0;
    // Comes before the move is shortened, so the character judges the hit by the full speed of its
    // step.
    if (TakeFirstContact(scratch, character, record, result, step.m_position, step.m_move))
        return false;

    const bool grounded = record.m_probeKind != 2 && result.m_groundRay.m_hit.m_status == EQuadtreeRayStatus_Hit;
    LimitStep(record, step);
    int32_t count = result.m_contactCount;
    bool rayContactAdded = false;
    // The ground below joins the contacts as a surface with no body and no static item, provided
    // the array has a free slot. It must be the last entry, because the push loop finds it by its
    // index.
    if (grounded && addRayContact && count < CharacterProbeScratch::kContacts)
    {
        scratch.m_contacts[count] = ProbeContact{step.m_position, result.m_groundRay.m_hit.m_normal, nullptr, nullptr};
        scratch.m_contacts[count].m_normal.w = 0.0f;
        ++count;
        rayContactAdded = true;
    }
    // The published count includes the ray contact, so it can be one higher than what the capsule
    // query found.
    result.m_contactCount = count;

    bool answer = false;
    const bool stuck =
        PushOutOfContacts(scratch, record, grounded, addRayContact, rayContactAdded, count, step, answer);
    FinishContactStep(character, step, stuck, grounded, addRayContact, outPosition, outVelocity);
    return answer;
}
