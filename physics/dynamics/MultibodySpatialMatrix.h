#pragma once

#include "physics/dynamics/MultibodySpatialTransform.h"
#include "physics/dynamics/MultibodySpatialVector.h"

/// A 6×6 matrix of the articulated-body algorithm; rows and columns 0-2 meet the first halves of
/// spatial vectors, 3-5 the second halves. An inertia maps a motion vector to a force vector.
struct SpatialMatrix
{
    static constexpr int kSize = 6;

    float m_elements[kSize][kSize];

    static SpatialMatrix Zero();

    /// The inertia of a rigid link about its centre of mass in its principal axes: the blocks
    /// (0, m E, diag(I), 0), mapping a motion (ω, v) to the force (m v, I ω).
    static SpatialMatrix RigidInertia(float mass, const Vector4& principalInertia);

    /// a ⊗ b: element (i, j) = a_i b'_j with b' the halves of b exchanged, so that (a ⊗ b) v = a (b · v).
    static SpatialMatrix OuterProduct(const SpatialVector& a, const SpatialVector& b);

    /// The 6×6 form of a spatial transform: [[A, 0], [t× A, A]] with A v = the frame's rotation of v.
    static SpatialMatrix FromTransform(const SpatialTransform& transform);

    static SpatialMatrix Multiply(const SpatialMatrix& a, const SpatialMatrix& b);

    SpatialVector Apply(const SpatialVector& v) const;
    SpatialMatrix Add(const SpatialMatrix& other) const;
    SpatialMatrix Subtract(const SpatialMatrix& other) const;
    SpatialMatrix Scale(float s) const;

    /// This inertia of a link seen from its parent: (link-to-parent force transform) · this ·
    /// (parent-to-link motion transform).
    SpatialMatrix TransportedToParent(const SpatialTransform& linkToParent, const SpatialTransform& parentToLink) const;
};

/// Solves A x = b by Gaussian elimination with partial pivoting. 0 with `result` written; 1 (result
/// untouched) when a pivot is smaller than kSpatialSolveMinimumPivot. `matrix` is not changed.
int SolveSpatialSystem(SpatialVector& result, const SpatialMatrix& matrix, const SpatialVector& rightHandSide);

/// Largest pivot magnitude below which the 6×6 system counts as singular.
inline constexpr float kSpatialSolveMinimumPivot = 0.00001f;
