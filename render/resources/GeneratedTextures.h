#pragma once

#include <cstdint>

class GpuTexture;

// Textures whose texels the renderer computes itself.
namespace GeneratedTextures
{
/// Texels on a side of the radial falloff mask.
inline constexpr uint32_t kFalloffSize = 128;
/// The strength the renderer's mask is made with.
inline constexpr float kFalloffStrength = 1.0f;

/// The alpha of the radial falloff mask at (row, column): transparent within a quarter of the
/// size from the centre, rising linearly to opaque at half the size. `strength` scales the
/// vertical distance.
uint8_t RadialFalloffAlpha(uint32_t row, uint32_t column, float strength);

/// Writes the mask into level 0 of a kFalloffSize-square A8R8G8B8 texture: alpha from
/// RadialFalloffAlpha, colour 0. False when the texture has no lockable level 0 of that size.
[[nodiscard]] bool WriteRadialFalloff(GpuTexture& texture, float strength);
}
