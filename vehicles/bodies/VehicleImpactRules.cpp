/*
 * Works out the numbers behind contact and shot responses: harm, stun, fire, debris, detaching and
 * the steps of a node walk. The functions keep no state and do not call each other, so timers,
 * sums and lid states come in as arguments and the caller applies the results. Many tests are
 * written as a negated comparison so that a NaN falls on the harmless side.
 */
#include "vehicles/bodies/VehicleImpactRules.h"

#include "vehicles/VehicleModelResource.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
/// Occupants feel nothing up to this velocity change (m/s).
constexpr float kHarmFreeSpeed = 10.0f;
constexpr float kHarmPerSpeed = 0.022222f;
constexpr float kHarmMost = 0.05f;
constexpr float kStunSpeed = 5.0f;
/// cos of about 15 degrees: a hit straighter against the forward axis than this is head-on.
constexpr float kHeadOnDot = -0.966f;
constexpr float kStunPerSpeed = 0.05f * 1.5f;
constexpr int32_t kStunSurfaceKept = 9;
constexpr int32_t kStunSurfacePanel = 22;
constexpr int32_t kNoStunLevel = 5;
constexpr float kFireStrength = 75.0f;
constexpr float kShortPoint = 1e-5f;
constexpr float kOpenDoorAngle = std::numbers::pi_v<float> / 4.0f;
constexpr float kOpenDoorStrength = 7500.0f;
constexpr float kDetachSumScale = 1.5f;
constexpr float kBodyPartDetachShare = 0.5f;
constexpr float kFastDebrisSpeed = 25.0f;
constexpr float kSlowDebrisScale = 0.06f;
constexpr float kFastDebrisScale = 0.04f;
constexpr float kPlayerShotShare = 0.35f;
constexpr float kShotDamageDivisor = 30.0f;
constexpr float kLidSwingDamage = 0.25f;
constexpr float kLidDetachDamage = 0.675f;
} // namespace

float SideRatioOfPoint(const Vector4& point, float boxWidth)
{
    const float half = boxWidth / 2.0f;
    if (!(half > 0.0f) || !std::isfinite(point.x))
        return 0.5f;
    // Points outside the box are not clamped. With width 2, x = 0.5 gives a = 0.75 and a ratio of
    // about 0.738, while x = -2 gives a = -0.5 and -0.4375.
    const float a = (point.x / half + 1.0f) / 2.0f;
    const float inner = 1.0f - std::fabs(a);
    return (1.0f - inner * inner * inner) * a;
}

float OccupantImpactHarm(float impulseLength, float mass)
{
    const float m = std::isfinite(mass) && mass > 0.0f ? mass : kImpactDefaultMass;
    const float h = impulseLength / m;
    if (!(h > kHarmFreeSpeed))
        return 0.0f;
    // Just past 10 m/s the harm steps from 0 to about 0.011; 20 m/s gives about 0.022, and the cap
    // is reached near 45 m/s.
    return std::min(h * kHarmPerSpeed, 1.0f) * kHarmMost;
}

float ImpactStunTime(int32_t otherSurface, float speed, float forwardDot, int32_t physicsLevel, float stunTotal)
{
    if (otherSurface != kStunSurfaceKept && otherSurface != kStunSurfacePanel)
        return 0.0f;
    if (!(speed > kStunSpeed) || !(forwardDot < kHeadOnDot) || physicsLevel == kNoStunLevel || stunTotal > 0.0f)
        return 0.0f;
    // A hit at 20 m/s stuns for 1.5 seconds.
    return speed * kStunPerSpeed;
}

bool ImpactStartsFire(float damage, float limit, float fireScale, float speed, float cooldown)
{
    return damage >= 1.0f && limit * fireScale * speed >= kFireStrength && !(cooldown > 0.0f);
}

Vector4 BoxPointInDirection(const Vector4& point, const Vector4& boxSize)
{
    Vector4 n{point.x, point.y, point.z, 0.0f};
    const float length = n.Length3();
    if (std::isfinite(length) && length >= kShortPoint)
        n = n.Scale3(1.0f / length);
    // The unit direction is scaled by the half sizes, so the point lies on the ellipsoid inside
    // the box, not on its faces: direction (1, 1, 0) in a 2 by 2 by 2 box gives about (0.707,
    // 0.707, 0).
    return Vector4{boxSize.x * n.x / 2.0f, boxSize.y * n.y / 2.0f, boxSize.z * n.z / 2.0f, 1.0f};
}

float SideWeightedImpactSpeed(float speed, const Vector4& vehicleDirection, float pointZ, float boxLength)
{
    const float half = boxLength / 2.0f;
    float c = 0.0f;
    if (half > 0.0f && std::isfinite(pointZ))
        c = std::clamp(1.0f - std::fabs(pointZ / half), 0.0f, 1.0f);
    // At z = 1 in a box of length 4, c is 0.5, so a fully sideways hit at 10 m/s counts as 15.
    return speed * (1.0f + std::fabs(vehicleDirection.x * c));
}

float SwingingPieceStrength(float speed, bool isLid, float jointAngle)
{
    if (!isLid && std::fabs(jointAngle) >= kOpenDoorAngle)
        return speed * kOpenDoorStrength;
    return speed;
}

float SwingingPieceDetachSum(float limit, float detachScale, bool isBodyPart)
{
    const float m = isBodyPart ? kBodyPartDetachShare : 1.0f;
    // With limit × scale = 0.4 the body part comes off past 1.2 and other pieces past 0.9; a
    // product above 1 makes the sum negative for those others.
    return (1.0f - limit * detachScale * m) * kDetachSumScale;
}

float ImpactDebrisStrength(float speed)
{
    // The strength drops at the threshold: 24 m/s gives 1.44 but 25 m/s gives 1.0.
    return speed * (speed < kFastDebrisSpeed ? kSlowDebrisScale : kFastDebrisScale);
}

int32_t NextNodeAfterSubtree(const VehicleModelResource& model, int32_t node)
{
    const VehicleModelNode* const record = model.GetNode(node);
    if (record == nullptr || record->m_subtreeSize == 0)
        return -1;
    // Added in 64 bits so that a large subtree size cannot wrap. Node 4 with size 3 leads to 7,
    // which ends the walk in a table of 7 nodes.
    const int64_t next = int64_t(node) + record->m_subtreeSize;
    return next < int64_t(model.GetNodeCount()) ? int32_t(next) : -1;
}

int32_t NextNodeInTable(const VehicleModelResource& model, int32_t node)
{
    const int64_t next = int64_t(node) + 1;
    return node >= 0 && next < int64_t(model.GetNodeCount()) ? int32_t(next) : -1;
}

float WeaponHitDamageStep(float weaponScale, float limit, int32_t physicsLevel)
{
    const float share = physicsLevel == 1 || physicsLevel == 2 ? kPlayerShotShare : 1.0f;
    // With scale 3 and limit 1 a shot adds 0.035 at levels 1 and 2, and 0.1 at others.
    return weaponScale * limit * share / kShotDamageDivisor;
}

ELidShotAction LidShotAction(int32_t state, float weaponDamage, float shotX, bool hangsFromSideB)
{
    if (!(weaponDamage > kLidSwingDamage))
        return ELidShotAction_None;
    // Tested before the detach rule, so even a shot with 0.9 damage only swings a closed lid;
    // coming off takes a further call in state 3.
    if (state == 0)
        return ELidShotAction_Swing;
    if (state == 3 && weaponDamage > kLidDetachDamage && (shotX >= 0.0f || hangsFromSideB))
        return ELidShotAction_Detach;
    return ELidShotAction_None;
}
