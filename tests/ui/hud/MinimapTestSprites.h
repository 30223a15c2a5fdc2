#pragma once

#include "ui/hud/MinimapSprite.h"

/// Sprites as the demo's "Now" overlay file places the minimap: a frame in the lower left corner,
/// the ring over it and a small compass.
namespace MinimapTestSprites
{
inline MinimapSprite Frame()
{
    MinimapSprite sprite;
    sprite.m_present = true;
    sprite.m_x = 0.03f;
    sprite.m_y = 0.65f;
    sprite.m_width = 0.2f;
    sprite.m_height = 0.3f;
    sprite.m_pixelWidth = 256.0f;
    sprite.m_pixelHeight = 216.0f;
    sprite.m_texture = MinimapSprite::kTextureTable + 4;
    return sprite;
}

inline MinimapSprite Ring()
{
    MinimapSprite sprite = Frame();
    sprite.m_texture = MinimapSprite::kTextureTable + 5;
    return sprite;
}

inline MinimapSprite Compass()
{
    MinimapSprite sprite;
    sprite.m_present = true;
    sprite.m_pixelWidth = 24.0f;
    sprite.m_pixelHeight = 24.0f;
    sprite.m_texture = MinimapSprite::kTextureTable + 6;
    return sprite;
}
} // namespace MinimapTestSprites
