/*
 * Changes a rigid body's placement, velocity, shapes and motion state while keeping the values
 * derived from them in step. For a dynamic body the motion state holds position and orientation; a
 * move rewrites these, then the transform, then the world box, and refreshes the broadphase entry
 * last. Freezing and sleeping set the state before the box, because the state decides which shapes
 * the box covers. Jointed links are posed by their articulation, so moves skip them and velocity
 * reads turn their values into world axes.
 */
#include "physics/world/PhysicsBody.h"

#include "physics/collision/Broadphase.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/dynamics/PhysicsWorldArticulations.h"

#include <cmath>
#include <cstring>

namespace
{
/// One-at-a-time hash constants: per byte h = (h + byte) * 1025, h ^= h >> 6; at the end
/// h *= 9, h ^= h >> 11, h *= 32769.
constexpr uint32_t kHashByteMultiplier = 1025;
constexpr int kHashByteShift = 6;
constexpr uint32_t kHashFinalMultiplier = 9;
constexpr int kHashFinalShift = 11;
constexpr uint32_t kHashFinalMultiplier2 = 32769;

/// Results of the velocity reads of jointed links, which are not stored in world axes: callers copy
/// them before the next such call.
Vector4 s_sharedLinearVelocity;
Vector4 s_sharedAngularVelocity;
Vector4 s_sharedPointVelocity;

/// Arithmetic right shift of the hash taken as a signed 32-bit value.
uint32_t ShiftSigned(uint32_t h, int shift)
{
    // Copies of the sign bit move in from the top: 0x80000000 shifted by 6 gives 0xFE000000, where
    // an unsigned shift would give 0x02000000 and so a different id.
    return static_cast<uint32_t>(static_cast<int32_t>(h) >> shift);
}

/// The broadphase a registered body lives in, or null for a body outside the broadphase.
Broadphase* FindBroadphase(const PhysicsBody& body)
{
    if (body.m_broadphaseEntry == nullptr)
    {
        return nullptr;
    }
    // Without a current world the answer is null too, and the helpers below then do nothing.
    PhysicsWorld* const world = PhysicsWorld::GetCurrent();
    return world == nullptr ? nullptr : world->m_broadphase;
}

void RefreshEntry(PhysicsBody& body)
{
    if (Broadphase* const broadphase = FindBroadphase(body))
    {
        broadphase->RefreshEntry(&body);
    }
}

void RefreshAndActivate(PhysicsBody& body)
{
    if (Broadphase* const broadphase = FindBroadphase(body))
    {
        broadphase->RefreshEntry(&body);
        broadphase->ActivateEntry(&body);
    }
}

void RefreshAndDeactivate(PhysicsBody& body)
{
    if (Broadphase* const broadphase = FindBroadphase(body))
    {
        broadphase->RefreshEntry(&body);
        broadphase->DeactivateEntry(&body);
    }
}

/// The 3x3 inverse of a matrix given as three rows, by cofactors over the determinant.
Matrix33 InvertByCofactors(const Matrix33& m)
{
    const Vector4& a = m.m_rows[0];
    const Vector4& b = m.m_rows[1];
    const Vector4& c = m.m_rows[2];
    const Vector4 cofactor0 = b.Cross(c);
    const Vector4 cofactor1 = c.Cross(a);
    const Vector4 cofactor2 = a.Cross(b);
    // The determinant must not be zero. For rows (2,0,0), (0,4,0), (0,0,5) the first cofactor row
    // is (20,0,0) and the determinant 40, so the first entry becomes 20/40 = 0.5.
    const float inverseDeterminant = 1.0f / a.Dot3(cofactor0);
    // The inverse's columns are the cofactor rows, divided by the determinant.
    return Matrix33::FromColumns(cofactor0.x * inverseDeterminant, cofactor0.y * inverseDeterminant,
                                 cofactor0.z * inverseDeterminant, cofactor1.x * inverseDeterminant,
                                 cofactor1.y * inverseDeterminant, cofactor1.z * inverseDeterminant,
                                 cofactor2.x * inverseDeterminant, cofactor2.y * inverseDeterminant,
                                 cofactor2.z * inverseDeterminant);
}

/// Puts a body's motion to rest for the frozen and asleep states.
void StopMotion(MotionState& motion)
{
    motion.m_linearVelocity = {0.0f, 0.0f, 0.0f, 0.0f};
    motion.m_angularMomentum = {0.0f, 0.0f, 0.0f, 0.0f};
    // Angular velocity and spin derive from the momentum, so this brings them to zero as well.
    motion.RecomputeAngularVelocity();
}
} // namespace

uint32_t PhysicsBody::HashPosition(const Vector4& position)
{
    // The bit patterns of x, y and z are hashed and w is left out; 0.0 and -0.0 compare equal but
    // are different input here.
    uint8_t bytes[12];
    std::memcpy(bytes + 0, &position.x, sizeof(float));
    std::memcpy(bytes + 4, &position.y, sizeof(float));
    std::memcpy(bytes + 8, &position.z, sizeof(float));
    uint32_t h = 0;
    for (const uint8_t byte : bytes)
    {
        // Bytes from 0x80 up count as negative: the top byte of -1.0f, 0xBF, adds -65 rather than
        // 191.
        h = (h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(byte)))) * kHashByteMultiplier;
        h ^= ShiftSigned(h, kHashByteShift);
    }
    h *= kHashFinalMultiplier;
    h ^= ShiftSigned(h, kHashFinalShift);
    h *= kHashFinalMultiplier2;
    return h;
}

void PhysicsBody::InitialiseStatic(const Vector4& gravity)
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    m_kind = EBodyKind_Static;
    m_id = ~uint32_t{0};
    m_transform = Matrix44::Identity();
    m_aabbMin = {0.0f, 0.0f, 0.0f, 0.0f};
    m_aabbMax = {0.0f, 0.0f, 0.0f, 0.0f};
    m_flags = kNewBodyFlags;
    m_motion.m_gravity = gravity;
    m_motion.m_orientation = Quaternion::Identity();
    // Non-zero moments are needed before RecomputeOrientationData below, which divides by each of
    // them; the cleared record holds zeros.
    m_motion.m_principalInertia = {1.0f, 1.0f, 1.0f, 0.0f};
    m_motion.m_mass = 1.0f;
    m_motion.m_state = EMotionState_Static;
    m_motion.RecomputeOrientationData();
}

void PhysicsBody::SetPositionAndOrientation(const Vector4& position, const Quaternion& orientation)
{
    if (!IsDynamic())
    {
        // A static body keeps its placement's position and only turns.
        Matrix33::RotationRowsFromQuaternion(orientation, m_transform.m_rows);
        return;
    }
    if (IsJointedLink())
    {
        return;
    }
    m_motion.m_position = {position.x, position.y, position.z, 0.0f};
    m_motion.m_orientation = orientation;
    // The world angular momentum is kept, so turning a body whose moments differ can change its
    // angular velocity.
    m_motion.RecomputeOrientationData();
    // Woken before the box is rebuilt, because UpdateBounds chooses by state: an awake body uses
    // its first shape, an asleep one with several shapes uses the others.
    m_motion.WakeIfAsleep();
    RebuildTransform();
    UpdateBounds();
    RefreshEntry(*this);
}

void PhysicsBody::SetOrientation(const Quaternion& orientation)
{
    SetPositionAndOrientation(m_motion.m_position, orientation);
}

void PhysicsBody::SetPosition(const Vector4& position)
{
    if (!IsDynamic() || IsJointedLink())
    {
        return;
    }
    // The orientation is unchanged, so rotation, inertia and spin stay valid and need no
    // recomputation.
    m_motion.m_position = {position.x, position.y, position.z, 0.0f};
    m_motion.WakeIfAsleep();
    RebuildTransform();
    UpdateBounds();
    RefreshEntry(*this);
}

void PhysicsBody::SetLinearVelocity(const Vector4& velocity)
{
    m_motion.m_linearVelocity = velocity;
    m_motion.WakeIfAsleep();
}

void PhysicsBody::SetAngularMomentum(const Vector4& momentum)
{
    m_motion.m_angularMomentum = momentum;
    m_motion.RecomputeAngularVelocity();
    m_motion.WakeIfAsleep();
}

void PhysicsBody::SetAngularVelocity(const Vector4& angularVelocity)
{
    // Momentum is the stored quantity and angular velocity is derived from it, so a velocity
    // written directly would be lost at the next recompute. Inverting the world inverse inertia
    // gives the world inertia: with 0.5 in the inverse about a principal axis, a speed of 3
    // becomes a momentum of 6.
    const Matrix33 inertia = InvertByCofactors(m_motion.m_worldInverseInertia);
    const Vector4 momentum{angularVelocity.Dot3(inertia.m_rows[0]), angularVelocity.Dot3(inertia.m_rows[1]),
                           angularVelocity.Dot3(inertia.m_rows[2]), 0.0f};
    SetAngularMomentum(momentum);
}

void PhysicsBody::SetInertia(const Vector4& principalMoments)
{
    // The angular momentum stays as it is, so doubling all the moments halves the angular
    // velocity. No moment may be zero, since the recompute takes their reciprocals.
    m_motion.m_principalInertia = principalMoments;
    m_motion.RecomputeOrientationData();
}

void PhysicsBody::SetShapeSet(ShapeSet* shapeSet)
{
    m_shapeSet = shapeSet;
    UpdateBounds();
    RefreshEntry(*this);
}

void PhysicsBody::SetCollisionGroup(int32_t group)
{
    m_collisionGroup = group;
    if (!IsDynamic())
    {
        return;
    }
    if (Broadphase* const broadphase = FindBroadphase(*this))
    {
        broadphase->ResetCandidateCaches(this);
    }
}

Vector4 PhysicsBody::GetPosition() const
{
    if (!IsDynamic())
    {
        return m_transform.m_rows[3];
    }
    return m_motion.m_position;
}

const Vector4& PhysicsBody::GetLinearVelocity() const
{
    // A free body hands out its own field, which follows later changes; a jointed link hands out a
    // rotated copy.
    if (!IsJointedLink())
    {
        return m_motion.m_linearVelocity;
    }
    s_sharedLinearVelocity = m_motion.RotateToWorld(m_motion.m_linearVelocity);
    return s_sharedLinearVelocity;
}

const Vector4& PhysicsBody::GetAngularVelocity() const
{
    if (!IsJointedLink())
    {
        return m_motion.m_angularVelocity;
    }
    s_sharedAngularVelocity = m_motion.RotateToWorld(m_motion.m_angularVelocity);
    return s_sharedAngularVelocity;
}

void PhysicsBody::CopyLinearVelocity(Vector4& out) const
{
    out = IsJointedLink() ? m_motion.RotateToWorld(m_motion.m_linearVelocity) : m_motion.m_linearVelocity;
}

void PhysicsBody::CopyAngularVelocity(Vector4& out) const
{
    out = IsJointedLink() ? m_motion.RotateToWorld(m_motion.m_angularVelocity) : m_motion.m_angularVelocity;
}

const Vector4& PhysicsBody::GetPointVelocity(const Vector4& offset) const
{
    Vector4 linear;
    Vector4 angular;
    CopyLinearVelocity(linear);
    CopyAngularVelocity(angular);
    // With linear (1,0,0), angular (0,0,2) and offset (0,3,0) the cross product is (-6,0,0) and
    // the result (-5,0,0).
    s_sharedPointVelocity = linear.Add3(angular.Cross(offset));
    return s_sharedPointVelocity;
}

float PhysicsBody::GetBoundingRadius() const
{
    return m_shapeSet == nullptr ? 0.0f : m_shapeSet->GetBoundRadius();
}

void PhysicsBody::EnableShape(int32_t shapeIndex, bool enabled)
{
    if (m_shapeSet == nullptr)
    {
        return;
    }
    if (CollisionShape* const shape = m_shapeSet->GetShape(shapeIndex))
    {
        // The switch belongs to the shape, so bodies that were given the same set share it.
        shape->SetEnabled(enabled);
    }
}

bool PhysicsBody::IsShapeEnabled(int32_t shapeIndex) const
{
    const CollisionShape* const shape = m_shapeSet == nullptr ? nullptr : m_shapeSet->GetShape(shapeIndex);
    return shape != nullptr && shape->IsEnabled();
}

void PhysicsBody::Wake()
{
    if (!IsDynamic() || m_motion.m_state != EMotionState_Asleep)
    {
        return;
    }
    if (m_link == nullptr)
    {
        // The state must change first: ResetRestingRecord returns early while the body is still
        // asleep.
        m_motion.m_state = EMotionState_Awake;
        m_motion.ResetRestingRecord();
    }
    else
    {
        WakeLinkArticulation(m_link);
    }
    RefreshAndActivate(*this);
}

void PhysicsBody::Unfreeze()
{
    m_motion.m_state = EMotionState_Awake;
    m_flags &= ~uint32_t{EBodyFlag_Fixed};
    RefreshAndActivate(*this);
}

void PhysicsBody::Freeze()
{
    StopMotion(m_motion);
    m_motion.m_state = EMotionState_Frozen;
    m_flags |= EBodyFlag_Fixed;
    UpdateBounds();
    RefreshAndDeactivate(*this);
}

void PhysicsBody::PutToSleep()
{
    StopMotion(m_motion);
    m_motion.m_state = EMotionState_Asleep;
    // Sleep clears the bit that Freeze sets, which matters when a frozen body is put to sleep:
    // 0x1EF becomes 0x1CF.
    m_flags &= ~uint32_t{EBodyFlag_Fixed};
    UpdateBounds();
    RefreshAndDeactivate(*this);
}

void PhysicsBody::MakeImmovable()
{
    // Velocity, momentum and box keep their values; the state, the flag and the broadphase entry
    // are what change.
    m_motion.m_state = EMotionState_Immovable;
    m_flags |= EBodyFlag_Fixed;
    RefreshAndDeactivate(*this);
}

void PhysicsBody::SetKinematic()
{
    m_motion.m_state = EMotionState_Kinematic;
    m_flags &= ~uint32_t{EBodyFlag_Fixed};
}

bool PhysicsBody::IsJointedLink() const
{
    // A link without a joint counts as a free body here: its velocities are read as world values
    // and setters may move it.
    return m_link != nullptr && IsJointedArticulationLink(m_link);
}

void PhysicsBody::RebuildTransform()
{
    m_transform = Matrix44::FromQuaternionAndPosition(m_motion.m_orientation, m_motion.m_position);
}

void PhysicsBody::UpdateBounds(const CollisionShape* shape)
{
    const uint32_t count = m_shapeSet == nullptr ? 0 : m_shapeSet->GetCount();
    // The box starts inside out, so the first merged shape replaces both corners, provided its
    // coordinates lie within ±1000000.
    Vector4 boxMin{kBoundsStart, kBoundsStart, kBoundsStart, 0.0f};
    Vector4 boxMax{-kBoundsStart, -kBoundsStart, -kBoundsStart, 0.0f};
    switch (m_motion.m_state)
    {
    case EMotionState_Awake:
    case EMotionState_Kinematic:
        if (shape == nullptr)
        {
            // Without a shape the previous box stays, whereas the resting states below shrink to a
            // point at the body's position.
            if (count == 0)
            {
                return;
            }
            shape = m_shapeSet->GetShape(0);
        }
        ShapeBounds(*shape, m_transform, boxMin, boxMax);
        break;
    case EMotionState_Frozen:
    case EMotionState_Asleep:
    case EMotionState_Immovable:
        if (count == 0)
        {
            const Vector4& position = m_transform.m_rows[3];
            boxMin = {position.x, position.y, position.z, 0.0f};
            boxMax = boxMin;
            break;
        }
        // The first of several shapes encloses the others: the detail shapes give the tighter box.
        for (uint32_t index = count > 1 ? 1 : 0; index < count; ++index)
        {
            // With three shapes this merges indices 1 and 2; with a single shape it merges index
            // 0.
            ShapeBounds(*m_shapeSet->GetShape(static_cast<int32_t>(index)), m_transform, boxMin, boxMax);
        }
        break;
    default:
        return;
    }
    m_aabbMin = boxMin;
    m_aabbMax = boxMax;
}

uint32_t PhysicsBody::AdjustFlagsForShapeSet(uint32_t base, const ShapeSet* shapeSet)
{
    if (shapeSet == nullptr)
    {
        return base;
    }
    // Bits are cleared and never set, so pass the full base flags rather than an already reduced
    // value. Starting from 0x1EF, a set that asks for both gives 0x16D.
    if ((shapeSet->GetFlags() & ShapeSet::kFlagClearsBodyBit7) != 0)
    {
        base &= ~uint32_t{EBodyFlag_Bit7};
    }
    if ((shapeSet->GetFlags() & ShapeSet::kFlagClearsBodyBit1) != 0)
    {
        base &= ~uint32_t{EBodyFlag_Bit1};
    }
    return base;
}

void ShapeBounds(const CollisionShape& shape, const Matrix44& bodyTransform, Vector4& boxMin, Vector4& boxMax)
{
    const Matrix44 world = Matrix44::Multiply(shape.m_localMatrix, bodyTransform);
    const Vector4& centre = world.m_rows[3];
    // Absolute values give the farthest reach along each world axis whichever way the shape
    // points. A box with half extents 2 and 1 turned 45° about z reaches 0.707 * 2 + 0.707 * 1 =
    // 2.12 along x.
    const Vector4 r0{std::fabs(world.m_rows[0].x), std::fabs(world.m_rows[0].y), std::fabs(world.m_rows[0].z), 0.0f};
    const Vector4 r1{std::fabs(world.m_rows[1].x), std::fabs(world.m_rows[1].y), std::fabs(world.m_rows[1].z), 0.0f};
    const Vector4 r2{std::fabs(world.m_rows[2].x), std::fabs(world.m_rows[2].y), std::fabs(world.m_rows[2].z), 0.0f};
    const Vector4& d = shape.m_dimensions;
    Vector4 half{0.0f, 0.0f, 0.0f, 0.0f};
    switch (shape.m_kind)
    {
    case ECollisionShapeKind_Box:
        half = r0.Scale3(d.x).Add3(r1.Scale3(d.y)).Add3(r2.Scale3(d.z));
        break;
    case ECollisionShapeKind_Cylinder:
        // Bounds the box around the cylinder, whose axis is local y; a tilted cylinder therefore
        // gets a somewhat larger box than it fills.
        half = r0.Scale3(shape.GetRadius()).Add3(r1.Scale3(shape.GetHalfHeight())).Add3(r2.Scale3(shape.GetRadius()));
        break;
    case ECollisionShapeKind_Sphere:
        half = {shape.GetRadius(), shape.GetRadius(), shape.GetRadius(), 0.0f};
        break;
    // Other kinds keep a zero half size and add just their centre point to the box.
    default:
        break;
    }
    boxMin = {std::fmin(boxMin.x, centre.x - half.x), std::fmin(boxMin.y, centre.y - half.y),
              std::fmin(boxMin.z, centre.z - half.z), 0.0f};
    boxMax = {std::fmax(boxMax.x, centre.x + half.x), std::fmax(boxMax.y, centre.y + half.y),
              std::fmax(boxMax.z, centre.z + half.z), 0.0f};
}
