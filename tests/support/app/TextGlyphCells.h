#pragma once

// Where the text renderer places a text's glyphs, as the picture runs that read text off the screen
// find them: each glyph's cell, a rectangle normalised on the 2-D view.
#include "core/text/TextRendererQuads.h"

#include <cstdint>
#include <vector>

/// A rectangle normalised on the 2-D view.
struct ScreenRect
{
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;
};

/// Collects where the glyphs of a text are placed.
class GlyphCellRecorder final : public TextQuadTarget
{
public:
    void DrawTextQuads(const TextQuadBatch& batch) override
    {
        for (uint32_t i = 0; i < batch.m_count; ++i)
        {
            const TextQuad& quad = batch.m_quads != nullptr ? batch.m_quads[i] : batch.m_vertices[i];
            m_cells.push_back(ScreenRect{quad.m_x, quad.m_y, quad.m_width, quad.m_height});
        }
    }
    std::vector<ScreenRect> m_cells;
};
