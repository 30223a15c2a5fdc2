#include "core/maths/Matrix44.h"

namespace
{
/// Added to the determinant so that a singular block gives huge values instead of a division by zero.
constexpr float kDeterminantBias = 1e-37f;

bool IsAxisPair(int i, int j)
{
    return i >= 0 && i < 3 && j >= 0 && j < 3 && i != j;
}
} // namespace

Matrix44& Matrix44::AssignAffineInverse(const Matrix44& m)
{
    const Vector4 r0 = m.m_rows[0];
    const Vector4 r1 = m.m_rows[1];
    const Vector4 r2 = m.m_rows[2];
    const Vector4 position = m.m_rows[3];

    // Rows of cofactors: cofactor row 0 is r1 × r2, row 1 is r2 × r0, row 2 is r0 × r1.
    const Vector4 c0 = r1.Cross(r2);
    const Vector4 c1 = r2.Cross(r0);
    const Vector4 c2 = r0.Cross(r1);
    const float determinant = r0.x * c0.x + r0.y * c0.y + r0.z * c0.z + kDeterminantBias;

    // The inverse is the transposed cofactor matrix over the determinant.
    const Vector4 i0 = {c0.x / determinant, c1.x / determinant, c2.x / determinant, 0.0f};
    const Vector4 i1 = {c0.y / determinant, c1.y / determinant, c2.y / determinant, 0.0f};
    const Vector4 i2 = {c0.z / determinant, c1.z / determinant, c2.z / determinant, 0.0f};

    m_rows[0] = i0;
    m_rows[1] = i1;
    m_rows[2] = i2;
    m_rows[3] = {-(position.x * i0.x + position.y * i1.x + position.z * i2.x),
                 -(position.x * i0.y + position.y * i1.y + position.z * i2.y),
                 -(position.x * i0.z + position.y * i1.z + position.z * i2.z), 1.0f};
    return *this;
}

Matrix44& Matrix44::MakeLookAt(const Vector4& position, const Vector4& target, const Vector4& up)
{
    // The arguments may be rows of this matrix: take copies before writing.
    const Vector4 eye = position;
    const Vector4 upHint = up;
    Vector4 back = eye.Subtract(target);
    back.SetNormalised4();
    Vector4 right = upHint.Cross(back);
    right.SetNormalised4();
    Vector4 trueUp = back.Cross(right);
    trueUp.SetNormalised4();
    m_rows[0] = right;
    m_rows[1] = trueUp;
    m_rows[2] = back;
    m_rows[3] = eye;
    return *this;
}

Matrix44& Matrix44::OrthonormaliseAxes(int i, int j)
{
    if (!IsAxisPair(i, j))
        return *this;
    const int k = 3 - i - j;
    m_rows[i].SetNormalised3();
    m_rows[k] = m_rows[(k + 1) % 3].Cross(m_rows[(k + 2) % 3]);
    m_rows[k].SetNormalised3();
    m_rows[j] = m_rows[(j + 1) % 3].Cross(m_rows[(j + 2) % 3]);
    return *this;
}

Matrix44 Matrix44::Blend(const Matrix44& a, const Matrix44& b, float t, int i, int j)
{
    bool same = true;
    for (int row = 0; row < 4 && same; ++row)
        same = a.m_rows[row].NearlyEqual(b.m_rows[row]);
    if (same || !IsAxisPair(i, j))
        return a;
    Matrix44 result = a;
    result.m_rows[i] = a.m_rows[i].Lerp(b.m_rows[i], t);
    result.m_rows[j] = a.m_rows[j].Lerp(b.m_rows[j], t);
    result.m_rows[3] = a.m_rows[3].Lerp(b.m_rows[3], t);
    result.OrthonormaliseAxes(i, j);
    return result;
}
