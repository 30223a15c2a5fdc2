#pragma once

#include "physics/queries/RayQuery.h"

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

struct PhysicsBody;
struct PhysicsWorld;
struct ScratchStack;

/// One touch found by a cylinder or shape query.
struct QueryContact
{
    /// World point.
    Vector4 m_point;
    Vector4 m_normal;
    /// The touched body, or null (static item or ground).
    PhysicsBody* m_body;
    /// The touched static item's instance entry, or null.
    const void* m_staticItem;
};

/// Statuses of TestCylinderCached.
enum ECylinderQueryStatus : int32_t
{
    ECylinderQueryStatus_NoContact = 1,
    ECylinderQueryStatus_Contact = 2,
};

/// An upright cylinder for TestCylinderCached.
struct CylinderQuery
{
    Vector4 m_position;
    float m_height;
    float m_radius;
    QueryContact* m_contacts;
    int32_t m_maximum;
};

struct CylinderQueryResult
{
    /// ECylinderQueryStatus.
    int32_t m_status;
    QueryContact* m_contacts;
    int32_t m_count;
};

/// The character probe: an upright cylinder and a ray answered in one candidate pass.
struct CylinderRayProbe
{
    Vector4 m_position;
    float m_height;
    float m_radius;
    /// Not seen by the cylinder; may be null.
    PhysicsBody* m_ignoreBody;
    QueryContact* m_contacts;
    int32_t m_maximum;
    RayDescriptor m_ray;
};

struct CylinderRayProbeResult
{
    /// 1 when the cylinder touches something, else 0.
    int32_t m_cylinderStatus;
    int32_t m_count;
    QueryContact* m_contacts;
    RayCastResult m_ray;
};

/// Places the world's query cylinder (radius, height centred on `position`) and its probe body.
void PlaceQueryCylinder(PhysicsWorld& world, const Vector4& position, float height, float radius);
