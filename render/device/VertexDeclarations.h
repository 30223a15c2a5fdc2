#pragma once

#include "platform/graphics/GraphicsDrawTypes.h"

#include <cstdint>
#include <span>

class RenderStateCache;

/// The vertex formats of the renderer, by format id (which is also the declaration slot of the
/// render state cache). All are on stream 0.
///  4: static models (60 bytes)      5: screen quads and sprites (24 bytes)
///  6: skinned models (64 bytes)     7: morphing models (60 bytes)
///  8: particles (80 bytes)
inline constexpr uint32_t kFirstVertexFormatId = 4;
inline constexpr uint32_t kLastVertexFormatId = 8;

/// The elements of a vertex format (without an end marker); empty for ids that are not formats.
std::span<const VertexElement> GetVertexFormatElements(uint32_t formatId);
/// Bytes of one vertex of a format; 0 for ids that are not formats.
uint32_t GetVertexFormatStride(uint32_t formatId);

/// Makes the declaration of every format in the cache's slot of the same number; answers how many
/// could be made.
uint32_t RegisterVertexDeclarations(RenderStateCache& cache);
