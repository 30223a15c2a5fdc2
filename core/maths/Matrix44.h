#pragma once

#include "core/maths/Matrix33.h"
#include "core/maths/Quaternion.h"
#include "core/maths/Vector4.h"

#include <cmath>

/// An object's frame: four Vector4 rows. Rows 0, 1 and 2 are the x, y and z axes (w 0), row 3
/// the position (w 1). Vectors are rows: p' = p.x·row0 + p.y·row1 + p.z·row2 + row3, and a
/// product a × b applies a first. A default-constructed matrix is uninitialised.
struct Matrix44
{
    Vector4 m_rows[4];

    Matrix44() = default;

    static Matrix44 Identity()
    {
        Matrix44 m;
        m.m_rows[0] = {1.0f, 0.0f, 0.0f, 0.0f};
        m.m_rows[1] = {0.0f, 1.0f, 0.0f, 0.0f};
        m.m_rows[2] = {0.0f, 0.0f, 1.0f, 0.0f};
        m.m_rows[3] = {0.0f, 0.0f, 0.0f, 1.0f};
        return m;
    }

    /// A turn by `angle` about the vertical axis: rows (cos, 0, −sin), (0, 1, 0), (sin, 0, cos), so a
    /// heading h faces (sin h, 0, cos h).
    static Matrix44 TurnAboutY(float angle)
    {
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        Matrix44 m = Identity();
        m.m_rows[0] = {c, 0.0f, -s, 0.0f};
        m.m_rows[2] = {s, 0.0f, c, 0.0f};
        return m;
    }

    /// A turn by `angle` about the side axis: rows (1, 0, 0), (0, cos, sin), (0, −sin, cos).
    static Matrix44 TurnAboutX(float angle)
    {
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        Matrix44 m = Identity();
        m.m_rows[1] = {0.0f, c, s, 0.0f};
        m.m_rows[2] = {0.0f, -s, c, 0.0f};
        return m;
    }

    /// The rotation rows of q (w 0) and row 3 = (position, 1).
    static Matrix44 FromQuaternionAndPosition(const Quaternion& q, const Vector4& position)
    {
        Matrix44 m;
        Matrix33::RotationRowsFromQuaternion(q, m.m_rows);
        m.m_rows[3] = {position.x, position.y, position.z, 1.0f};
        return m;
    }

    /// This matrix's 3×3 block becomes the transpose of the source's; the w elements and row 3
    /// stay as they are. The source may be this matrix.
    Matrix44& TransposeRotation(const Matrix44& source)
    {
        Matrix33::TransposeRotationRows(source.m_rows, m_rows);
        return *this;
    }

    /// The full 4×4 transpose.
    Matrix44 Transposed() const
    {
        Matrix44 m;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                m.m_rows[row][column] = m_rows[column][row];
        return m;
    }

    /// v.x·row0 + v.y·row1 + v.z·row2, w 0: a direction turned by the axes, not moved.
    Vector4 TransformDirection(const Vector4& v) const
    {
        return {v.x * m_rows[0].x + v.y * m_rows[1].x + v.z * m_rows[2].x,
                v.x * m_rows[0].y + v.y * m_rows[1].y + v.z * m_rows[2].y,
                v.x * m_rows[0].z + v.y * m_rows[1].z + v.z * m_rows[2].z, 0.0f};
    }

    /// p.x·row0 + p.y·row1 + p.z·row2 + row3 (p's w is not used).
    Vector4 TransformPoint(const Vector4& p) const
    {
        return {p.x * m_rows[0].x + p.y * m_rows[1].x + p.z * m_rows[2].x + m_rows[3].x,
                p.x * m_rows[0].y + p.y * m_rows[1].y + p.z * m_rows[2].y + m_rows[3].y,
                p.x * m_rows[0].z + p.y * m_rows[1].z + p.z * m_rows[2].z + m_rows[3].z,
                p.x * m_rows[0].w + p.y * m_rows[1].w + p.z * m_rows[2].w + m_rows[3].w};
    }

    /// a × b with row vectors: the result applies a, then b.
    static Matrix44 Multiply(const Matrix44& a, const Matrix44& b)
    {
        Matrix44 m;
        for (int row = 0; row < 4; ++row)
        {
            const Vector4& r = a.m_rows[row];
            m.m_rows[row] = {r.x * b.m_rows[0].x + r.y * b.m_rows[1].x + r.z * b.m_rows[2].x + r.w * b.m_rows[3].x,
                             r.x * b.m_rows[0].y + r.y * b.m_rows[1].y + r.z * b.m_rows[2].y + r.w * b.m_rows[3].y,
                             r.x * b.m_rows[0].z + r.y * b.m_rows[1].z + r.z * b.m_rows[2].z + r.w * b.m_rows[3].z,
                             r.x * b.m_rows[0].w + r.y * b.m_rows[1].w + r.z * b.m_rows[2].w + r.w * b.m_rows[3].w};
        }
        return m;
    }

    /// This becomes the inverse of an affine matrix whose 3×3 block need not be orthonormal.
    /// A tiny bias on the determinant keeps a singular block from dividing by zero. m may be
    /// this matrix.
    Matrix44& AssignAffineInverse(const Matrix44& m);

    /// A frame at position whose z axis points from target back to position:
    /// row2 = normalise(position - target), row0 = normalise(up × row2),
    /// row1 = normalise(row2 × row0), row3 = position.
    Matrix44& MakeLookAt(const Vector4& position, const Vector4& target, const Vector4& up);

    /// Keeps axis row i's direction, rebuilds the third axis k = 3 - i - j from the other two
    /// and makes row j square to both. i and j are different axes 0-2.
    Matrix44& OrthonormaliseAxes(int i, int j);

    /// a when every row of a nearly equals b's; otherwise axis rows i and j and the position
    /// are interpolated by t and the frame is re-orthonormalised keeping row i's direction.
    static Matrix44 Blend(const Matrix44& a, const Matrix44& b, float t, int i, int j);
};

static_assert(sizeof(Matrix44) == 64, "Matrix44 is four Vector4 rows");

inline Matrix33 Matrix33::FromMatrix44(const Matrix44& source)
{
    Matrix33 m;
    for (int row = 0; row < 3; ++row)
        m.m_rows[row].SetXyz(source.m_rows[row]);
    return m;
}
