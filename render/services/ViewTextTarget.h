#pragma once

#include "core/text/TextRenderer.h"
#include "render/services/DrawRequest.h"

#include <cstdint>

class RenderView;

/// Puts the text renderer's quad batches on a render view: each batch becomes one dynamic-primitive
/// draw of screen sprites through the views' shared dynamic vertex container, its texture id (a font
/// page's render handle) as the material key and its layer as the material frame. Also places world
/// points on the view's screen for text drawn at a point. Use it while the view is being drawn
/// (inside its draw hook). Main thread only.
class ViewTextTarget final : public TextViewTarget
{
public:
    static constexpr uint32_t kCornersPerQuad = SpriteDrawRequest::kCornersPerSprite;
    /// Sprite corners take colour components from 0 to this; text quads give them from 0 to 1.
    static constexpr float kCornerColourScale = 255.0f;

    explicit ViewTextTarget(RenderView& view) : m_view(view) {}

    void DrawTextQuads(const TextQuadBatch& batch) override;
    bool ProjectToScreen(float x, float y, float z, float& screenX, float& screenY) const override;

    /// Writes the kCornersPerQuad corners of a quad in the order the quad-list container draws them: top left, top
    /// right, bottom left, bottom right.
    static void MakeCorners(const TextQuad& quad, SpriteCorner* corners);

private:
    RenderView& m_view;
    /// The batch's corners; the submission copies them into the frame before the draw call returns.
    SpriteCorner m_corners[TextQuadBatch::kMaxQuads * kCornersPerQuad];
};
