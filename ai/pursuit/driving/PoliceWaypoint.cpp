#include "ai/pursuit/driving/PoliceWaypoint.h"

#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "world/WorldServiceIds.h"

#include <cmath>

namespace
{
constexpr float kStillSquared = 1e-10f;
}

void PoliceWaypoint::GetMatrix(Matrix44& out) const
{
    // The matrix carries the position only; the heading is not turned into a rotation.
    out = Matrix44::Identity();
    out.m_rows[3] = m_position;
}

Vector4 PoliceWaypoint::GetForward() const
{
    const float squared = m_velocity.x * m_velocity.x + m_velocity.y * m_velocity.y + m_velocity.z * m_velocity.z;
    // Below a speed of about 0.00001 the division would blow up, so the stored velocity is
    // returned without being scaled to unit length.
    if (squared < kStillSquared)
        return m_velocity;
    const float inverse = 1.0f / std::sqrt(squared);
    return Vector4{m_velocity.x * inverse, m_velocity.y * inverse, m_velocity.z * inverse, 0.0f};
}

static const StaticRegistration s_registration{[] {
    DeclarePooledType<PoliceWaypoint>(EWorldPool_PoliceWaypoint);
    RegisterObjectType(&CreateInPool<PoliceWaypoint, EWorldPool_PoliceWaypoint>, EObjectType_PoliceWaypoint);
}};
