#pragma once

#include "core/maths/Quaternion.h"
#include "core/maths/Vector4.h"

struct Matrix44;

/// A rotation alone: three Vector4 rows (w 0), the object's x, y and z axes. Vectors are rows,
/// so v' = v.x·row0 + v.y·row1 + v.z·row2. A default-constructed matrix is uninitialised.
struct Matrix33
{
    Vector4 m_rows[3];

    Matrix33() = default;

    /// The rotation rows of a unit quaternion, w 0; shared with Matrix44.
    static void RotationRowsFromQuaternion(const Quaternion& q, Vector4 rows[3])
    {
        const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
        const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
        const float xw = q.x * q.w, yw = q.y * q.w, zw = q.z * q.w;
        rows[0] = {1.0f - 2.0f * yy - 2.0f * zz, 2.0f * xy + 2.0f * zw, 2.0f * xz - 2.0f * yw, 0.0f};
        rows[1] = {2.0f * xy - 2.0f * zw, 1.0f - 2.0f * xx - 2.0f * zz, 2.0f * yz + 2.0f * xw, 0.0f};
        rows[2] = {2.0f * xz + 2.0f * yw, 2.0f * yz - 2.0f * xw, 1.0f - 2.0f * xx - 2.0f * yy, 0.0f};
    }

    Matrix33& SetFromQuaternion(const Quaternion& q)
    {
        RotationRowsFromQuaternion(q, m_rows);
        return *this;
    }
    static Matrix33 FromQuaternion(const Quaternion& q)
    {
        Matrix33 m;
        m.SetFromQuaternion(q);
        return m;
    }

    /// Nine scalars given column by column (mRC = row R, column C) become the three rows.
    static Matrix33 FromColumns(float m00, float m10, float m20, float m01, float m11, float m21, float m02,
                                float m12, float m22)
    {
        Matrix33 m;
        m.m_rows[0] = {m00, m01, m02, 0.0f};
        m.m_rows[1] = {m10, m11, m12, 0.0f};
        m.m_rows[2] = {m20, m21, m22, 0.0f};
        return m;
    }

    /// Rows 0-2 of a 4×4 matrix with w cleared.
    static inline Matrix33 FromMatrix44(const Matrix44& source);

    /// This matrix's 3×3 block becomes the transpose of the source's; w elements stay. The
    /// source may be this matrix.
    Matrix33& TransposeRotation(const Matrix33& source)
    {
        TransposeRotationRows(source.m_rows, m_rows);
        return *this;
    }

    /// The 3×3 transpose from three rows into three rows, leaving the targets' w; the two may
    /// be the same rows. Shared with Matrix44.
    static void TransposeRotationRows(const Vector4 source[3], Vector4 target[3])
    {
        const Vector4 r0 = source[0], r1 = source[1], r2 = source[2];
        target[0].x = r0.x, target[0].y = r1.x, target[0].z = r2.x;
        target[1].x = r0.y, target[1].y = r1.y, target[1].z = r2.y;
        target[2].x = r0.z, target[2].y = r1.z, target[2].z = r2.z;
    }
};

static_assert(sizeof(Matrix33) == 48, "Matrix33 is three Vector4 rows");
