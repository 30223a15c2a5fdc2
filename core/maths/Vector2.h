#pragma once

#include <cmath>

/// Two floats: a position or direction in the ground plane, holding the world's x and z.
struct Vector2
{
    float x;
    float y;   ///< the world's z

    Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    void Set(float x_, float y_)
    {
        x = x_;
        y = y_;
    }
    Vector2 Subtract(const Vector2& other) const { return {x - other.x, y - other.y}; }
    Vector2 Scale(float s) const { return {x * s, y * s}; }
    /// Exact comparison of both components.
    bool Equals(const Vector2& other) const { return x == other.x && y == other.y; }
    /// This becomes another vector over its length (no zero guard, as with Vector4).
    Vector2& AssignNormalised(const Vector2& other)
    {
        const float inverse = 1.0f / std::sqrt(other.x * other.x + other.y * other.y);
        x = other.x * inverse;
        y = other.y * inverse;
        return *this;
    }
};

static_assert(sizeof(Vector2) == 8, "Vector2 is two packed floats");
