#pragma once

#include "physics/world/MotionState.h"
#include "physics/collision/ShapeSet.h"

#include "core/maths/Matrix33.h"
#include "core/maths/Matrix44.h"
#include "core/maths/Quaternion.h"
#include "core/maths/Vector4.h"

#include <cstdint>

struct ArticulationLink;
struct BodyEntry;
struct BodyPool;
class PhysicsBodyOwner;

/// Body kinds (`PhysicsBody::m_kind`).
enum EBodyKind : int32_t
{
    EBodyKind_Dynamic = 0,
    EBodyKind_Static = 1,
};

/// Bits of `PhysicsBody::m_flags`.
enum EBodyFlag : uint32_t
{
    /// Cleared for bodies whose shape set has ShapeSet::kFlagClearsBodyBit1.
    EBodyFlag_Bit1 = 0x2,
    /// A frozen or immovable body.
    EBodyFlag_Fixed = 0x20,
    /// Cleared for bodies whose shape set has ShapeSet::kFlagClearsBodyBit7.
    EBodyFlag_Bit7 = 0x80,
};

/// Flags of a new dynamic body: bits 0, 1, 2, 3, 5, 6, 7 and 8.
inline constexpr uint32_t kNewBodyFlags = 0x1EF;

/// The rigid body every moving or colliding object holds. Dynamic bodies come from the world's body
/// pool (PhysicsWorld::AddBody); the world's static body and the static-item bodies are static.
/// Everything before m_motion is the part that queries and static items use on their own.
struct PhysicsBody
{
    /// Mass above which a body counts as infinitely heavy in contacts.
    static constexpr float kHeavyMass = 1000.0f;

    /// EBodyKind.
    int32_t m_kind;
    /// Hash of the starting position (HashPosition); orders the active list; -1 for the static body.
    uint32_t m_id;
    /// The body's broadphase entry while it is registered.
    BodyEntry* m_broadphaseEntry;
    /// Collision shapes; null for a body that never collides.
    ShapeSet* m_shapeSet;
    /// Rows 0-2 the rotation, row 3 the position with w 1.
    Matrix44 m_transform;
    Vector4 m_aabbMin;
    Vector4 m_aabbMax;
    /// 0-15: row and column of the world's group-pair table.
    int32_t m_collisionGroup;
    /// A value the game stores; non-zero makes the contact decision hook see the body's contacts.
    /// Static-item bodies may hold an address here, hence the width of a pointer.
    intptr_t m_ownerKind;
    /// The game object that owns the body; non-null makes the contact notification hook see it.
    PhysicsBodyOwner* m_owner;
    /// EBodyFlag bits; a query takes the body when (flags AND its mask) is non-zero.
    uint32_t m_flags;
    MotionState m_motion;
    /// The pool the record came from (null for bodies outside the pool).
    BodyPool* m_pool;
    /// Set while the body is a member of an articulation.
    ArticulationLink* m_link;

    /// One-at-a-time hash of the 12 bytes of x, y, z (bytes signed, arithmetic shifts).
    static uint32_t HashPosition(const Vector4& position);

    /// Makes this record a static body (kind 1, id -1, state 140, no shape set, identity transform,
    /// point box at the origin, group 0, no owner, new-body flags) with the given gravity.
    void InitialiseStatic(const Vector4& gravity);

    // Placement. Static bodies keep their placement position; jointed links are posed by their
    // articulation, so setters that would move them do nothing.
    void SetPositionAndOrientation(const Vector4& position, const Quaternion& orientation);
    void SetOrientation(const Quaternion& orientation);
    void SetPosition(const Vector4& position);

    // Motion.
    void SetLinearVelocity(const Vector4& velocity);
    void SetAngularMomentum(const Vector4& momentum);
    void SetAngularVelocity(const Vector4& angularVelocity);
    void SetMass(float mass) { m_motion.m_mass = mass; }
    void SetInertia(const Vector4& principalMoments);
    void SetGravity(const Vector4& gravity) { m_motion.m_gravity = gravity; }

    // Shapes and game data.
    void SetShapeSet(ShapeSet* shapeSet);
    ShapeSet* GetShapeSet() const { return m_shapeSet; }
    void SetOwnerKind(intptr_t ownerKind) { m_ownerKind = ownerKind; }
    intptr_t GetOwnerKind() const { return m_ownerKind; }
    void SetOwner(PhysicsBodyOwner* owner) { m_owner = owner; }
    PhysicsBodyOwner* GetOwner() const { return m_owner; }
    void SetCollisionGroup(int32_t group);
    int32_t GetCollisionGroup() const { return m_collisionGroup; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    uint32_t GetFlags() const { return m_flags; }
    uint32_t GetId() const { return m_id; }
    bool IsDynamic() const { return m_kind == EBodyKind_Dynamic; }

    // Reads.
    /// Static: row 3 of the transform; dynamic: the motion state's position.
    Vector4 GetPosition() const;
    const Matrix44& GetTransform() const { return m_transform; }
    const Quaternion& GetOrientation() const { return m_motion.m_orientation; }
    /// World velocity. For a jointed link (velocities kept in its own axes) the rotated value lives in
    /// a shared buffer that the next such call overwrites: copy it.
    const Vector4& GetLinearVelocity() const;
    const Vector4& GetAngularVelocity() const;
    void CopyLinearVelocity(Vector4& out) const;
    void CopyAngularVelocity(Vector4& out) const;
    /// Linear velocity + angular velocity x offset (offset from the centre, world axes), in a shared
    /// buffer that the next call overwrites.
    const Vector4& GetPointVelocity(const Vector4& offset) const;
    const Vector4& GetAngularMomentum() const { return m_motion.m_angularMomentum; }
    float GetMass() const { return m_motion.m_mass; }
    const Vector4& GetInertia() const { return m_motion.m_principalInertia; }
    const Matrix33& GetRotationMatrix() const { return m_motion.m_rotation; }
    const Matrix33& GetWorldInverseInertia() const { return m_motion.m_worldInverseInertia; }
    /// The EMotionState code.
    int32_t GetMotionState() const { return m_motion.m_state; }
    /// The shape set's bound radius; 0 without a shape set.
    float GetBoundingRadius() const;
    /// Switches one shape of the body's shape set on or off (nothing for a shape it does not have).
    void EnableShape(int32_t shapeIndex, bool enabled);
    /// False for a shape the body's set does not have.
    bool IsShapeEnabled(int32_t shapeIndex) const;

    // State changes.
    /// Wakes an asleep body (its whole articulation for a link), then refreshes its broadphase entry
    /// and reactivates its pairs. Other states and static bodies are left alone.
    void Wake();
    void Unfreeze();
    void Freeze();
    void PutToSleep();
    void MakeImmovable();
    void SetKinematic();

    // Impulses and forces (Impulse.cpp). They act on the current world's broadphase.
    /// Adds a linear impulse (velocity += impulse / mass) and an angular impulse (to the angular
    /// momentum), either may be null, waking the body; an articulation link passes both to its
    /// articulation as one spatial impulse in its own axes. The body's broadphase pairs are refreshed.
    void ApplyImpulse(const Vector4* linearImpulse, const Vector4* angularImpulse);
    /// ApplyImpulse with the angular impulse offset x impulse; `offset` is the point of application
    /// relative to the body's position, in world axes. Frozen, kinematic and immovable bodies are left
    /// alone. Answers the body's motion state.
    int32_t ApplyImpulseAtPoint(const Vector4& impulse, const Vector4& offset);
    /// Stores the force accumulator (the integrator consumes it) and wakes the body.
    void SetForce(const Vector4& force);
    /// Stores the torque accumulator and wakes the body.
    void SetTorque(const Vector4& torque);

    // Engine internals shared with the step, the collision code and the articulations.
    /// True when the body is an articulation link with a joint (its velocities are in its own axes and
    /// its pose is driven by the articulation).
    bool IsJointedLink() const;
    /// Rotation rows from the motion state's orientation, row 3 = its position with w 1.
    void RebuildTransform();
    /// Recomputes the box by the motion state (awake and kinematic: the given shape or the first one;
    /// frozen, asleep, immovable: the detail shapes; static: unchanged). Null: the set's own choice.
    void UpdateBounds(const CollisionShape* shape = nullptr);
    /// The flags a body gets from a shape set: `base` with bits 7 and 1 cleared as the set asks.
    static uint32_t AdjustFlagsForShapeSet(uint32_t base, const ShapeSet* shapeSet);
};

/// Merges the world box of one shape, placed by a body transform, into [boxMin, boxMax].
void ShapeBounds(const CollisionShape& shape, const Matrix44& bodyTransform, Vector4& boxMin, Vector4& boxMax);

/// Box start values before shapes are merged: min at +kBoundsStart, max at -kBoundsStart.
inline constexpr float kBoundsStart = 1000000.0f;
