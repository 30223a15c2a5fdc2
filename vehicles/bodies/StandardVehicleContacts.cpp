/*
 * Turns a contact's impulse into an impact speed, direction and point, and supplies the vehicle's
 * matrix with its inverse. Weak contacts are rejected unless forced. By then speed and direction
 * are already written; the point is set only on success.
 */
#include "vehicles/bodies/StandardVehicle.h"

#include "core/maths/ScalarFunctions.h"
#include "physics/dynamics/ArticulationPose.h"
#include "physics/world/ContactReport.h"
#include "physics/world/PhysicsBody.h"

#include <cmath>

namespace
{
/// The velocity change (m/s) from which a contact counts as an impact.
constexpr float kImpactSpeed = 5.75f;
constexpr float kSmallestSquaredSpeed = 1e-10f;
} // namespace

VehicleBody* VehicleOwnerLink::GetVehicleBody() const
{
    return m_vehicle;
}

bool StandardVehicle::MeasureImpact(PhysicsBody* bodyHit, const ContactReport& contact, const Vector4& impulse,
                                    bool force, float& outSpeed, Vector4& outDirection, Vector4& outPoint,
                                    bool& ownBody) const
{
    const PhysicsBody* const main = MainBody();
    if (bodyHit == nullptr || main == nullptr)
        return false;
    // Only cleared here, so the caller must pass it in as true for a main body hit to count as
    // one.
    if (bodyHit != main)
        ownBody = false;
    const float hitMass = bodyHit->GetMass();
    if (FloatNearlyEqual(hitMass, 0.0f))
        return false;

    const float ownMass = main->GetMass();
    const Vector4 v{impulse.x / ownMass, impulse.y / ownMass, impulse.z / ownMass, 0.0f};
    const float squared = v.Dot3(v);
    const float speed = squared < kSmallestSquaredSpeed ? 0.0f : std::sqrt(squared);
    outSpeed = speed;
    outDirection = FloatNearlyEqual(speed, 0.0f) ? Vector4{0.0f, 0.0f, 0.0f, 0.0f} : v.Scale3(1.0f / speed);

    // For another body this gives that body's own velocity change: impulse 6000 with masses 1500
    // and 500 gives speed 4 but measure 12, which passes, while outSpeed stays 4.
    const float measure = ownBody ? speed : speed * (ownMass / hitMass);
    if (measure < kImpactSpeed && !force)
        return false;

    if ((contact.m_flags & EContactReportFlag_LeverAIsWorldPoint) != 0)
    {
        outPoint = contact.m_a.m_lever;
    }
    else
    {
        outPoint = ContactSidePoint(bodyHit->GetPosition(), contact.m_a, contact);
    }
    outPoint.w = 1.0f;
    return true;
}

void StandardVehicle::GetBodyMatrices(Matrix44& outBodyToWorld, Matrix44& outWorldToBody) const
{
    GetMatrix(outBodyToWorld);
    // The rigid inverse holds only for rotation and translation without scale.
    outWorldToBody = RigidInverse(outBodyToWorld);
}
