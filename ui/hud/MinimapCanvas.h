#pragma once

#include "render/services/DrawRequest.h"

#include <cstdint>

class RenderView;

/// What the map's markers draw through: the view's model operation and its screen sprites. The game
/// draws into a RenderView (MinimapViewCanvas); tests listen in.
class MinimapCanvas
{
public:
    virtual ~MinimapCanvas() = default;

    /// A map model (tile or icon) under its handle with the request's matrix, tint and flags.
    virtual void DrawModel(const DrawRequest& request) = 0;
    /// One textured screen quad: four corners (top left, top right, bottom left, bottom right).
    virtual void DrawSprite(uint32_t textureHandle, const SpriteCorner (&corners)[4]) = 0;
};

/// The canvas of a render view being drawn.
class MinimapViewCanvas final : public MinimapCanvas
{
public:
    explicit MinimapViewCanvas(RenderView& view) : m_view(view) {}

    void DrawModel(const DrawRequest& request) override;
    void DrawSprite(uint32_t textureHandle, const SpriteCorner (&corners)[4]) override;

private:
    RenderView& m_view;
};
