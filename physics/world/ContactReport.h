#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

/// What the game's contact hooks are told about one contact. Vectors are in contact coordinates
/// unless noted; the A half and the B half have the same layout so that they can be exchanged.
struct ContactReport
{
    /// One body's side of the contact.
    struct Half
    {
        Vector4 m_velocity;
        Vector4 m_angularVelocity;
        /// The contact point relative to the body's reference position.
        Vector4 m_lever;
        int32_t m_surface;
        int32_t m_shapeIndex;
    };

    /// Maps a world vector v to (t . v, b . v, n . v) (row-vector convention).
    Vector4 m_toContact[3];
    /// The rows t, b, n.
    Vector4 m_toWorld[3];
    Half m_a;
    /// Zero velocities for a static B.
    Half m_b;
    /// (velocity A + angular A x lever A) - (velocity B + angular B x lever B).
    Vector4 m_relativeVelocity;
    /// 1 when the normal component of the relative velocity is not negative.
    int32_t m_separating;
    /// 1 when the normal component is negative but above minus the resting speed threshold.
    int32_t m_resting;
    /// EContactReportFlag bits; 0 for the contacts of the physics step.
    uint32_t m_flags;
};

/// A side's contact point in the world: the body's position plus the side's offset turned into world
/// axes by the contact's frame (w 0).
inline Vector4 ContactSidePoint(const Vector4& bodyPosition, const ContactReport::Half& half,
                                const ContactReport& contact)
{
    Vector4 point{bodyPosition.x, bodyPosition.y, bodyPosition.z, 0.0f};
    const float parts[3] = {half.m_lever.x, half.m_lever.y, half.m_lever.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        point.x += parts[axis] * contact.m_toWorld[axis].x;
        point.y += parts[axis] * contact.m_toWorld[axis].y;
        point.z += parts[axis] * contact.m_toWorld[axis].z;
    }
    return point;
}

/// Bits of ContactReport::m_flags.
enum EContactReportFlag : uint32_t
{
    /// m_a.m_lever holds a world point, not an offset from body A (reports made outside the step,
    /// such as a wheel standing on another body).
    EContactReportFlag_LeverAIsWorldPoint = 0x1,
};

struct PhysicsBody;

/// One contact between body A and body B, as the shape tests and the contact step fill it. While a test
/// runs the points are in world coordinates; once a body-pair routine has finished they are relative to
/// each body's reference position (the ground's B point stays in world coordinates).
struct ContactRecord
{
    Vector4 m_pointA;
    /// The same as m_pointA for tests whose contact is a single point.
    Vector4 m_pointB;
    /// Unit, w 0, pointing from B towards A.
    Vector4 m_normal;
    /// Positive means overlap.
    float m_depth;
    /// 1 when the record holds a contact.
    int32_t m_valid;
    float m_restitutionA;
    float m_restitutionB;
    int32_t m_surfaceA;
    int32_t m_surfaceB;
    float m_frictionA;
    float m_frictionB;
    float m_tangentialFactorA;
    float m_tangentialFactorB;
    /// Index of the shape within its set; kGroundShapeIndex for the ground.
    int32_t m_shapeIndexA;
    int32_t m_shapeIndexB;

    static constexpr int32_t kGroundShapeIndex = -1;

    /// Exchanges the roles of A and B: points, restitutions, frictions and tangential factors change
    /// places and the normal turns round. Surfaces and shape indices are written afterwards by callers.
    void ExchangeRoles();
};

/// What the contact response receives for one contact.
struct ContactPair
{
    /// Its m_pointA is A's lever.
    ContactRecord* m_record;
    PhysicsBody* m_bodyA;
    /// Copies that go into the ContactReport, where the decision hook may change them.
    int32_t m_surfaceA;
    int32_t m_shapeIndexA;
    /// The record's m_pointB: B's lever.
    Vector4* m_pointB;
    PhysicsBody* m_bodyB;
    int32_t m_surfaceB;
    int32_t m_shapeIndexB;
};
