#include "physics/world/MotionState.h"

namespace
{
/// Half of the quaternion product that turns an angular velocity into the orientation's rate.
constexpr float kSpinFactor = 0.5f;
} // namespace

void MotionState::RecomputeOrientationData()
{
    m_orientation.SetNormalised();
    m_rotation.SetFromQuaternion(m_orientation);
    // Rows of m_rotation are the body axes in world space, so the world inverse inertia is the sum over
    // the axes a_k of a_k a_k^T / I_k.
    const float inverse[3] = {1.0f / m_principalInertia.x, 1.0f / m_principalInertia.y, 1.0f / m_principalInertia.z};
    for (int row = 0; row < 3; ++row)
    {
        Vector4& target = m_worldInverseInertia.m_rows[row];
        target = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int axis = 0; axis < 3; ++axis)
        {
            const Vector4& a = m_rotation.m_rows[axis];
            const float scale = a[row] * inverse[axis];
            target.x += scale * a.x;
            target.y += scale * a.y;
            target.z += scale * a.z;
        }
    }
    RecomputeAngularVelocity();
}

void MotionState::RecomputeAngularVelocity()
{
    m_angularVelocity = ApplyWorldInverseInertia(m_angularMomentum);
    const Quaternion omega(m_angularVelocity.x, m_angularVelocity.y, m_angularVelocity.z, 0.0f);
    m_spin = Quaternion(omega.Multiply(m_orientation).Scale(kSpinFactor));
}

void MotionState::ResetRestingRecord()
{
    if (m_state == EMotionState_Asleep)
    {
        return;
    }
    m_restingRecord.m_directionCount = 0;
    m_restingRecord.m_unsupportedCount = 0;
    for (MotionState*& partner : m_restingRecord.m_partners)
    {
        partner = nullptr;
    }
}

void MotionState::WakeIfAsleep()
{
    if (m_state != EMotionState_Asleep)
    {
        return;
    }
    m_state = EMotionState_Awake;
    ResetRestingRecord();
}

Vector4 MotionState::ApplyWorldInverseInertia(const Vector4& v) const
{
    const Vector4* const rows = m_worldInverseInertia.m_rows;
    return {v.Dot3(rows[0]), v.Dot3(rows[1]), v.Dot3(rows[2]), 0.0f};
}

Vector4 MotionState::RotateToWorld(const Vector4& v) const
{
    const Vector4* const rows = m_rotation.m_rows;
    return {v.x * rows[0].x + v.y * rows[1].x + v.z * rows[2].x, v.x * rows[0].y + v.y * rows[1].y + v.z * rows[2].y,
            v.x * rows[0].z + v.y * rows[1].z + v.z * rows[2].z, 0.0f};
}
