#pragma once

#include "core/maths/FastTrig.h"
#include "core/maths/Vector4.h"

struct Matrix33;
struct Matrix44;

/// A rotation as a unit quaternion (x, y, z, w) with the scalar part last; the identity is
/// (0, 0, 0, 1). It is a Vector4, so the four-component vector operations apply to it.
struct Quaternion : Vector4
{
    /// Squared length below which SetNormalised answers the identity.
    static constexpr float kNormaliseMinimumSquared = 0.00001f;

    Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : Vector4(x_, y_, z_, w_) {}
    constexpr explicit Quaternion(const Vector4& v) : Vector4(v) {}

    static constexpr Quaternion Identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    /// The rotation by angle (radians) about an axis; only the axis's x, y, z count and they
    /// are normalised here (no zero guard).
    static Quaternion FromAxisAngle(const Vector4& axis, float angle)
    {
        Vector4 unitAxis = axis;
        unitAxis.SetNormalised3();
        const float half = angle * 0.5f;
        const float s = FastSin(half);
        return {unitAxis.x * s, unitAxis.y * s, unitAxis.z * s, FastCos(half)};
    }
    Quaternion& SetFromAxisAngle(const Vector4& axis, float angle) { return *this = FromAxisAngle(axis, angle); }

    /// q/|q|; a quaternion too short to carry a direction becomes the identity.
    Quaternion& SetNormalised()
    {
        const float lengthSquared = LengthSquared4();
        if (lengthSquared < kNormaliseMinimumSquared)
            return *this = Identity();
        return *this = Quaternion(Scale(1.0f / std::sqrt(lengthSquared)));
    }

    /// The Hamilton product this·other, in a form with eight multiplications.
    Quaternion Multiply(const Quaternion& other) const
    {
        const float x1 = x, y1 = y, z1 = z, w1 = w;
        const float x2 = other.x, y2 = other.y, z2 = other.z, w2 = other.w;
        const float a = (w1 - y1) * (w2 + z2);
        const float b = (w2 - z2) * (w1 + y1);
        const float c = (x2 + y2) * (z1 + x1);
        const float d = ((x2 - y2) * (z1 - x1) + a + b + c) * 0.5f;
        return {(w2 + x2) * (w1 + x1) + d - (a + b + c),
                (w1 - x1) * (z2 + y2) + d - a,
                (z1 + y1) * (w2 - x2) + d - b,
                (z1 - y1) * (y2 - z2) + d - c};
    }
    Quaternion& MultiplyInPlace(const Quaternion& other) { return *this = Multiply(other); }

    /// Spherical interpolation from this (t = 0) to other (t = 1) along the shorter arc;
    /// nearly equal rotations interpolate linearly and renormalise.
    Quaternion Slerp(const Quaternion& other, float t) const;

    /// The rotation of the three axis rows (inverse of Matrix33::SetFromQuaternion).
    static Quaternion FromMatrix(const Matrix44& m);
    static Quaternion FromMatrix33(const Matrix33& m);
};

static_assert(sizeof(Quaternion) == 16, "Quaternion is four packed floats");

inline Vector4 Vector4::RotateByQuaternion(const Quaternion& q) const
{
    const Quaternion pure(x, y, z, 0.0f);
    const Quaternion conjugate(-q.x, -q.y, -q.z, q.w);
    const Quaternion rotated = q.Multiply(pure).Multiply(conjugate);
    return {rotated.x, rotated.y, rotated.z, 0.0f};
}
