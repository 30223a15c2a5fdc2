/*
 * Builds the vertices of the full-screen quads. Both builders go through WriteQuad, which takes
 * positions from one corner table and scales its texture coordinates, so the quads cover the same
 * area and differ only in texture range.
 */
#include "render/queue/ScreenQuads.h"

namespace
{
/// Clip-space corners of the two triangles, with each corner's place on a 0-1 texture (v down).
struct Corner
{
    float m_x;
    float m_y;
    float m_u;
    float m_v;
};

constexpr Corner kCorners[ScreenQuads::kVerticesPerQuad] = {
    {-1.0f, -1.0f, 0.0f, 1.0f}, {-1.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f},
    {1.0f, -1.0f, 1.0f, 1.0f},  {1.0f, 1.0f, 1.0f, 0.0f},  {-1.0f, -1.0f, 0.0f, 1.0f},
};

void WriteQuad(float uScale, float vScale, ScreenVertex* vertices)
{
    for (uint32_t i = 0; i < ScreenQuads::kVerticesPerQuad; ++i)
    {
        const Corner& corner = kCorners[i];
        // With a 1280 by 720 back buffer the corner (1, -1) gets texture coordinates (1280, 720);
        // with both scales at 1 it gets (1, 1).
        vertices[i] = ScreenVertex{{corner.m_x, corner.m_y, 0.0f}, ScreenQuads::kWhite, corner.m_u * uScale,
                                   corner.m_v * vScale};
    }
}
} // namespace

void ScreenQuads::BuildVertices(float backBufferWidth, float backBufferHeight, ScreenVertex (&vertices)[kVertexCount])
{
    WriteQuad(backBufferWidth, backBufferHeight, &vertices[kPixelQuadFirst]);
    WriteQuad(1.0f, 1.0f, &vertices[kUnitQuadFirst]);
}

void ScreenQuads::BuildPixelQuad(float backBufferWidth, float backBufferHeight,
                                 ScreenVertex (&vertices)[kVerticesPerQuad])
{
    WriteQuad(backBufferWidth, backBufferHeight, vertices);
}
