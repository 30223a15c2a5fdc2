/*
 * Draws nothing: each model request and each sprite is copied to the end of its own list, so a
 * test can check them afterwards. The order between models and sprites is not kept.
 */
#pragma once

#include "ui/hud/MinimapCanvas.h"

#include <vector>

/// Keeps what the map asked to draw.
class RecordingMinimapCanvas final : public MinimapCanvas
{
public:
    struct Sprite
    {
        uint32_t m_texture = 0;
        SpriteCorner m_corners[4];
    };

    void DrawModel(const DrawRequest& request) override { m_models.push_back(request); }
    void DrawSprite(uint32_t textureHandle, const SpriteCorner (&corners)[4]) override
    {
        Sprite sprite;
        sprite.m_texture = textureHandle;
        for (int i = 0; i < 4; ++i)
            sprite.m_corners[i] = corners[i];
        m_sprites.push_back(sprite);
    }
    std::vector<DrawRequest> m_models;
    std::vector<Sprite> m_sprites;
};
