#pragma once

#include "render/queue/DrawSubmission.h"

#include <cstdint>

/// The two full-screen quads every render-command pass draws with, as one triangle list of twelve
/// screen vertices (vertex format 5) at clip-space depth 0, all white. Quad A (vertices 0-5) has
/// texture coordinates in back-buffer pixels, for passes that read the back buffer or its depth;
/// quad B (vertices 6-11) has coordinates 0-1, for passes that read textures.
namespace ScreenQuads
{
inline constexpr uint32_t kVerticesPerQuad = 6;
inline constexpr uint32_t kTrianglesPerQuad = 2;
inline constexpr uint32_t kVertexCount = 2 * kVerticesPerQuad;
inline constexpr uint32_t kPixelQuadFirst = 0;                  ///< quad A
inline constexpr uint32_t kUnitQuadFirst = kVerticesPerQuad;    ///< quad B
inline constexpr uint32_t kWhite = 0xFFFFFFFFu;

/// Writes the twelve vertices; quad A's coordinates span the back buffer's width and height.
void BuildVertices(float backBufferWidth, float backBufferHeight, ScreenVertex (&vertices)[kVertexCount]);
/// Writes quad A's six vertices only.
void BuildPixelQuad(float backBufferWidth, float backBufferHeight, ScreenVertex (&vertices)[kVerticesPerQuad]);
} // namespace ScreenQuads
