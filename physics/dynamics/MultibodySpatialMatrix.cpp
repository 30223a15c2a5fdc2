/*
 * Does the dense 6×6 arithmetic of the articulated-body algorithm: it builds matrices from a mass
 * and inertia, from two vectors or from a transform, combines them, and solves a linear system.
 * Elements are addressed by flat indexes 0-5, which the local helpers map onto the two halves of a
 * spatial vector. The matrix operations return new values and nothing is kept between calls.
 * Carrying an inertia to the parent wraps it in two products, and the solver eliminates on copies
 * of its inputs.
 */
#include "physics/dynamics/MultibodySpatialMatrix.h"

namespace
{
constexpr int kHalf = 3;

// Index 4, for example, is m_second[1]. The index must lie in 0-5, which is not checked here; w
// cannot be reached this way.
float Component(const SpatialVector& v, int index)
{
    return index < kHalf ? v.m_first[index] : v.m_second[index - kHalf];
}

void SetComponent(SpatialVector& v, int index, float value)
{
    if (index < kHalf)
        v.m_first[index] = value;
    else
        v.m_second[index - kHalf] = value;
}
} // namespace

SpatialMatrix SpatialMatrix::Zero()
{
    SpatialMatrix m;
    for (int row = 0; row < kSize; ++row)
        for (int column = 0; column < kSize; ++column)
            m.m_elements[row][column] = 0.0f;
    return m;
}

SpatialMatrix SpatialMatrix::RigidInertia(float mass, const Vector4& principalInertia)
{
    // Starts from zero because the loop writes only six of the 36 elements.
    SpatialMatrix m = Zero();
    for (int i = 0; i < kHalf; ++i)
    {
        // With mass 2 and linear velocity (0, 3, 0), row 1 meets component 4 and gives 6 as the y
        // force.
        m.m_elements[i][kHalf + i] = mass;                // force from the linear velocity
        m.m_elements[kHalf + i][i] = principalInertia[i]; // moment from the angular velocity
    }
    return m;
}

SpatialMatrix SpatialMatrix::OuterProduct(const SpatialVector& a, const SpatialVector& b)
{
    SpatialMatrix m;
    for (int row = 0; row < kSize; ++row)
    {
        const float left = Component(a, row);
        for (int column = 0; column < kSize; ++column)
        {
            // b with its halves exchanged.
            const int swapped = column < kHalf ? column + kHalf : column - kHalf;
            // Column 1 takes component 4 of b, so applying the matrix to v sums the same
            // cross-half products as SpatialVector::Dot.
            m.m_elements[row][column] = left * Component(b, swapped);
        }
    }
    return m;
}

SpatialMatrix SpatialMatrix::FromTransform(const SpatialTransform& transform)
{
    // A v with row-vector frames: (A v)_j = sum_i row_i[j] v_i.
    float rotation[kHalf][kHalf];
    // The frame's rows become columns, since the frame multiplies row vectors and this matrix
    // multiplies column vectors.
    for (int j = 0; j < kHalf; ++j)
        for (int i = 0; i < kHalf; ++i)
            rotation[j][i] = transform.m_frame.m_rows[i][j];
    const Vector4& t = transform.GetTranslation();
    // The cross product with t as a matrix: t = (1, 0, 0) turns (0, 1, 0) into (0, 0, 1).
    const float cross[kHalf][kHalf] = {{0.0f, -t.z, t.y}, {t.z, 0.0f, -t.x}, {-t.y, t.x, 0.0f}};

    SpatialMatrix m = Zero();
    for (int row = 0; row < kHalf; ++row)
    {
        for (int column = 0; column < kHalf; ++column)
        {
            m.m_elements[row][column] = rotation[row][column];
            m.m_elements[kHalf + row][kHalf + column] = rotation[row][column];
            float sum = 0.0f;
            for (int k = 0; k < kHalf; ++k)
                sum += cross[row][k] * rotation[k][column];
            // Rotation first, then the cross product, matching SpatialTransform::Apply. The upper
            // right block keeps its zeros.
            m.m_elements[kHalf + row][column] = sum;
        }
    }
    return m;
}

SpatialMatrix SpatialMatrix::Multiply(const SpatialMatrix& a, const SpatialMatrix& b)
{
    SpatialMatrix m;
    for (int row = 0; row < kSize; ++row)
    {
        for (int column = 0; column < kSize; ++column)
        {
            float sum = 0.0f;
            for (int k = 0; k < kSize; ++k)
                sum += a.m_elements[row][k] * b.m_elements[k][column];
            m.m_elements[row][column] = sum;
        }
    }
    return m;
}

SpatialVector SpatialMatrix::Apply(const SpatialVector& v) const
{
    // SetComponent leaves w alone, so both w keep the 0 they get here.
    SpatialVector result = SpatialVector::Zero();
    for (int row = 0; row < kSize; ++row)
    {
        float sum = 0.0f;
        for (int k = 0; k < kSize; ++k)
            sum += m_elements[row][k] * Component(v, k);
        SetComponent(result, row, sum);
    }
    return result;
}

SpatialMatrix SpatialMatrix::Add(const SpatialMatrix& other) const
{
    SpatialMatrix m;
    for (int row = 0; row < kSize; ++row)
        for (int column = 0; column < kSize; ++column)
            m.m_elements[row][column] = m_elements[row][column] + other.m_elements[row][column];
    return m;
}

SpatialMatrix SpatialMatrix::Subtract(const SpatialMatrix& other) const
{
    SpatialMatrix m;
    for (int row = 0; row < kSize; ++row)
        for (int column = 0; column < kSize; ++column)
            m.m_elements[row][column] = m_elements[row][column] - other.m_elements[row][column];
    return m;
}

SpatialMatrix SpatialMatrix::Scale(float s) const
{
    SpatialMatrix m;
    for (int row = 0; row < kSize; ++row)
        for (int column = 0; column < kSize; ++column)
            m.m_elements[row][column] = m_elements[row][column] * s;
    return m;
}

SpatialMatrix SpatialMatrix::TransportedToParent(const SpatialTransform& linkToParent,
                                                 const SpatialTransform& parentToLink) const
{
    // Read from the right: parent motion into link axes, motion to force through this inertia,
    // force back to the parent. The two transforms must be inverse poses of each other.
    return Multiply(Multiply(FromTransform(linkToParent), *this), FromTransform(parentToLink));
}

int SolveSpatialSystem(SpatialVector& result, const SpatialMatrix& matrix, const SpatialVector& rightHandSide)
{
    constexpr int n = SpatialMatrix::kSize;
    float a[n][n];
    float b[n];
    for (int row = 0; row < n; ++row)
    {
        for (int column = 0; column < n; ++column)
            a[row][column] = matrix.m_elements[row][column];
        b[row] = Component(rightHandSide, row);
    }

    for (int i = 0; i < n; ++i)
    {
        // The largest magnitude in the column decides the pivot; the first one on ties.
        int pivotRow = i;
        // Row exchanges matter even for a plain RigidInertia matrix: its diagonal is zero, and
        // column 0 has its only entry, the first principal inertia, in row 3.
        float largest = Abs(a[i][i]);
        for (int j = i + 1; j < n; ++j)
        {
            if (Abs(a[j][i]) > largest)
            {
                largest = Abs(a[j][i]);
                pivotRow = j;
            }
        }
        // The limit is absolute, not relative to the matrix's scale. The result is still untouched
        // because it is written only after the last pivot.
        if (largest < kSpatialSolveMinimumPivot)
            return 1;

        // Read before the exchange, which overwrites this element in its first pass.
        const float pivot = a[pivotRow][i];
        if (pivotRow != i)
        {
            // Columns left of i are skipped, as no later step reads them. Dividing while moving
            // makes the new diagonal element 1.
            for (int k = i; k < n; ++k)
            {
                const float moved = a[i][k];
                a[i][k] = a[pivotRow][k] / pivot;
                a[pivotRow][k] = moved;
            }
            const float movedRight = b[i];
            b[i] = b[pivotRow] / pivot;
            b[pivotRow] = movedRight;
        }
        else
        {
            b[i] /= pivot;
            for (int k = i + 1; k < n; ++k)
                a[i][k] /= pivot;
            a[i][i] = 1.0f;
        }

        // Column i below the pivot is not cleared, because back substitution reads only elements
        // right of the diagonal.
        for (int k = i + 1; k < n; ++k)
        {
            const float factor = a[k][i];
            b[k] -= factor * b[i];
            for (int l = i + 1; l < n; ++l)
                a[k][l] -= a[i][l] * factor;
        }
    }

    float x[n];
    // Last unknown first: x[5] is b[5] itself, and each earlier one subtracts those already known.
    // No division is needed with a unit diagonal.
    for (int k = n - 1; k >= 0; --k)
    {
        float value = b[k];
        for (int l = k + 1; l < n; ++l)
            value -= x[l] * a[k][l];
        x[k] = value;
    }
    for (int row = 0; row < n; ++row)
        SetComponent(result, row, x[row]);
    result.m_first.w = 0.0f;
    result.m_second.w = 0.0f;
    return 0;
}
