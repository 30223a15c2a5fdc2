#pragma once

#include "render/services/DrawRequest.h"

#include <cstdint>

class RenderView;

/// What the map draws through: the view's model operation, its screen sprites and its screen
/// polygons. The game draws into a RenderView (MinimapViewCanvas); tools and tests may listen in.
class MinimapCanvas
{
public:
    virtual ~MinimapCanvas() = default;

    /// A map model (tile or icon) under its handle with the request's matrix, tint and flags.
    virtual void DrawModel(const DrawRequest& request) = 0;
    /// One textured screen quad: four corners (top left, top right, bottom left, bottom right).
    virtual void DrawSprite(uint32_t textureHandle, const SpriteCorner (&corners)[4]) = 0;
    /// A textured screen triangle strip.
    virtual void DrawPolygon(uint32_t textureHandle, const PolygonPoint* points, uint32_t count) = 0;
};

/// The canvas of a render view being drawn.
class MinimapViewCanvas final : public MinimapCanvas
{
public:
    explicit MinimapViewCanvas(RenderView& view) : m_view(view) {}

    void DrawModel(const DrawRequest& request) override;
    void DrawSprite(uint32_t textureHandle, const SpriteCorner (&corners)[4]) override;
    void DrawPolygon(uint32_t textureHandle, const PolygonPoint* points, uint32_t count) override;

private:
    RenderView& m_view;
};
