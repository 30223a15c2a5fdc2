#pragma once

#include "render/queue/RenderSortKey.h"

#include <cstdint>

struct GeometryRecord;
struct MaterialParameterSet;
struct RenderPacket;

/// Draws whose material names the sprite bin go to kRenderBinSpritesSorted unless they are sprites
/// or, for material entries, placed at kSpriteBinKeepDepth.
inline constexpr uint32_t kRenderBinSprites = 42;
/// The depth-sorted bin the sprite bin's other draws go to.
inline constexpr uint32_t kRenderBinSpritesSorted = 39;
/// The depth that keeps a material entry in the sprite bin.
inline constexpr float kSpriteBinKeepDepth = -999.9f;
/// Material entries of this bin carry no effect, buffer or draw-once order.
inline constexpr uint32_t kRenderBinUnordered = 23;

/// The sort key of a queued draw: from the material's pass record for entries that carry parameter
/// sets, otherwise from the sprite material of the packet's Substance block.
RenderSortKey KeyForPacket(const RenderPacket& packet, const GeometryRecord* geometry,
                           const MaterialParameterSet* material);
