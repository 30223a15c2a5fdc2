#pragma once

#include "physics/collision/CollisionShape.h"
#include "physics/world/ContactReport.h"

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

/// Answers of the shape-pair tests.
inline constexpr int32_t kShapeTestContact = 1;
inline constexpr int32_t kShapeTestNoContact = 0;

/// Least penetration a separating-axis run starts from.
inline constexpr float kNoPenetrationYet = 1000000.0f;

/// Working record of one separating-axis run. The normal points from B towards A.
struct SeparationRecord
{
    Vector4 m_pointA;
    Vector4 m_pointB;
    Vector4 m_normal;
    /// The two segments of an edge pair: start and end on A, start and end on B.
    Vector4 m_edgeA0;
    Vector4 m_edgeA1;
    Vector4 m_edgeB0;
    Vector4 m_edgeB1;
    float m_leastPenetration;
    int32_t m_contactFound;
    int32_t m_edgeContact;
    /// The point and normal are in the cylinder's local frame.
    int32_t m_cylinderFrame;

    /// Least penetration kNoPenetrationYet, flags clear.
    void Reset();
};

/// The closest points of the record's two edge segments into m_pointA / m_pointB, their distance into
/// m_leastPenetration; 0 (record unchanged) for degenerate or parallel segments or when the closest
/// points of the lines lie outside either segment.
int32_t ClosestPointsOfSegments(SeparationRecord& record);

// Shape-pair tests on shapes placed by their world matrices (rows 0-2 axes, row 3 centre). Each answers
// kShapeTestContact with the record filled (m_valid 1) or kShapeTestNoContact (m_valid 0). The normal
// points from B towards A; the other fields of the record are left alone.
int32_t TestBoxBox(const CollisionShape& a, const CollisionShape& b, const Matrix44& worldA, const Matrix44& worldB,
                   ContactRecord& record);
int32_t TestBoxCylinder(const CollisionShape& a, const CollisionShape& b, const Matrix44& worldA,
                        const Matrix44& worldB, ContactRecord& record);
int32_t TestBoxSphere(const CollisionShape& a, const CollisionShape& b, const Matrix44& worldA, const Matrix44& worldB,
                      ContactRecord& record);
int32_t TestCylinderCylinder(const CollisionShape& a, const CollisionShape& b, const Matrix44& worldA,
                             const Matrix44& worldB, ContactRecord& record);
int32_t TestCylinderSphere(const CollisionShape& a, const CollisionShape& b, const Matrix44& worldA,
                           const Matrix44& worldB, ContactRecord& record);
int32_t TestSphereSphere(const CollisionShape& a, const CollisionShape& b, const Matrix44& worldA,
                         const Matrix44& worldB, ContactRecord& record);
