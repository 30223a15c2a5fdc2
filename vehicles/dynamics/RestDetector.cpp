/*
 * Compares a body's transform with a stored position and forward axis, replacing either one alone
 * when its own limit is passed.
 */
#include "vehicles/dynamics/RestDetector.h"

namespace
{
constexpr int kForwardRow = 2;
constexpr int kPositionRow = 3;
} // namespace

void RestDetector::SetReference(const Matrix44& transform)
{
    m_position = transform.m_rows[kPositionRow];
    m_forward = transform.m_rows[kForwardRow];
    m_stillTime = 0.0f;
}

bool RestDetector::Update(const Matrix44& transform)
{
    m_stillTime += kStep;
    bool moved = false;
    const Vector4& position = transform.m_rows[kPositionRow];
    const float dx = position.x - m_position.x;
    const float dy = position.y - m_position.y;
    const float dz = position.z - m_position.z;
    // Small moves add up against the old reference, so a slow creep still counts once it passes
    // the limit.
    if (dx * dx + dy * dy + dz * dz > kMoveSquared)
    {
        m_position = position;
        moved = true;
    }
    const Vector4& forward = transform.m_rows[kForwardRow];
    if (forward.x * m_forward.x + forward.y * m_forward.y + forward.z * m_forward.z < kTurnCosine)
    {
        m_forward = forward;
        moved = true;
    }
    // Movement doesn't clear the timer; that is left to the caller, through ClearTimer.
    return moved;
}
