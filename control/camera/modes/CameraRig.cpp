/*
 * Turns a mode's desired camera into one that stands clear of obstacles. Each update saves the
 * last matrix for blending, works out the look point, casts from there toward the camera when a
 * probe is due, and then aims the result. Two countdowns decide when a probe is due. GetBlended
 * draws between the saved matrix and the current one, so Update has to run once a step for the
 * motion to stay smooth.
 */
#include "control/camera/modes/CameraRig.h"

#include "control/camera/modes/CameraMode.h"
#include "control/camera/modes/CameraProbe.h"

#include <cmath>

namespace
{
constexpr float kShortestProbe = 0.00001f;
constexpr float kLeastHitDistance = 0.01f;
constexpr float kLookAtLeastDistance = 0.00001f;
constexpr float kVelocityStep = 1.0f / 120.0f;
const Vector4 kUp{0.0f, 1.0f, 0.0f, 0.0f};

/// Whether a hit counts: floors and ceilings of the level and the owner's own bodies do not.
bool IsValidHit(const CameraRayHit& hit, const void* owner)
{
    // Only an exactly level surface is skipped here; a static slope with any x or z in its normal
    // still stops the camera.
    if (hit.m_static && hit.m_normal.x == 0.0f && hit.m_normal.z == 0.0f)
        return false;
    return hit.m_static || owner == nullptr || hit.m_owner != owner;
}
} // namespace

void CameraRig::Init(const Matrix44& matrix, float distance)
{
    m_freshMatrix = Matrix44::Identity();
    m_matrix = matrix;
    m_freshMatrix = m_matrix;
    m_probeCountdown = kProbePeriod;
    m_holdCountdown = kHoldSteps;
    // The second update makes the saved matrix a settled one too, so the first drawn blend does
    // not start from the raw input.
    Update(matrix, distance, nullptr);
    Update(matrix, distance, nullptr);
}

bool CameraRig::Update(const Matrix44& desired, float distance, const void* owner, float* outDistance,
                       Vector4* outNormal, bool wideGroup)
{
    m_freshMatrix = m_matrix;
    const Vector4 desiredPosition = desired.m_rows[3];
    // Row 2 points from the look point back to the camera: with the camera at z 10, row (0, 0, 1)
    // and distance 10, the look point is at z 0.
    const Vector4 lookPoint = desiredPosition.Subtract(desired.m_rows[2].Scale3(distance));
    m_cameraPosition = desiredPosition;

    // The hold drops before it is tested, so a hit that sets it to 120 forces probes on the next
    // 119 steps.
    if (m_holdCountdown > 0)
        --m_holdCountdown;
    bool probe = m_holdCountdown > 0;
    if (--m_probeCountdown <= 0)
        probe = true;

    bool hitSomething = false;
    if (probe)
    {
        const Vector4 offset = desiredPosition.Subtract(lookPoint);
        const float length = offset.Length3();
        CameraRayHit hit;
        if (length > kShortestProbe)
        {
            const Vector4 direction = offset.Scale3(1.0f / length);
            const uint32_t mask = wideGroup ? CameraProbeWorld::kWideGroupMask : CameraProbeWorld::kCameraGroupMask;
            if (CameraProbeWorld::Get().CastRay(lookPoint, direction, length, owner, mask, hit) &&
                IsValidHit(hit, owner) && hit.m_distance > kLeastHitDistance)
            {
                // The hit distance counts from the look point: a wall 6 along a line of 10 leaves
                // the camera 6 away.
                m_cameraPosition = lookPoint.Add3(direction.Scale3(hit.m_distance));
                m_cameraPosition.w = 1.0f;
                m_holdCountdown = kHoldSteps;
                if (outNormal != nullptr)
                    *outNormal = Vector4(hit.m_normal.x, hit.m_normal.y, hit.m_normal.z, 0.0f);
                hitSomething = true;
            }
        }
        m_probeCountdown = kProbePeriod;
    }

    // Built through the guarded look-at: a camera straight above its look point (or on it) keeps
    // the orientation it had rather than taking NaN rows.
    m_matrix.m_rows[3] = m_cameraPosition;
    LookAt(m_matrix, lookPoint);
    if (outDistance != nullptr)
        *outDistance = m_cameraPosition.Subtract(lookPoint).Length3();
    return hitSomething;
}

void CameraRig::LookAt(Matrix44& matrix, const Vector4& target)
{
    const float dx = matrix.m_rows[3].x - target.x;
    const float dz = matrix.m_rows[3].z - target.z;
    if (std::fabs(dx) <= kLookAtLeastDistance && std::fabs(dz) <= kLookAtLeastDistance)
        return;
    const Vector4 position = matrix.m_rows[3];
    matrix.MakeLookAt(position, target, kUp);
}

void CameraRig::GetBlended(Matrix44& out) const
{
    out = Matrix44::Blend(m_freshMatrix, m_matrix, CameraClockFraction(), 1, 2);
}

void CameraRig::ShiftByVelocity(const Vector4& velocity)
{
    // Call this after Update, which overwrites the saved matrix. At velocity 60 the blend starts
    // 0.5 behind, with the new orientation.
    m_freshMatrix = m_matrix;
    m_freshMatrix.m_rows[3] = m_freshMatrix.m_rows[3].Subtract(velocity.Scale3(kVelocityStep));
}
