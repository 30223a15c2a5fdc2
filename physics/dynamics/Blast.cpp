/*
 * Turns a blast into one impulse on a body and reports it. ApplyBlast rejects bodies that cannot
 * respond or lie out of range, then builds a linear push from the offset to the centre and, for a
 * shape with a main axis, an angular part as well. The impulse is applied first and the current
 * world's contact callback is told afterwards.
 */
#include "physics/dynamics/Blast.h"

#include "physics/world/ContactReport.h"
#include "physics/dynamics/Impulse.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"

#include <cmath>

namespace
{
/// The blast lifts: the push direction aims at a point this fraction of the radius above the body.
constexpr float kLiftFraction = 0.5f;
/// Within this fraction of the radius the blast has its full strength.
constexpr float kFullStrengthFraction = 0.5f;

void NotifyBlast(PhysicsWorld& world, PhysicsBody& body, const Vector4& centre, const Vector4& impulse)
{
    if (world.m_contactCallback == nullptr)
        return;
    ContactReport report{};
    // A blast has no contact normal, so the contact frame is the world's own axes and both
    // matrices are the identity.
    const Vector4 axes[3] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};
    for (int row = 0; row < 3; ++row)
    {
        report.m_toContact[row] = axes[row];
        report.m_toWorld[row] = axes[row];
    }
    report.m_a.m_velocity = body.m_motion.m_linearVelocity;
    report.m_a.m_angularVelocity = body.m_motion.m_angularVelocity;
    report.m_a.m_lever = centre;
    report.m_a.m_surface = 0;
    report.m_a.m_shapeIndex = -1;
    report.m_b.m_lever = centre;
    report.m_b.m_surface = 0;
    report.m_b.m_shapeIndex = -1;
    report.m_relativeVelocity = body.m_motion.m_linearVelocity;
    report.m_separating = 1;
    world.m_contactCallback(&body, nullptr, report, impulse);
}
} // namespace

void ApplyBlast(MotionState& motion, PhysicsBody& body, const Vector4& centre, float radius, float strength)
{
    const int32_t state = motion.m_state;
    if (state == EMotionState_Frozen || state == EMotionState_Kinematic || state == EMotionState_Immovable ||
        !(radius > 0.0f))
        return;
    const Vector4 offset = motion.m_position.Subtract(centre);
    const float distance = offset.Length3();
    if (distance > radius)
        return;
    // The lift also gives a body exactly at the centre a direction, straight up.
    Vector4 direction = offset.Add3(Vector4(0.0f, radius * kLiftFraction, 0.0f, 0.0f));
    direction.SetNormalised3();
    // The two branches meet at half the radius. With radius 10 and strength 6, distance 4 gives 6,
    // distance 7.5 gives 2 * 6 * 2.5 / 10 = 3, and distance 10 gives 0.
    const float magnitude =
        distance <= radius * kFullStrengthFraction ? strength : 2.0f * strength * (radius - distance) / radius;
    const Vector4 linear = direction.Scale3(magnitude * motion.m_mass);

    Vector4 localAxis;
    const ShapeSet* const shapeSet = body.m_shapeSet;
    if (shapeSet != nullptr && shapeSet->GetMainAxis(localAxis))
    {
        Vector4 axis = motion.RotateToWorld(localAxis);
        const float along = direction.Dot3(axis);
        // Either end of the axis describes the same body, so the one facing along the push is
        // used.
        if (along < 0.0f)
            axis = axis.Scale3(-1.0f);
        const Vector4 angular = direction.Cross(axis).Scale3(std::fabs(along) * strength * motion.m_mass);
        body.ApplyImpulse(&linear, &angular);
    }
    else
    {
        body.ApplyImpulse(&linear, nullptr);
    }
    if (PhysicsWorld* const world = PhysicsWorld::GetCurrent())
        NotifyBlast(*world, body, centre, linear);
}
