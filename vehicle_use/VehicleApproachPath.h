#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class CharacterInterface;
class PhysicsBody;
class VehicleBody;

// Where a character stands beside a vehicle to use a seat: the ground under the vehicle and its
// attitude, the door ray from the seat out to the target, the ground under the stand point, and
// room to stand there. The probes go through an interface so that a made-up world can answer them.

/// What a ray found.
struct ApproachRayHit
{
    bool m_hit = false;
    Vector4 m_point{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_normal{0.0f, 1.0f, 0.0f, 0.0f};
    /// The body hit; null for static geometry.
    const PhysicsBody* m_body = nullptr;
};

/// A touch of the standing capsule.
struct ApproachContact
{
    Vector4 m_normal{0.0f, 1.0f, 0.0f, 0.0f};
    /// The body touched; null for static geometry.
    const PhysicsBody* m_body = nullptr;
};

/// The world the approach path probes.
class ApproachProbes
{
public:
    virtual ~ApproachProbes() = default;
    /// A ray from the origin along the unit direction, at most `length` long, not seeing `ignore`.
    virtual ApproachRayHit CastRay(const Vector4& origin, const Vector4& direction, float length,
                                   const PhysicsBody* ignore, uint32_t mask) = 0;
    /// The deepest touch of the upright standing capsule centred at `centre`; false when none.
    virtual bool DeepestStandingContact(const Vector4& centre, ApproachContact& out) = 0;
    /// Every touch of the same capsule, up to `maximum`: the count written.
    virtual int32_t StandingContacts(const Vector4& centre, ApproachContact* out, int32_t maximum) = 0;
};

/// The probes of the current physics world.
ApproachProbes& GetWorldApproachProbes();
/// Puts other probes in place of the world's (null: the world's again).
void SetApproachProbes(ApproachProbes* probes);

/// The attitude classes of a vehicle beside which a character stands.
enum EVehicleAttitude : int32_t
{
    EVehicleAttitude_None = -1,
    EVehicleAttitude_Upright = 1,
    EVehicleAttitude_OnRoof = 2,
    EVehicleAttitude_OnSide = 3,
    EVehicleAttitude_Tilted = 4,
};

/// As the attitude input: the ground under the vehicle is not probed (it counts as upright).
inline constexpr int32_t kSkipGroundProbe = -2;

/// The outputs of an approach path; each written only as far as the computation got.
struct ApproachPath
{
    Vector4 m_poseUp{0.0f, 1.0f, 0.0f, 0.0f};
    Vector4 m_facing{0.0f, 0.0f, 1.0f, 0.0f};
    Vector4 m_standPoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_groundUp{0.0f, 1.0f, 0.0f, 0.0f};
    /// In: kSkipGroundProbe or anything else; out: EVehicleAttitude.
    int32_t m_attitude = 0;
};

/// The attitude class of a tilt cosine (vehicle up against ground up).
int32_t AttitudeOfTilt(float cosine);

/// Where the character stands to use the seat type (0-3) of the vehicle: the target (zero: the
/// seat's approach point) is taken down to the ground; false when a probe finds the place blocked
/// or the inputs are unusable (no vehicle, seat type outside 0-3: nothing written).
bool ComputeVehicleApproachPath(const VehicleBody* vehicle, const CharacterInterface* character, int32_t seatType,
                                const Vector4& up, const Vector4& target, ApproachPath& path,
                                ApproachProbes& probes);
