#pragma once

#include "platform/graphics/GraphicsDrawTypes.h"
#include "platform/graphics/GraphicsRenderStates.h"
#include "platform/graphics/GraphicsSamplerStates.h"

#include <cstdint>

// The device's state values translated to OpenGL enumerations (returned as uint32_t so that
// this header needs no OpenGL header). Values the device does not know map to the harmless
// choice noted at each function.

/// Depth, stencil and alpha comparisons; unknown values compare as always.
uint32_t GlCompareFunction(uint32_t compareFunc);
/// Blend factors; unknown values give one.
uint32_t GlBlendFactor(uint32_t blend);
/// Blend equations; unknown values add.
uint32_t GlBlendEquation(uint32_t blendOp);
/// Stencil operations: Incr and Decr wrap, IncrSat and DecrSat clamp; unknown values keep.
uint32_t GlStencilOperation(uint32_t stencilOp);
/// Texture addressing; unknown values wrap.
uint32_t GlTextureWrap(uint32_t address);
/// Magnification filter: linear for Linear and Anisotropic, else nearest.
uint32_t GlMagFilter(uint32_t magFilter);
/// Minification filter from the minification and mip filters (mip None samples level 0 only).
uint32_t GlMinFilter(uint32_t minFilter, uint32_t mipFilter);

/// The OpenGL primitive mode of a primitive type; 0 (points) for types the device never draws.
uint32_t GlPrimitiveMode(EPrimitiveType type);

/// How a vertex element is handed to glVertexAttribPointer.
struct GlVertexFormat
{
    int32_t m_size = 0;          ///< components, or GL_BGRA for the B, G, R, A colour bytes
    uint32_t m_type = 0;         ///< GL component type
    bool m_normalised = false;
};
/// The attribute format of a declaration type; size 0 for types that cannot be drawn.
GlVertexFormat GlVertexFormatOf(EDeclType type);
