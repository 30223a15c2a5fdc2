#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/VehicleClassFunctions.h"
#include "core/maths/Vector4.h"
#include "world/static/PropModelTable.h"

#include <cstdint>

struct Articulation;
struct PhysicsBody;

/// What a hit did.
enum EPropHitResult : uint32_t
{
    EPropHitResult_Nothing = 0,
    EPropHitResult_Moved = 1,
    EPropHitResult_Shattered = 2,
};

/// One impact on a static instance, world instance or prop.
struct PropImpact
{
    /// The velocity that hit.
    Vector4 m_impulse{0.0f, 0.0f, 0.0f, 0.0f};
    /// The contact point relative to the hit body's centre, world axes (zero: through the centre).
    Vector4 m_contactOffset{0.0f, 0.0f, 0.0f, 0.0f};
    float m_strength = 0.0f;
    PhysicsBody* m_sourceBody = nullptr;
    int32_t m_target = -1;
    uint8_t m_forced = 0;
    uint8_t m_noBend = 0;
    uint8_t m_accumulate = 0;
    uint8_t m_allowFlag2 = 0;
    uint32_t m_result = EPropHitResult_Nothing;
    float m_appliedThreshold = 0.0f;
    uint8_t m_continues = 1;
    /// A bullet made the hit.
    uint8_t m_weaponHit = 0;
    /// The prop's owner made the hit itself and lets it through unheard.
    uint8_t m_ownerSilent = 0;

    void Init() { *this = PropImpact{}; }
};

/// What the hit decision asks of the object.
enum EPropHitAction : uint32_t
{
    EPropHitAction_None = 0,
    /// A body for the whole model, pushed by the impact, handed to the physics-piece list.
    EPropHitAction_Loose,
    /// The object's body turned about the joint.
    EPropHitAction_Bend,
    /// A body hinged at the joint.
    EPropHitAction_Hinge,
    /// The model replaced by its pieces.
    EPropHitAction_Shatter,
    /// The object's bent body set free (result 0).
    EPropHitAction_FreeBentBody,
    /// The object's hinged piece released, then loose.
    EPropHitAction_ReleaseHinged,
    /// Nothing moves, but the hit was strong enough to start the model's linked one-shot effects
    /// (a model that does not break, or a break mode that ignores hits).
    EPropHitAction_EffectsOnly,
};

/// The damage sums of accumulating impacts: the 7 most recent objects, newest first.
class PropDamageRing
{
public:
    static constexpr uint32_t kSlots = 8;
    static constexpr uint32_t kHeld = kSlots - 1;

    /// Adds the strength to the object's sum (a new object goes in front, dropping the oldest when
    /// 7 are held) and answers the sum.
    float Add(const void* object, float strength);
    /// The object's sum, or 0 when it is not held.
    float Find(const void* object) const;
    uint32_t GetCount() const { return m_count; }
    void Clear() { m_count = 0; }

private:
    struct Pair
    {
        const void* m_object;
        float m_sum;
    };
    Pair m_pairs[kHeld] = {};
    uint32_t m_count = 0;
};

/// The shared hit decision: fills the impact's result, applied threshold and continue flag and
/// answers what is to be done to the object. `hasBody`: the object already carries a piece body.
EPropHitAction DecidePropHit(const PropDescription& model, PropImpact& impact, const void* object, bool hasBody,
                             PropDamageRing& damage);

/// How a body's push counts when it meets a prop: a motorbike's three times its momentum; a vehicle
/// at physics level 6 forces its hits and never bends what it hits.
struct PropPushWeight
{
    static constexpr float kMotorbikeFactor = 3.0f;
    static constexpr int32_t kForcingPhysicsLevel = 6;

    float m_factor = 1.0f;
    bool m_forced = false;

    static PropPushWeight OfVehicle(VehicleClass vehicleClass, int32_t physicsLevel)
    {
        return {IsMotorbikeClass(vehicleClass) ? kMotorbikeFactor : 1.0f, physicsLevel == kForcingPhysicsLevel};
    }
};

/// The turn of one bend: min(20 degrees, 0.004 x the impulse's length).
float PropBendStep(const Vector4& impulse);
/// Turns `current` by `angle` about the world axis through the world pivot, then pulls the rotation
/// from `placement` back to 20 degrees when it exceeds them; the pivot keeps its place.
Matrix44 BendPropMatrix(const Matrix44& placement, const Matrix44& current, const Vector4& pivot, const Vector4& axis,
                        float angle);
/// The rotation angle between the rotation parts of two matrices.
float PropRotationAngle(const Matrix44& from, const Matrix44& to);

/// Visits the members of `first`'s chain after it, in order, through `next` (index -> next index).
/// The walk ends when it returns to the first, reaches an index at or past the count, or has taken
/// `count` steps.
template <typename Next, typename Visit>
void WalkPropChain(uint32_t first, uint32_t count, Next next, Visit visit)
{
    uint32_t index = first;
    for (uint32_t step = 0; step < count; ++step)
    {
        index = next(index);
        if (index == first || index >= count)
            return;
        visit(index);
    }
}

/// Physics constants of the props.
namespace PropPhysics
{
inline constexpr float kImpulseScale = 21000.0f;
inline constexpr float kImpactImpulseFactor = 10.0f;
inline constexpr float kScatterAlong = 0.52f;
inline constexpr float kScatterSide = 0.086f;
inline constexpr float kScatterSpin = 1.2f;
inline constexpr float kScatterLift = 4.2f;
inline constexpr float kBendCap = 0.349065f;
inline constexpr float kBendGain = 0.004f;
}

/// A piece a hit hands to the world instance lists: 0 a physics piece with its body, 1 a ballistic
/// debris piece, 2 a static piece.
struct WorldInstancePiece
{
    uint32_t m_kind = 0;
    PhysicsBody* m_body = nullptr;
    /// The articulation a hinged body is the root of (kind 0), or null.
    Articulation* m_articulation = nullptr;
    uint32_t m_modelId = 0;
    uint32_t m_source = 0xFFFFFFFFu;
    PhysicsOverride m_override;
    Matrix44 m_matrix = Matrix44::Identity();
    /// The model relative to its body.
    Matrix44 m_bodyRelative = Matrix44::Identity();
    /// Per second.
    Vector4 m_linearVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_angularVelocity{0.0f, 0.0f, 0.0f, 0.0f};
};
