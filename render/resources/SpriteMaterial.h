#pragma once

#include <cstdint>

class RendererState;
struct RenderMaterial;
struct RenderMaterialList;

/// What a sprite names its material by: a material list of its own, or else a render handle
/// (a texture key or a container's list).
struct SpriteMaterialSource
{
    const RenderMaterialList* m_ownList = nullptr;
    uint32_t m_handle = 0;
};

/// The material a sprite draws with at a frame: the sprite's own list when it has one, else the
/// list of its handle (a bare texture key below the reserved range with its low word cleared); null
/// when there is neither. Animated lists play at their own rate, so they answer entry 0; other
/// lists answer the frame's entry (modulo the count). The material is the handle's material at
/// that index, or the white default material when the handle answers none.
const RenderMaterial* GetSpriteMaterial(RendererState& state, const SpriteMaterialSource& sprite, uint32_t frame);
