#include "control/camera/modes/CameraProbe.h"

#include "control/camera/modes/CameraDrawnBodies.h"

#include "physics/queries/RayCastFunctions.h"
#include "physics/queries/RayQuery.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"
#include "world/static/ActiveEntitySet.h"
#include "world/static/GroundBsp.h"
#include "world/static/PackedEntityRecord.h"

#include <algorithm>
#include <cstring>

namespace
{
/// Ground march steps and refinements of a camera ray.
constexpr int32_t kGroundSteps = 6;
constexpr int32_t kGroundRefinements = 4;
/// A camera ray is fat: the camera it places keeps this far off what it meets.
constexpr float kCameraRayRadius = 0.15f;
/// The ground steps and radius of a placement cast.
constexpr int32_t kPlacementGroundSteps = 100;
constexpr float kPlacementRadius = 0.2f;
constexpr uint32_t kTreeEntityClass = 3;
/// How far off a vehicle's drawn body a camera ray stops: a hair, so that a camera looking over a
/// car's roof at a player standing beside it keeps its view (the fat rays' radius would close it).
constexpr float kDrawnBodyMargin = 0.05f;

/// Hands the ground positions of tree records on.
class TreeRecordVisitor final : public EntityRecordVisitor
{
public:
    explicit TreeRecordVisitor(CameraTreeVisitor& visitor) : m_visitor(visitor) {}
    void Visit(const uint8_t* record, float /*distanceSquared*/) override
    {
        PackedEntityRecord header;
        std::memcpy(&header, record, sizeof(header));
        const Vector4 position = header.GetPosition();
        m_visitor.VisitTree(position.x, position.z);
    }

private:
    CameraTreeVisitor& m_visitor;
};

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
        world->RayCast(ray, result, kGroundSteps, kCameraRayRadius, nullptr, nullptr, kGroundRefinements);
        // A vehicle's drawn body (its cabin and roof stand above the chassis the physics knows)
        // stops the ray too, when it is met first.
        if (CastAgainstDrawnVehicles(origin, direction, std::min(result.m_distance, length), ignoreOwner,
                                     kDrawnBodyMargin, out))
            return true;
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
        sample.m_surface17Height = result.m_type17Height;
        return sample;
    }

    float CastDistance(const Vector4& origin, const Vector4& direction, float length, const void* ignoreOwner,
                       uint32_t groupMask, bool surface17) override
    {
        auto* const ignoreBody = static_cast<PhysicsBody*>(const_cast<void*>(ignoreOwner));
        const float distance = RayCastDistance(
            Vector4(origin.x, origin.y, origin.z, 0.0f), Vector4(direction.x, direction.y, direction.z, 0.0f), length,
            ignoreBody, uint16_t(groupMask), kPlacementGroundSteps, kPlacementRadius, surface17 ? 1 : 0);
        CameraRayHit drawn;
        return CastAgainstDrawnVehicles(origin, direction, std::min(distance, length), ignoreOwner, kDrawnBodyMargin,
                                        drawn)
                   ? drawn.m_distance
                   : distance;
    }

    const void* FindOwnerAt(const Vector4& point) override
    {
        return ProbeUpwardRay(Vector4(point.x, point.y, point.z, 0.0f), nullptr, uint16_t(kWideGroupMask),
                              kPlacementGroundSteps, kPlacementRadius);
    }

    void VisitTrees(const Vector4& centre, float radius, CameraTreeVisitor& visitor) override
    {
        ActiveEntityQuery query;
        query.m_circle.m_x = centre.x;
        query.m_circle.m_z = centre.z;
        query.m_circle.m_radius = radius;
        query.m_circle.m_entityClass = kTreeEntityClass;
        query.m_includeStatic = true;
        query.m_includeActive = true;
        TreeRecordVisitor trees(visitor);
        VisitEntitiesInCircle(query, trees);
    }
};

GameProbeWorld s_gameWorld;
CameraProbeWorld* s_world = &s_gameWorld;
} // namespace

float CameraProbeWorld::CastDistance(const Vector4& origin, const Vector4& direction, float length,
                                     const void* ignoreOwner, uint32_t groupMask, bool /*surface17*/)
{
    CameraRayHit hit;
    return CastRay(origin, direction, length, ignoreOwner, groupMask, hit) ? hit.m_distance : length;
}

CameraProbeWorld& CameraProbeWorld::Get()
{
    return *s_world;
}

void CameraProbeWorld::Set(CameraProbeWorld* world)
{
    s_world = world != nullptr ? world : &s_gameWorld;
}
