#pragma once

#include "core/maths/ScalarFunctions.h"

#include <cmath>

struct Quaternion;

/// Four floats. Directions carry w = 0 and points w = 1. Operations named "3" work on x, y, z
/// and write w = 0; operations named "4", or with no number, work on all four. Forms without
/// "InPlace" or "Set" answer a new value and leave this vector alone. A default-constructed
/// vector is uninitialised, like the matrices built from it.
struct Vector4
{
    float x;
    float y;
    float z;
    float w;

    Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    /// Squared length below which IsNearlyZero3 holds.
    static constexpr float kNearlyZeroSquared = 1e-10f;

    void Set4(float x_, float y_, float z_, float w_)
    {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
    }
    void Set3(float x_, float y_, float z_) { Set4(x_, y_, z_, 0.0f); }
    /// Takes x, y, z of another vector and clears w.
    void SetXyz(const Vector4& other) { Set4(other.x, other.y, other.z, 0.0f); }
    void Copy(const Vector4& other) { *this = other; }

    Vector4 Add(const Vector4& other) const { return {x + other.x, y + other.y, z + other.z, w + other.w}; }
    Vector4& AddInPlace(const Vector4& other) { return *this = Add(other); }
    Vector4 Add3(const Vector4& other) const { return {x + other.x, y + other.y, z + other.z, 0.0f}; }
    Vector4& Add3InPlace(const Vector4& other) { return *this = Add3(other); }

    Vector4 Subtract(const Vector4& other) const { return {x - other.x, y - other.y, z - other.z, w - other.w}; }
    Vector4& SubtractInPlace(const Vector4& other) { return *this = Subtract(other); }

    Vector4 Scale(float s) const { return {x * s, y * s, z * s, w * s}; }
    Vector4& ScaleInPlace(float s) { return *this = Scale(s); }
    Vector4 Scale3(float s) const { return {x * s, y * s, z * s, 0.0f}; }
    Vector4& Scale3InPlace(float s) { return *this = Scale3(s); }

    /// Division multiplies by the reciprocal, so s = 0 gives infinities.
    Vector4 Divide(float s) const { return Scale(1.0f / s); }
    Vector4& DivideInPlace(float s) { return *this = Divide(s); }
    Vector4 Divide3(float s) const { return Scale3(1.0f / s); }
    Vector4& DivideXyzInPlace(float s) { return *this = Divide3(s); }

    Vector4 Negate() const { return {-x, -y, -z, -w}; }
    Vector4 Negate3() const { return {-x, -y, -z, 0.0f}; }

    float Dot4(const Vector4& other) const { return x * other.x + y * other.y + z * other.z + w * other.w; }
    float Dot3(const Vector4& other) const { return x * other.x + y * other.y + z * other.z; }
    float LengthSquared4() const { return Dot4(*this); }
    float Length4() const { return std::sqrt(Dot4(*this)); }
    float Length3() const { return std::sqrt(Dot3(*this)); }

    /// this × other on x, y, z; w = 0.
    Vector4 Cross(const Vector4& other) const
    {
        return {y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x, 0.0f};
    }

    /// Normalises x, y, z and clears w. A zero vector becomes NaN: callers guarantee a length.
    Vector4& SetNormalised3() { return *this = Divide3(Length3()); }
    /// Normalises all four components. A zero vector becomes NaN: callers guarantee a length.
    Vector4& SetNormalised4() { return *this = Divide(Length4()); }
    /// This becomes the four-component normalisation of another vector (no zero guard).
    Vector4& AssignNormalised(const Vector4& other) { return *this = other.Divide(other.Length4()); }

    /// this·(1 - t) + other·t on all four components.
    Vector4 Lerp(const Vector4& other, float t) const
    {
        const float u = 1.0f - t;
        return {x * u + other.x * t, y * u + other.y * t, z * u + other.z * t, w * u + other.w * t};
    }

    /// True when the four-component length is below r.
    bool IsShorterThan(float r) const { return Dot4(*this) < r * r; }
    bool IsZero() const { return Dot4(*this) == 0.0f; }
    bool IsNearlyZero3() const { return Dot3(*this) < kNearlyZeroSquared; }
    /// Every component FloatNearlyEqual to the other's.
    bool NearlyEqual(const Vector4& other) const
    {
        return FloatNearlyEqual(x, other.x) && FloatNearlyEqual(y, other.y) && FloatNearlyEqual(z, other.z)
            && FloatNearlyEqual(w, other.w);
    }

    /// q·v·q* with this vector's x, y, z as a pure quaternion; w of the result is 0.
    /// Defined with the quaternion (core/maths/Quaternion.h).
    inline Vector4 RotateByQuaternion(const Quaternion& q) const;

    /// Component by index 0-3 (x, y, z, w), for code that picks axes by number.
    float& operator[](int index) { return index == 0 ? x : index == 1 ? y : index == 2 ? z : w; }
    float operator[](int index) const { return index == 0 ? x : index == 1 ? y : index == 2 ? z : w; }
};

static_assert(sizeof(Vector4) == 16, "Vector4 is four packed floats");
