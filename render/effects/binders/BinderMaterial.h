#pragma once

#include <cstdint>

class DeviceTexture;
struct RenderMaterial;

// What the binders read of a material record, by the record's byte layout.
namespace BinderMaterial
{
/// The device texture of the material's first texture; null without a material or texture.
DeviceTexture* FirstTexture(const RenderMaterial* material);
/// The record's first byte (its first mask byte).
uint8_t FirstByte(const RenderMaterial& material);
/// The render flag word the state cache takes for a sprite material: the flags byte (6) with the
/// byte at 26 above it.
uint32_t SpriteFlagWord(const RenderMaterial& material);
} // namespace BinderMaterial
