/*
 * Checks the six-component algebra that the articulation solver rests on. Motions are held as (ω,
 * v) and forces as (f, n), so an inertia turns the one layout into the other and the dot product
 * pairs opposite halves. The tests go from products to frame changes and then to
 * SolveSpatialSystem, which returns 0 when it succeeds and 1 when it finds no usable pivot. Most
 * compare two routes to the same result rather than stored numbers.
 */
#include "physics/dynamics/MultibodySpatialMatrix.h"
#include "physics/dynamics/MultibodySpatialTransform.h"
#include "physics/dynamics/MultibodySpatialVector.h"

#include "core/maths/Matrix44.h"
#include "core/maths/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The first three numbers fill the first half and the last three the second, so the same helper
// makes motions and forces; only the use tells which it is.
SpatialVector Make(float a, float b, float c, float d, float e, float f)
{
    return {Vector4(a, b, c, 0.0f), Vector4(d, e, f, 0.0f)};
}

/// A rigid frame: turned about (1, 2, 3) by 0.7 rad and moved to (0.5, -1, 2).
SpatialTransform SampleFrame()
{
    return {Matrix44::FromQuaternionAndPosition(Quaternion::FromAxisAngle(Vector4(1.0f, 2.0f, 3.0f, 0.0f), 0.7f),
                                                Vector4(0.5f, -1.0f, 2.0f, 0.0f))};
}

SpatialTransform Inverse(const SpatialTransform& transform)
{
    Matrix44 inverse;
    inverse.AssignAffineInverse(transform.m_frame);
    return {inverse};
}

/// A symmetric, well-conditioned inertia-like matrix.
SpatialMatrix SampleInertia()
{
    // Since (ω, v) maps to (m v, I ω), the mass sits in the upper right block and the moments in
    // the lower left, with zeros on the main diagonal.
    SpatialMatrix m = SpatialMatrix::RigidInertia(2.0f, Vector4(0.3f, 0.5f, 0.7f, 0.0f));
    // One extra term in the mass block and one in the inertia block keep the samples from being
    // purely diagonal within the blocks, where swapped indices could go unnoticed.
    m.m_elements[0][4] += 0.2f;
    m.m_elements[3][1] += 0.1f;
    return m;
}

void ExpectNear(const SpatialVector& actual, const SpatialVector& expected, float tolerance)
{
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(actual.m_first[i], expected.m_first[i], tolerance) << "first half, component " << i;
        EXPECT_NEAR(actual.m_second[i], expected.m_second[i], tolerance) << "second half, component " << i;
    }
}
} // namespace

// The second half, (2, -1, 0.5), is scaled by the mass 3 into the first half of the result, and ω
// = (1, 1, 1) picks out the three moments. The values are exact in floating point, hence the zero
// tolerance.
TEST(MultibodySpatial, RigidInertiaMapsAMotionToItsMomentum)
{
    const SpatialMatrix inertia = SpatialMatrix::RigidInertia(3.0f, Vector4(1.0f, 2.0f, 4.0f, 0.0f));
    // (ω, v) -> (m v, I ω).
    ExpectNear(inertia.Apply(Make(1.0f, 1.0f, 1.0f, 2.0f, -1.0f, 0.5f)), Make(6.0f, -3.0f, 1.5f, 1.0f, 2.0f, 4.0f), 0.0f);
}

TEST(MultibodySpatial, DotProductPairsAMotionWithAForceAsPower)
{
    const SpatialVector motion = Make(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f);  // (ω, v)
    const SpatialVector force = Make(-1.0f, 0.5f, 2.0f, 3.0f, -2.0f, 1.0f); // (f, n)
    // v · f + n · ω
    EXPECT_FLOAT_EQ(motion.Dot(force), (-4.0f + 2.5f + 12.0f) + (3.0f - 4.0f + 3.0f));
    EXPECT_FLOAT_EQ(force.Dot(motion), motion.Dot(force));
}

TEST(MultibodySpatial, OuterProductAppliesAsTheDotProduct)
{
    const SpatialVector a = Make(1.0f, -2.0f, 0.5f, 3.0f, 1.0f, -1.0f);
    const SpatialVector b = Make(0.3f, 0.2f, -0.7f, 1.5f, -0.5f, 2.0f);
    const SpatialVector v = Make(2.0f, 1.0f, -1.0f, 0.5f, 0.25f, 4.0f);
    // Here b · v is -2.6 + 0.5 = -2.1, with the halves crossed, so the result is a scaled by -2.1.
    // The matrix must store b with its halves swapped for a plain matrix product to give this.
    ExpectNear(SpatialMatrix::OuterProduct(a, b).Apply(v), a.Scale(b.Dot(v)), 1e-5f);
}

TEST(MultibodySpatial, TransformMovesVectorsAsItsMatrixForm)
{
    const SpatialTransform frame = SampleFrame();
    const SpatialVector v = Make(0.2f, -1.0f, 0.7f, 3.0f, 0.5f, -2.0f);
    ExpectNear(SpatialMatrix::FromTransform(frame).Apply(v), frame.Apply(v), 1e-5f);
    // The inverse frame brings the vector back.
    ExpectNear(Inverse(frame).Apply(frame.Apply(v)), v, 1e-5f);
}

TEST(MultibodySpatial, ForcesAndMotionsKeepTheirPowerAcrossAFrame)
{
    // A force moved from the link into the parent meets the parent's motion with the same power as the
    // link's force meets that motion moved into the link.
    const SpatialTransform linkToParent = SampleFrame();
    const SpatialTransform parentToLink = Inverse(linkToParent);
    const SpatialVector force = Make(1.0f, 2.0f, -1.0f, 0.5f, 0.0f, 3.0f);
    const SpatialVector parentMotion = Make(0.3f, -0.4f, 1.2f, 2.0f, -1.0f, 0.5f);
    EXPECT_NEAR(linkToParent.Apply(force).Dot(parentMotion), force.Dot(parentToLink.Apply(parentMotion)), 1e-4f);

    // So an inertia seen from the parent gives the same kinetic power.
    const SpatialMatrix inertia = SampleInertia();
    // Both directions are needed: the parent's motion is first brought into the link, the inertia
    // is applied there, and the resulting force is carried back to the parent.
    const SpatialMatrix seen = inertia.TransportedToParent(linkToParent, parentToLink);
    const SpatialVector linkMotion = parentToLink.Apply(parentMotion);
    EXPECT_NEAR(parentMotion.Dot(seen.Apply(parentMotion)), linkMotion.Dot(inertia.Apply(linkMotion)), 1e-3f);
}

TEST(MultibodySpatial, SolveFindsTheSolutionWithAndWithoutRowExchanges)
{
    SpatialMatrix withExchanges = SampleInertia(); // zero diagonal: every column needs a pivot search
    SpatialMatrix diagonal = SpatialMatrix::Zero();
    for (int i = 0; i < SpatialMatrix::kSize; ++i)
        diagonal.m_elements[i][i] = static_cast<float>(i + 2);
    // An entry off the diagonal means that elimination and back substitution have to carry a term
    // between rows even when no rows are exchanged.
    diagonal.m_elements[1][4] = 0.5f;
    const SpatialVector expected = Make(1.0f, -2.0f, 0.5f, 3.0f, -1.0f, 2.0f);
    for (const SpatialMatrix& matrix : {withExchanges, diagonal})
    {
        const SpatialMatrix before = matrix;
        SpatialVector solution = SpatialVector::Zero();
        // The right-hand side is made from a known solution, so the answer can be compared
        // directly and no inverse has to be trusted.
        ASSERT_EQ(SolveSpatialSystem(solution, matrix, matrix.Apply(expected)), 0);
        ExpectNear(solution, expected, 1e-4f);
        // Compared bit for bit with the copy: the solver has to eliminate on its own working copy,
        // because callers go on using the matrix.
        for (int row = 0; row < SpatialMatrix::kSize; ++row)
            for (int column = 0; column < SpatialMatrix::kSize; ++column)
                EXPECT_EQ(matrix.m_elements[row][column], before.m_elements[row][column]);
    }
}

TEST(MultibodySpatial, SolveRefusesASingularSystemAndLeavesTheResult)
{
    struct Case
    {
        const char* name;
        SpatialMatrix matrix;
    };
    SpatialMatrix rankFive = SampleInertia();
    // Row 5 becomes a copy of row 2, so elimination gets through five columns and runs out of
    // pivots only at the end.
    for (int column = 0; column < SpatialMatrix::kSize; ++column)
        rankFive.m_elements[5][column] = rankFive.m_elements[2][column];
    SpatialMatrix tinyPivot = SpatialMatrix::Zero();
    for (int i = 0; i < SpatialMatrix::kSize; ++i)
        tinyPivot.m_elements[i][i] = 1.0f;
    // This matrix could be inverted on paper. It is refused only because 0.000009 is below the
    // smallest accepted pivot, 1e-5.
    tinyPivot.m_elements[3][3] = 0.000009f;
    const Case cases[] = {{"all zero", SpatialMatrix::Zero()}, {"two equal rows", rankFive}, {"pivot below 1e-5", tinyPivot}};
    for (const Case& c : cases)
    {
        // The sevens are a marker. A refused solve has to leave them alone, so that a caller can
        // keep its former value when 1 is returned.
        SpatialVector result = Make(7.0f, 7.0f, 7.0f, 7.0f, 7.0f, 7.0f);
        EXPECT_EQ(SolveSpatialSystem(result, c.matrix, Make(1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f)), 1) << c.name;
        ExpectNear(result, Make(7.0f, 7.0f, 7.0f, 7.0f, 7.0f, 7.0f), 0.0f);
    }
}
