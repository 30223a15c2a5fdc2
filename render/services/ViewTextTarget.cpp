/*
 * Converts text quads to sprite corners, hands each batch to the view as a single draw, and
 * projects world points so that text can be placed at them.
 */
#include "render/services/ViewTextTarget.h"

#include "render/core/RenderView.h"

#include <algorithm>

void ViewTextTarget::MakeCorners(const TextQuad& quad, SpriteCorner* corners)
{
    // A quad of (1, 1, 1, 0.5) becomes (255, 255, 255, 127.5); nothing clamps components outside 0
    // to 1.
    const Vector4 colour{quad.m_red * kCornerColourScale, quad.m_green * kCornerColourScale,
                         quad.m_blue * kCornerColourScale, quad.m_alpha * kCornerColourScale};
    const float left = quad.m_x;
    const float right = quad.m_x + quad.m_width;
    const float top = quad.m_y;
    const float bottom = quad.m_y + quad.m_height;
    corners[0] = SpriteCorner{left, top, colour, quad.m_u0, quad.m_v0};
    corners[1] = SpriteCorner{right, top, colour, quad.m_u1, quad.m_v0};
    corners[2] = SpriteCorner{left, bottom, colour, quad.m_u0, quad.m_v1};
    corners[3] = SpriteCorner{right, bottom, colour, quad.m_u1, quad.m_v1};
}

void ViewTextTarget::DrawTextQuads(const TextQuadBatch& batch)
{
    // Quads beyond kMaxQuads are dropped, since m_corners has no room for them.
    const uint32_t count = std::min(batch.m_count, TextQuadBatch::kMaxQuads);
    if (count == 0 || batch.m_quads == nullptr)
        return;
    // With four corners to a quad, quad 2 fills entries 8 to 11.
    for (uint32_t q = 0; q < count; ++q)
        MakeCorners(batch.m_quads[q], &m_corners[q * kCornersPerQuad]);
    SpriteDrawRequest request;
    request.m_materialKey = batch.m_textureId;
    request.m_frame = batch.m_layer;
    request.m_corners = m_corners;
    request.m_spriteCount = count;
    m_view.DrawDynamicPrimitive(request);
}

// On false both outputs are left unwritten, so check the result before reading them.
bool ViewTextTarget::ProjectToScreen(float x, float y, float z, float& screenX, float& screenY) const
{
    const Vector4 projected = m_view.Project({x, y, z, 1.0f});
    // In or behind the camera's plane the division mirrors the point or has no answer.
    if (!(projected.w > 0.0f))
        return false;
    screenX = projected.x;
    screenY = projected.y;
    return true;
}
