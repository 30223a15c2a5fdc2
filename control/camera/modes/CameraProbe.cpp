#include "control/camera/modes/CameraProbe.h"

#include "physics/queries/RayQuery.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"
#include "world/static/GroundBsp.h"

namespace
{
/// Ground march steps and refinements of a camera ray.
constexpr int32_t kGroundSteps = 6;
constexpr int32_t kGroundRefinements = 4;

/// The physics world and the level's ground.
class GameProbeWorld final : public CameraProbeWorld
{
public:
    bool CastRay(const Vector4& origin, const Vector4& direction, float length, const void* ignoreOwner,
                 uint32_t groupMask, CameraRayHit& out) override
    {
        PhysicsWorld* const world = PhysicsWorld::GetCurrent();
        if (world == nullptr || !(length > 0.0f))
            return false;
        // The owner is the vehicle's main body: the cast itself looks through it.
        auto* const ignoreBody = static_cast<PhysicsBody*>(const_cast<void*>(ignoreOwner));
        const RayDescriptor ray{ignoreBody, Vector4(origin.x, origin.y, origin.z, 0.0f),
                                Vector4(direction.x, direction.y, direction.z, 0.0f), length, groupMask};
        RayCastResult result{};
        ResetRayCastResult(result, length);
        world->RayCast(ray, result, kGroundSteps, 0.0f, nullptr, nullptr, kGroundRefinements);
        if (!(result.m_distance < length))
            return false;
        out.m_distance = result.m_distance;
        out.m_normal = Vector4(result.m_normal.x, result.m_normal.y, result.m_normal.z, 0.0f);
        out.m_static = result.m_body == nullptr;
        out.m_owner = result.m_body;
        // A part body of the ignored vehicle counts as the vehicle.
        if (result.m_body != nullptr && ignoreBody != nullptr && result.m_body->GetOwner() != nullptr &&
            result.m_body->GetOwner() == ignoreBody->GetOwner())
            out.m_owner = ignoreOwner;
        return true;
    }

    CameraGroundSample QueryGround(const Vector4& point) override
    {
        CameraGroundSample sample;
        GroundBsp* const ground = GroundBsp::GetMade();
        if (ground == nullptr)
            return sample;
        const GroundQueryResult& result = ground->QueryGround(point);
        if (result.m_groundHeight <= GroundBsp::kNoGround)
            return sample;
        sample.m_found = true;
        sample.m_height = result.m_groundHeight;
        sample.m_normal = result.m_normal;
        return sample;
    }
};

GameProbeWorld s_gameWorld;
CameraProbeWorld* s_world = &s_gameWorld;
} // namespace

CameraProbeWorld& CameraProbeWorld::Get()
{
    return *s_world;
}

void CameraProbeWorld::Set(CameraProbeWorld* world)
{
    s_world = world != nullptr ? world : &s_gameWorld;
}
