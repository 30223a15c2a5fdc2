#pragma once

#include "render/queue/RenderSortKey.h"

#include <cstdint>

struct GeometryRecord;
struct MaterialParameterSet;
struct RenderPacket;

/// Draws whose material names bin 42 go to the depth-sorted bin 39 unless they are sprites or,
/// for material entries, placed at kBin42KeepDepth.
inline constexpr uint32_t kRenderBinSprites42 = 42;
inline constexpr uint32_t kRenderBinDepthSorted39 = 39;
/// The depth that keeps a material entry in bin 42.
inline constexpr float kBin42KeepDepth = -999.9f;
/// Material entries of this bin carry no effect, buffer or draw-once order.
inline constexpr uint32_t kRenderBinUnordered = 23;

/// The sort key of a queued draw: from the material's pass record for entries that carry parameter
/// sets, otherwise from the sprite material of the packet's Substance block.
RenderSortKey KeyForPacket(const RenderPacket& packet, const GeometryRecord* geometry,
                           const MaterialParameterSet* material);
