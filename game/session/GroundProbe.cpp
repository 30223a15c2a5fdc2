#include "game/session/GroundProbe.h"

#include "physics/queries/RayCastFunctions.h"
#include "physics/world/PhysicsWorld.h"

namespace
{
/// Ground refinements and radius of the probe's ray: a thin ray against the ground as it is.
constexpr int32_t kGroundSteps = 0;
constexpr float kRayRadius = 0.0f;

PhysicsGroundRayQuery s_physicsQuery;
GroundRayQuery* s_query = nullptr;
} // namespace

float PhysicsGroundRayQuery::CastDown(const Vector4& origin, float length, uint16_t collisionMask)
{
    // The one-call cast answers 0 without a world, which would read as "inside geometry" and
    // make a probe climb for ever.
    if (PhysicsWorld::GetCurrent() == nullptr)
        return length;
    const Vector4 down{0.0f, -1.0f, 0.0f, 0.0f};
    return RayCastDistance(origin, down, length, nullptr, collisionMask, kGroundSteps, kRayRadius, 0);
}

bool GroundProbe::Step(GroundRayQuery& query, Vector4& target)
{
    const float distance = query.CastDown(m_start, kRayLength, kCollisionMask);
    if (!(distance > 0.0f))
    {
        m_start.y += kClimbStep;
        return false;
    }
    // The ground lies `distance` below the start, which may have climbed above the target.
    if (distance < kRayLength)
        target.y = m_start.y - distance;
    return true;
}

GroundRayQuery& GetGroundRayQuery()
{
    return s_query != nullptr ? *s_query : s_physicsQuery;
}

void InstallGroundRayQuery(GroundRayQuery* query)
{
    s_query = query;
}
