/*
 * Builds the matrices that place a part on the vehicle, undo that placement, and turn a part about
 * a point other than its origin.
 */
#include "vehicles/bodies/VehiclePartGeometry.h"

Matrix44 PartMatrixOf(const VehicleModelPart& part)
{
    Matrix44 m;
    for (int32_t row = 0; row < 4; ++row)
        m.m_rows[row] = Vector4{part.m_matrix[row * 4], part.m_matrix[row * 4 + 1], part.m_matrix[row * 4 + 2],
                                part.m_matrix[row * 4 + 3]};
    return m;
}

Matrix44 RestMatrixOf(const VehicleModelPart& part)
{
    Matrix44 rest;
    rest.AssignAffineInverse(PartMatrixOf(part));
    return rest;
}

Matrix44 PoseAboutPivot(const Matrix44& pose, const Vector4& pivot)
{
    Matrix44 out = pose;
    // p' = (p - pivot) R + pivot + t
    const Vector4 turnedPivot = pose.TransformDirection(pivot);
    // With no rotation the turned pivot equals the pivot, so the two cancel and only the pose's
    // translation remains.
    out.m_rows[3] = Vector4{pivot.x - turnedPivot.x + pose.m_rows[3].x, pivot.y - turnedPivot.y + pose.m_rows[3].y,
                            pivot.z - turnedPivot.z + pose.m_rows[3].z, 1.0f};
    return out;
}
