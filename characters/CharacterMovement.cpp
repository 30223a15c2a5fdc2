/*
 * Moves a character for one step and then corrects the result against the world. MoveStep turns
 * root motion and extra velocity into a displacement; SettlePlayer, SettleOther or SettleSwept
 * then probe with a capsule and a downward ray and keep, correct or undo the new position. They
 * measure from or return to m_previousMatrix, so it must still hold the place from before the move
 * when they run. The full body mode, sorted into groups A to D, decides who is probed and how.
 * Contacts passed to TakeContact gather in m_settleContact until ProbeForControl hands them over
 * and clears them.
 */
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "characters/CharacterWorldProbe.h"
#include "core/maths/FastTrig.h"
#include "core/registry/ServiceTable.h"
#include "physics/collision/ShapeSet.h"
#include "physics/dynamics/ArticulationLink.h"
#include "physics/world/PhysicsBody.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleEntityOwner.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/InGameContactDecision.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kCapsuleRise = 1.05f;
constexpr float kCapsuleHeight = 1.3f;
constexpr float kSweptCapsuleHeight = 0.97499996f;
constexpr float kCapsuleRadius = 0.4f;
constexpr float kRayRise = 0.3f;
constexpr float kPlayerRayLength = 100.0f;
// The settle ray starts 0.3 above the position, so this length ends 0.3 below it, while the
// player's 100 ends 99.7 below.
constexpr float kOtherRayLength = 0.6f;
// In the sweep the ray starts at the position itself, not 0.3 above it, so it ends 1.02 below.
constexpr float kSweptRayLength = 1.02f;
// A single bit, which is also among the nine low bits of kWorldMask: a placing player's ray looks
// for a subset of what the usual ray can hit.
constexpr uint32_t kPlacingMask = 32;
constexpr uint32_t kWorldMask = 511;
constexpr int32_t kCharacterGroup = 7;
constexpr int32_t kSettlePasses = 2;
constexpr float kOverBoxRise = 0.3f;
// Compared with a squared length in PushOutOfCharacters, where it means about 3 mm, but with a
// plain length in NoteBlockedAway. Changing it moves both limits by different amounts.
constexpr float kPushOutMinimum = 0.00001f;
constexpr float kPushOutHeight = 1.7f;
constexpr float kInWayHeight = 1.7f;
// Taken from a squared distance, so it is in square metres: with a reach of 0 it stands for a
// radius of about 0.72 m.
constexpr float kInWayShoulder = 0.52f;
constexpr float kSecondPointRise = 0.65f;
constexpr int32_t kMinimumSweptSteps = 5;
/// A jump of the position (a teleport, a recovery) still sweeps in a bounded number of probes:
/// 32 capsule radii (12.8 m in one step) and more are swept as that much.
constexpr int32_t kMostSweptSteps = 32;
/// How far a player wedged against a box it stands over is lifted onto it.
constexpr float kBoxLift = 0.3f;
// Serves three tests in SettleSwept: the least vertical part of a floor normal, how far a level
// floor's normal may fall short of 1, and the vertical speed below which a response counts as
// sideways.
constexpr float kSteepLimit = 0.1f;

bool IsInSet(int32_t mode, std::initializer_list<int32_t> modes)
{
    return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

// Modes 40 to 42 make both SettlePlayer and SettleOther return at once, so the position stays
// where the move left it.
bool IsNoSettleMode(int32_t mode)
{
    return mode >= 40 && mode <= 42;
}

Vector4 Flat(const Vector4& v)
{
    return Vector4{v.x, 0.0f, v.z, 0.0f};
}

/// The record the settles share; the callers change what differs.
WorldProbeRecord SettleRecord(const Vector4& p, PhysicsBody* vehicleBody)
{
    WorldProbeRecord record;
    record.m_fullResolve = 1;
    record.m_collisionGroup = kCharacterGroup;
    record.m_capsuleCentre = Vector4{p.x, p.y + kCapsuleRise, p.z, 0.0f};
    record.m_capsuleHeight = kCapsuleHeight;
    record.m_capsuleRadius = kCapsuleRadius;
    // The same body goes to the capsule and to the ray. SettleOther needs the two to differ, so it
    // passes null here and sets only the ray's ignored body afterwards.
    record.m_capsuleIgnoredBody = vehicleBody;
    record.m_ray = RayDescriptor{vehicleBody, Vector4{p.x, p.y + kRayRise, p.z, 0.0f}, Vector4{0.0f, -1.0f, 0.0f, 0.0f},
                                 kPlayerRayLength, kWorldMask};
    return record;
}

/// The body a jointed body hangs from; null for a free body or an articulation's root.
const PhysicsBody* ParentOf(const PhysicsBody* body)
{
    return body != nullptr && body->m_link != nullptr ? body->m_link->m_parent : nullptr;
}

// Null when there is no vehicle or it has no dynamics; the settles then have no body to ignore.
PhysicsBody* PhysicsBodyOf(const VehicleBody* vehicle)
{
    if (vehicle == nullptr || vehicle->GetDynamics() == nullptr)
        return nullptr;
    return vehicle->GetDynamics()->GetPhysicsBody();
}

/// Inside the box half extents, with the margin rules of the over-box test.
bool InsideBox(const Vector4& local, float halfX, float halfZ, float margin, bool widthOnly)
{
    // Without a positive margin widthOnly has no effect: both axes are tested, and a point exactly
    // on an edge is outside.
    if (margin <= 0.0f)
        return -halfX < local.x && local.x < halfX && -halfZ < local.z && local.z < halfZ;
    // Widens the box by the margin on both sides: with halfX 0.9 and margin 0.2, a local x of 1.05
    // passes because 0.85 is below 0.9, while 1.15 fails.
    const bool inX = -halfX < local.x + margin && halfX > local.x - margin;
    if (widthOnly)
        return inX;
    return inX && -halfZ < local.z + margin && halfZ > local.z - margin;
}

/// What stands the way of `away` (its horizontal part) blocks the character; a direction too
/// short to tell blocks nothing.
void NoteBlockedAway(Character::ControlProbeContact& met, const Vector4& away)
{
    // The limit is tested as "not greater", so a zero or NaN length is turned away before the
    // divisions below. What was noted earlier then stays as it was.
    const float length = std::hypot(away.x, away.z);
    if (!(length > kPushOutMinimum))
        return;
    met.m_blocked = true;
    met.m_away = Vector4{away.x / length, 0.0f, away.z / length, 0.0f};
}
} // namespace

// --- Mode groups ----------------------------------------------------------------------------------

bool Character::IsInUncontrolledGroup(char group) const
{
    // The groups do not overlap, and modes such as 19, 26 and 28 belong to none of them. An
    // unknown group letter gives false.
    const int32_t mode = m_body.m_onFoot.GetFullBodyMode();
    switch (group)
    {
    case 'A':
        return IsInSet(mode, {18, 20, 22, 23, 24});
    case 'B':
        return IsInSet(mode, {21, 25});
    case 'C':
        return IsInSet(mode, {27, 29});
    case 'D':
        return IsInSet(mode, {30, 31});
    default:
        return false;
    }
}

bool Character::IsUncontrolled() const
{
    return IsInUncontrolledGroup('A') || IsInUncontrolledGroup('B') || IsInUncontrolledGroup('C') ||
           IsInUncontrolledGroup('D');
}

// False only for a character that is not on foot, has no linked vehicle whose transition can be
// aborted, and is in none of the groups A, B and C. Group D alone does not qualify, although
// IsUncontrolled counts it.
bool Character::TakesPartInGroundCollision() const
{
    const bool groupAB = IsInUncontrolledGroup('A') || IsInUncontrolledGroup('B');
    if (m_body.m_state == ECharacterState_OnFoot && !groupAB)
        return true;
    if (m_body.m_linkedVehicle != nullptr && CanAbortVehicleTransition())
        return true;
    return groupAB || IsInUncontrolledGroup('C');
}

// --- Probes ---------------------------------------------------------------------------------------

bool Character::ProbeWorld(const WorldProbeRecord& record, WorldProbeResult& result, bool first)
{
    // When the character takes no part the probe is not run and the result stays as the caller
    // passed it. The settles read the false as "nothing left to resolve" and keep the position.
    return TakesPartInGroundCollision() && CharacterWorldProbe(*this, record, result, first);
}

bool Character::ProbeWorldMoving(const WorldProbeRecord& record, WorldProbeResult& result, bool first)
{
    return TakesPartInGroundCollision() && CharacterWorldProbeMoving(*this, record, result, first);
}

// The result is dropped, so the caller learns only the answer; the probe counts as a first one.
bool Character::ProbeWorld(WorldProbeRecord& record)
{
    WorldProbeResult result;
    return ProbeWorld(record, result, true);
}

bool Character::ProbeWorldMoving(WorldProbeRecord& record)
{
    WorldProbeResult result;
    return ProbeWorldMoving(record, result, true);
}

// The flags set here stay up until ProbeForControl collects them. With several contacts in
// between, the direction kept is that of the last one with a usable horizontal part. The return
// value is the on-foot part's answer to the impact.
bool Character::TakeContact(const Vector4& velocity, const Vector4& offset, PhysicsBody* body)
{
    if (body != nullptr)
    {
        // Noted for the AI control step: the body stands the other way from the character.
        m_settleContact.m_body = true;
        NoteBlockedAway(m_settleContact, offset);
        // The police hear of it: touching one of their cars is an offence.
        if (auto* const police = GetService<PoliceResponse>(EWorldService_PoliceResponse))
            police->ReportPoliceVehicleBodyContact(this, body);
    }
    return m_body.m_onFoot.HandleImpact(velocity, offset, body, 0);
}

void Character::HandleGroundContact(const GroundContactRecord& record)
{
    m_body.m_onFoot.HandleGroundContact(record);
}

// Combines the contacts noted since the last call with one fresh probe at the present position.
// The noted contacts are cleared on reading, so a second call in the same step would no longer see
// them. They are returned even when the character is not on foot or is busy; only the fresh probe
// is left out then.
Character::ControlProbeContact Character::ProbeForControl()
{
    ControlProbeContact met = m_settleContact;
    m_settleContact = ControlProbeContact{};
    CharacterBody& b = m_body;
    if (b.m_state != ECharacterState_OnFoot || IsBusy())
        return met;
    WorldProbeRecord record = SettleRecord(b.m_worldMatrix.m_rows[3], nullptr);
    record.m_fullResolve = 0;
    record.m_ray.m_length = kOtherRayLength;
    WorldProbeResult result;
    // The character's own step follows the ground under it; this probe only meets what is around.
    ProbeWorld(record, result, false);
    if (result.m_contactStatus != WorldProbeResult::kContacts || result.m_contactCount == 0)
        return met;
    // Only the first contact is used. Its normal replaces the noted direction if it has a
    // horizontal part; the body flag can only be added, not taken back.
    const ProbeContact& contact = result.m_contacts[0];
    met.m_body = met.m_body || contact.m_body != nullptr;
    NoteBlockedAway(met, contact.m_normal);
    return met;
}

// --- Movement -------------------------------------------------------------------------------------

void Character::MoveStep(float step)
{
    CharacterBody& b = m_body;
    // A vehicle transition places the character along the vehicle itself.
    if (b.m_onFoot.IsPlacedByVehicle())
        return;
    // An attached vehicle is enough by itself. A merely linked one counts only outside the
    // placing, on-foot and relinked states, in which the character still moves by its own
    // displacement.
    const bool attached = b.m_attachedVehicle != nullptr ||
                          (b.m_linkedVehicle != nullptr && b.m_state != ECharacterState_Placing &&
                           b.m_state != ECharacterState_OnFoot && b.m_state != ECharacterState_Relinked);
    if (attached)
    {
        // Without a current vehicle an attached character stays where it is for this step.
        if (b.m_currentVehicle != nullptr)
            MoveAttached(step);
        return;
    }
    // Root motion is an amount per thirtieth of a second and extra velocity an amount per second.
    // With a step of 1/60 half of the root motion is applied, with 1/30 all of it. SettleSwept
    // relies on the same units when it adds the two.
    Vector4 displacement = b.m_rootMotion.Scale3(step * 30.0f).Add3(b.m_extraVelocity.Scale3(step));
    if (b.m_list == kPlayerList)
        displacement = PushOutOfCharacters(displacement);
    b.m_worldMatrix.m_rows[3].Add3InPlace(displacement);
    b.m_worldMatrix.m_rows[3].w = 1.0f;
}

// Takes out of the displacement the part that leads towards characters on foot less than 1 m away,
// and leaves sliding past them and moving away untouched. For a move of 0.1 along x with another
// character 0.8 m ahead on x, n is (1, 0, 0), w is 1 and the x part becomes 0. The vertical part
// is never changed.
Vector4 Character::PushOutOfCharacters(const Vector4& displacement) const
{
    const float lengthSquared = displacement.Dot3(displacement);
    const CharacterManager* const manager = CharacterManager::Get();
    if (!(lengthSquared > kPushOutMinimum) || manager == nullptr)
        return displacement;
    Vector4 d = displacement;
    const float length = std::sqrt(lengthSquared);
    const Vector4& own = m_body.m_worldMatrix.m_rows[3];
    for (int32_t list = 0; list < CharacterManager::kLists; ++list)
    {
        const CharacterManager::List& entries = manager->GetList(list);
        for (int32_t i = 0; i < entries.m_count; ++i)
        {
            const Character* const other = entries.m_characters[i];
            if (other == nullptr || other == this || other->IsDead() || other->m_body.m_state != ECharacterState_OnFoot)
                continue;
            Vector4 apart = other->m_body.m_worldMatrix.m_rows[3].Subtract(own);
            apart.w = 0.0f;
            // A height difference under 1.7 is ignored. A larger one stays in, and since its
            // square is at least 2.89 it fails the 1 m test below, so characters on another level
            // do not block.
            if (std::fabs(apart.y) < kPushOutHeight)
                apart.y = 0.0f;
            const float squared = apart.Dot3(apart);
            // The lower bound keeps two characters at the same spot from causing a division by
            // nearly zero; they do not push each other.
            if (!(squared > kPushOutMinimum && squared < 1.0f))
                continue;
            const Vector4 n = apart.Scale3(1.0f / std::sqrt(squared));
            // Divided by the full length, not the horizontal one, so that w times length below is
            // exactly the horizontal displacement along n, even when the move also rises or falls.
            const Vector4 u = Flat(displacement).Scale3(1.0f / length);
            const float w = u.Dot3(n);
            if (w > 0.0f)
            {
                // Each correction is worked out from the original displacement and not from d, so
                // the order of the lists makes no difference.
                d.x -= n.x * w * length;
                d.z -= n.z * w * length;
            }
        }
    }
    return d;
}

// Sets the three axes from the horizontal part of the direction and leaves the position row alone.
// A direction that is zero or straight up or down keeps the old facing, as it could not be
// normalised.
void Character::SetFacing(const Vector4& direction)
{
    Vector4 forward = Flat(direction);
    if (forward.IsNearlyZero3())
        return;
    forward.SetNormalised3();
    const Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
    // Up and forward are perpendicular unit vectors, so the cross product is already of unit
    // length: forward (0, 0, 1) gives (1, 0, 0).
    m_body.m_worldMatrix.m_rows[0] = up.Cross(forward);
    m_body.m_worldMatrix.m_rows[1] = up;
    m_body.m_worldMatrix.m_rows[2] = forward;
}

// Rebuilds the axes from the heading alone, which removes all tilt: heading 0 faces along z, a
// quarter turn gives forward (1, 0, 0) and side (0, 0, -1), as SetFacing would. It also detaches
// the vehicle, so MoveStep no longer treats the character as attached on that account.
void Character::ResetUpright()
{
    const float h = GetHeading();
    const float s = FastSin(h);
    const float c = FastCos(h);
    m_body.m_worldMatrix.m_rows[0] = Vector4{c, 0.0f, -s, 0.0f};
    m_body.m_worldMatrix.m_rows[1] = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    m_body.m_worldMatrix.m_rows[2] = Vector4{s, 0.0f, c, 0.0f};
    m_body.m_attachedVehicle = nullptr;
}

// A point of nearly zero means the character's own position, so the world origin itself cannot be
// tested. An object without a positive width and length has no box and gives false.
bool Character::IsOverBox(const PositionedObject* object, const Vector4& point, float margin, bool widthOnly) const
{
    if (object == nullptr || object->GetWidth() <= 0.0f || object->GetLength() <= 0.0f)
        return false;
    Matrix44 matrix;
    object->GetMatrix(matrix);
    return IsOverFrame(matrix, object->GetWidth() * 0.5f, object->GetLength() * 0.5f, point, margin, widthOnly);
}

bool Character::IsOverFrame(const Matrix44& matrix, float halfX, float halfZ, const Vector4& point, float margin,
                            bool widthOnly) const
{
    // Projects onto the frame's axes, which takes them to be of unit length; a scaled matrix would
    // distort the comparison with the half extents. InsideBox does not look at the local height,
    // so a point far above or below the box counts as over it.
    const auto localOf = [&matrix](const Vector4& world) {
        const Vector4 relative = world.Subtract(matrix.m_rows[3]);
        return Vector4{relative.Dot3(matrix.m_rows[0]), relative.Dot3(matrix.m_rows[1]),
                       relative.Dot3(matrix.m_rows[2]), 0.0f};
    };
    const Vector4& position = m_body.m_worldMatrix.m_rows[3];
    const Vector4 tested = point.IsNearlyZero3() ? position : point;
    if (InsideBox(localOf(tested), halfX, halfZ, margin, widthOnly))
        return true;
    // A second try 0.65 along the character's own up axis, made even when the caller gave a point.
    // For an upright character over a level box it has the same ground position; it matters when
    // either is tilted.
    const Vector4 second = position.Add3(m_body.m_worldMatrix.m_rows[1].Scale3(kSecondPointRise));
    return InsideBox(localOf(second), halfX, halfZ, margin, widthOnly);
}

// Returns the first match in list order, not the nearest one. Characters in a vehicle count only
// while their transition can be aborted.
CharacterInterface* Character::FindCharacterInWay(const Vector4& point, float reach) const
{
    const CharacterManager* const manager = CharacterManager::Get();
    if (manager == nullptr)
        return nullptr;
    for (int32_t list = 0; list < CharacterManager::kLists; ++list)
    {
        const CharacterManager::List& entries = manager->GetList(list);
        for (int32_t i = 0; i < entries.m_count; ++i)
        {
            Character* const other = entries.m_characters[i];
            if (other == nullptr || other == this || other->IsDead())
                continue;
            if (other->m_body.m_state != ECharacterState_OnFoot && !other->CanAbortVehicleTransition())
                continue;
            const Vector4& at = other->m_body.m_worldMatrix.m_rows[3];
            if (!(std::fabs(at.y - point.y) < kInWayHeight))
                continue;
            const float dx = at.x - point.x;
            const float dz = at.z - point.z;
            // The reach is compared with a squared distance, so it is in square metres: a reach of
            // 1 finds characters closer than about 1.23 m, the root of 1.52.
            if (dx * dx + dz * dz - kInWayShoulder < reach)
                return other;
        }
    }
    return nullptr;
}

// Contacts without a body are skipped, and if none has one the answer is false. The others are
// compared with the first body touched, which may also be the direct parent or a direct child of
// the touched one. Two children of the same parent count as different bodies.
bool Character::AllContactsOnOneBody(const ProbeContact* contacts, int32_t count)
{
    const PhysicsBody* body = nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        const PhysicsBody* const touched = contacts[i].m_body;
        if (touched == nullptr)
            continue;
        if (body == nullptr)
            body = touched;
        else if (touched != body && ParentOf(touched) != body && ParentOf(body) != touched)
            return false;
    }
    return body != nullptr;
}

bool Character::FinishLeavingOnContact(bool flag, bool keepSeatSet)
{
    CharacterBody& b = m_body;
    // Both requests are dropped before the checks, so they are cleared even when the function
    // returns false and nothing is unlinked.
    b.m_vehicleActionRequested = false;
    b.m_entering = false;
    if (!flag || b.m_linkedVehicle == nullptr || b.m_state != ECharacterState_GettingOut)
        return false;
    b.m_onFoot.UnlinkOnContact(keepSeatSet);
    return true;
}

bool Character::IsWedgedOverBox(const WorldProbeResult& result) const
{
    return AllContactsOnOneBody(result.m_contacts, result.m_contactCount) && IsFirstContactOverBox(result);
}

bool Character::IsFirstContactOverBox(const WorldProbeResult& result) const
{
    if (result.m_contactCount <= 0)
        return false;
    const PhysicsBody* const body = result.m_contacts[0].m_body;
    // The zero point makes the box test use the character's own position, so callers must put the
    // position back before they ask.
    if (const VehicleBody* const owner = VehicleOfPhysicsBody(body))
        return IsOverBox(owner, Vector4{0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, false);
    // A dynamic prop whose body is a box: its first shape's ground extents.
    WorldObjectRef ref;
    if (body == nullptr || !body->IsDynamic() || body->GetShapeSet() == nullptr)
        return false;
    MakeWorldObjectRef(reinterpret_cast<const void*>(body->GetOwnerKind()), ref);
    const CollisionShape* const shape = body->GetShapeSet()->GetShape(0);
    if (ref.m_kind != EWorldObjectKind_DynamicProp || shape == nullptr || shape->GetKind() != ECollisionShapeKind_Box ||
        !shape->IsEnabled())
        return false;
    // The shape's own matrix comes first and the body's transform second, which carries the
    // shape's axes and centre into the world.
    const Matrix44 frame = Matrix44::Multiply(shape->GetLocalMatrix(), body->GetTransform());
    Vector4 half;
    shape->CopyDimensions(half);
    // The dimensions go in as half extents without being halved, unlike the width and length in
    // IsOverBox.
    return half.x > 0.0f && half.z > 0.0f &&
           IsOverFrame(frame, half.x, half.z, Vector4{0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, false);
}

// --- Settles --------------------------------------------------------------------------------------

void Character::SettlePlayer()
{
    CharacterBody& b = m_body;
    const int32_t mode = b.m_onFoot.GetFullBodyMode();
    if (mode == 29 || IsNoSettleMode(mode) || b.m_onFoot.IsPlacedByVehicle())
        return;
    const bool placing = b.m_state == ECharacterState_Placing && b.m_linkedVehicle != nullptr;
    // Group A is kept out even in the on-foot state, so that those modes go through the sweep
    // below instead of the two probes.
    const bool grounded = (b.m_state == ECharacterState_OnFoot || placing ||
                           (b.m_linkedVehicle != nullptr && CanAbortVehicleTransition())) &&
                          !IsInUncontrolledGroup('A');
    if (!grounded)
    {
        if (IsUncontrolled())
            SettleSwept();
        return;
    }
    PhysicsBody* const vehicleBody = PhysicsBodyOf(b.m_linkedVehicle);
    WorldProbeResult result;
    for (int32_t pass = 0; pass < kSettlePasses; ++pass)
    {
        // Built anew in each pass, because the first probe may have moved the character.
        WorldProbeRecord record = SettleRecord(b.m_worldMatrix.m_rows[3], vehicleBody);
        record.m_ray.m_flagMask = placing ? kPlacingMask : kWorldMask;
        // Read before the probe so that a landing during it can be told. Landing, moving ground or
        // a probe that answers false ends the settle with the position reached so far.
        const bool airborne = b.m_onFoot.IsAirborne();
        if (!ProbeWorld(record, result, pass == 0) || b.m_onMovingGround || (airborne && !b.m_onFoot.IsAirborne()))
            return;
    }
    // Reached only when both passes still answered true: the step is undone, though the rotation
    // stays. This has to come before the box test below, which reads the position, so the lift
    // starts from the old place.
    b.m_worldMatrix.m_rows[3] = b.m_previousMatrix.m_rows[3];
    if (mode == 27)
    {
        b.m_extraVelocity.x = 0.0f;
        b.m_extraVelocity.z = 0.0f;
    }
    // Wedged against the edge of a box it stands over: up onto it.
    if (IsWedgedOverBox(result))
        b.m_worldMatrix.m_rows[3].y += kBoxLift;
}

// The version for the other characters: a short ray, no full resolve, and no sweep for
// uncontrolled modes, which take the same two passes here. When both fail, being over the box of
// the first contact is enough for the lift; the contacts need not all be on one body.
void Character::SettleOther()
{
    CharacterBody& b = m_body;
    if (IsNoSettleMode(b.m_onFoot.GetFullBodyMode()) || b.m_onFoot.IsPlacedByVehicle())
        return;
    const bool uncontrolled = IsUncontrolled();
    if (!(b.m_state == ECharacterState_OnFoot || (b.m_linkedVehicle != nullptr && CanAbortVehicleTransition()) ||
          uncontrolled))
        return;
    PhysicsBody* const vehicleBody = PhysicsBodyOf(b.m_linkedVehicle);
    WorldProbeResult result;
    for (int32_t pass = 0; pass < kSettlePasses; ++pass)
    {
        WorldProbeRecord record = SettleRecord(b.m_worldMatrix.m_rows[3], nullptr);
        record.m_fullResolve = 0;
        // The ray passes through the linked vehicle for controlled characters and group B, while
        // the other uncontrolled groups can find it under them. The capsule ignores no body in any
        // of these cases.
        record.m_ray.m_ignoreBody = !uncontrolled || IsInUncontrolledGroup('B') ? vehicleBody : nullptr;
        record.m_ray.m_length = kOtherRayLength;
        const bool airborne = b.m_onFoot.IsAirborne();
        if (!ProbeWorld(record, result, pass == 0) || b.m_onMovingGround || (airborne && !b.m_onFoot.IsAirborne()))
            return;
    }
    b.m_worldMatrix.m_rows[3] = b.m_previousMatrix.m_rows[3];
    if (IsFirstContactOverBox(result))
        b.m_worldMatrix.m_rows[3].y += kBoxLift;
}

int32_t Character::SweptStepCount(const Vector4& displacement)
{
    const float squared = displacement.Dot3(displacement);
    // Also catches a NaN, which would otherwise reach the conversion to an integer.
    if (!(squared > Vector4::kNearlyZeroSquared))
        return kMinimumSweptSteps;
    // About one step per capsule radius, so that the capsule cannot skip over thin things: 4 m
    // gives 10 steps of 0.4 m, while 1 m gives 2.5 and is raised to 5 steps of 0.2 m.
    const float count = std::sqrt(squared) / kCapsuleRadius;
    if (!(count < float(kMostSweptSteps)))
        return kMostSweptSteps;
    return std::max(kMinimumSweptSteps, int32_t(std::lround(count)));
}

// Walks the capsule from the previous position towards the moved one and stops at the first probe
// that answers. Without an answer the moved position stands. Only groups A and B then take over
// the resolved position and have their motion changed; for other modes the sweep leaves both as
// they are here.
void Character::SettleSwept()
{
    CharacterBody& b = m_body;
    const Vector4 previous = b.m_previousMatrix.m_rows[3];
    Vector4 d = b.m_worldMatrix.m_rows[3].Subtract(previous);
    d.w = 0.0f;
    const int32_t n = SweptStepCount(d);
    const Vector4 s = d.Scale3(1.0f / float(n));
    PhysicsBody* const vehicleBody = PhysicsBodyOf(b.m_linkedVehicle);
    bool floor = false;
    bool answer = false;
    WorldProbeResult result;
    for (int32_t i = 0; i < n && !answer; ++i)
    {
        // Step i starts at i parts of the way and covers the next part through the displacement
        // override, so the last of the n probes ends at the moved position.
        Vector4 p = previous.Add3(s.Scale3(float(i)));
        p.w = 1.0f;
        WorldProbeRecord record = SettleRecord(p, vehicleBody);
        record.m_capsuleHeight = kSweptCapsuleHeight;
        record.m_ray.m_origin = Vector4{p.x, p.y, p.z, 0.0f};
        record.m_ray.m_length = kSweptRayLength;
        record.m_positionOverride = p;
        record.m_displacementOverride = s;
        record.m_bounceFactor = 0.0f;
        record.m_keepSteepNormals = 1;
        answer = ProbeWorldMoving(record, result, i == 0);
        // The ray's hit counts as floor only if its normal has a vertical part above 0.1, which
        // leaves out surfaces steeper than about 84 degrees.
        if (!floor && answer && result.m_contactStatus == WorldProbeResult::kContacts &&
            std::fabs(result.m_groundRay.m_hit.m_normal.y) > kSteepLimit)
            floor = true;
    }
    const bool groupA = IsInUncontrolledGroup('A');
    const bool groupB = IsInUncontrolledGroup('B');
    if (!(groupA || groupB) || !answer)
        return;
    // The motion per thirtieth of a second, taken before the code below overwrites the root motion
    // and the extra velocity it is made from.
    const Vector4 m = b.m_rootMotion.Add3(b.m_extraVelocity.Scale3(1.0f / 30.0f));
    b.m_worldMatrix.m_rows[3] = result.m_resolvedPosition;
    b.m_worldMatrix.m_rows[3].w = 1.0f;
    const Vector4 r = result.m_responseVelocity;
    const bool moving = !(r.Dot3(r) < Vector4::kNearlyZeroSquared);
    const auto setExtra = [&b](const Vector4& velocity) {
        b.m_extraVelocity = velocity;
        b.m_extraVelocity.w = 0.0f;
    };
    if (floor)
    {
        if (groupA)
        {
            if (b.m_linkedVehicle != nullptr)
                FinishLeavingOnContact(true, true);
            // On a floor group A gives up its own motion and turning and keeps only the response
            // velocity, even when that is zero.
            b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
            setExtra(r);
            b.m_scriptedTurnRate = 0.0f;
        }
        else
        {
            // Level means a normal with a vertical part of at least 0.9, within about 26 degrees
            // of flat. Group B keeps its motion when such a floor is the only contact; otherwise
            // it takes the response, provided there is one.
            const bool level = std::fabs(1.0f - result.m_groundRay.m_hit.m_normal.y) <= kSteepLimit;
            if (!(result.m_contactCount == 1 && level) && moving)
            {
                b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
                setExtra(r);
            }
        }
        return;
    }
    if (b.m_linkedVehicle != nullptr)
        FinishLeavingOnContact(true, groupA);
    // The response is taken only when it leads partly the same way as the motion; one that points
    // back or straight across leaves the motion as it was.
    if (!(r.Dot3(m) < 0.00001f) || !moving)
        return;
    b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    if (result.m_contactCount == 0)
        setExtra(r);
    else if (std::fabs(r.y) < kSteepLimit)
    {
        // Brings the motion back to a speed per second, so that a mostly sideways deflection does
        // not slow the character: a motion of 0.2 gives 6, and a response of length 4 is scaled by
        // 1.5 to match. A faster response is taken unchanged.
        const float v = m.Length3() * 30.0f;
        setExtra(v > 0.00001f && v > r.Length3() ? r.Scale3(v / r.Length3()) : r);
    }
}
