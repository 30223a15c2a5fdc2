#pragma once

#include <cstdint>

/// One glyph as drawn: colour, position and size on the screen (normalised 0-1) and its texture
/// rectangle on the page (normalised 0-1). Twelve floats.
struct TextQuad
{
    float m_red = 0.0f;
    float m_green = 0.0f;
    float m_blue = 0.0f;
    float m_alpha = 0.0f;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;
    float m_u0 = 0.0f;
    float m_v0 = 0.0f;
    float m_u1 = 0.0f;
    float m_v1 = 0.0f;
};
static_assert(sizeof(TextQuad) == 12 * sizeof(float));

/// Up to kMaxQuads glyph quads of one texture page and layer, handed to a view in one call. The
/// first four fields are the request a view takes; the quads follow.
struct TextQuadBatch
{
    static constexpr uint32_t kMaxQuads = 128;

    uint32_t m_count = 0;
    uint32_t m_textureId = 0;        ///< the bank's load argument x 65536 + page
    const TextQuad* m_quads = nullptr;
    uint32_t m_layer = 0;
    TextQuad m_vertices[kMaxQuads];
};

/// Where a font bank submits its quad batches: the render view's dynamic-primitive path stands
/// behind it. The batch is valid only during the call.
class TextQuadTarget
{
public:
    virtual ~TextQuadTarget() = default;

    virtual void DrawTextQuads(const TextQuadBatch& batch) = 0;
};

/// Draws one untextured quad (a panel behind a line of text) in the given colour.
inline void DrawFlatTextQuad(TextQuadTarget& target, float x, float y, float width, float height, const float* rgba)
{
    TextQuadBatch batch;
    TextQuad& quad = batch.m_vertices[0];
    quad.m_red = rgba[0];
    quad.m_green = rgba[1];
    quad.m_blue = rgba[2];
    quad.m_alpha = rgba[3];
    quad.m_x = x;
    quad.m_y = y;
    quad.m_width = width;
    quad.m_height = height;
    batch.m_count = 1;
    batch.m_quads = batch.m_vertices;
    target.DrawTextQuads(batch);
}
