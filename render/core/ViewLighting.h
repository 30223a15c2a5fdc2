#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

/// A directional light as a view's owner gives it: the direction the light travels and its colour.
struct ViewLight
{
    Vector4 m_direction{0.0f, -1.0f, 0.0f, 0.0f};
    Vector4 m_colour{0.0f, 0.0f, 0.0f, 1.0f};
};

/// The dominant axis of a shadow: which component of the negated shadow direction is strictly
/// largest in magnitude, as a bit (4 = x, 2 = y, 1 = z, 0 = none), and the same bit again when that
/// component is negative.
struct ShadowAxis
{
    static constexpr uint32_t kX = 4;
    static constexpr uint32_t kY = 2;
    static constexpr uint32_t kZ = 1;

    uint32_t m_axis = 0;
    uint32_t m_negative = 0;

    static ShadowAxis FromShadowDirection(const Vector4& shadowDirection);
};

namespace ShadowExtrusion
{
/// Model types with their own extrusion rules.
inline constexpr uint32_t kModelTypeShort = 5;
inline constexpr uint32_t kModelTypeFlat = 6;
/// Longest extrusion of a type-5 model, world units.
inline constexpr float kShortLimit = 10.0f;
/// Longest extrusion of every other model, world units.
inline constexpr float kLimit = 35.0f;
/// Smallest vertical share of the shadow direction the lengths are divided by: a light along the
/// horizon gives the longest extrusion instead of a division by zero.
inline constexpr float kMinDirectionY = 1.0e-4f;
} // namespace ShadowExtrusion

/// How far a model's shadow volume reaches, world units, from the model's bounding-box size
/// (maximum minus minimum), its type, the y of its (moved) position and the y of the shadow
/// direction. Never more than 10 for type 5 and 35 for the others.
float ShadowExtrusionLength(const Vector4& boxSize, uint32_t modelType, float positionY, float shadowDirectionY);
