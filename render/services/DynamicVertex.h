#pragma once

#include "core/maths/Vector3.h"
#include "core/maths/Vector4.h"

/// The vertex the game writes into dynamic vertex buffers (48 bytes): the buffer container converts
/// it into its own format as it takes an upload.
struct DynamicVertex
{
    Vector3 m_position;
    Vector3 m_normal;
    float m_u;
    float m_v;
    Vector4 m_colour;   ///< r, g, b, a in 0-1
};
static_assert(sizeof(DynamicVertex) == 48, "a dynamic vertex is 48 bytes");

/// A dynamic vertex from a position and normal (their w ignored), texture coordinates and colour.
inline DynamicVertex MakeDynamicVertex(const Vector4& position, const Vector4& normal, float u, float v,
                                       const Vector4& colour)
{
    return DynamicVertex{{position.x, position.y, position.z}, {normal.x, normal.y, normal.z}, u, v, colour};
}
