/*
 * Translates the device's render, sampler, primitive and vertex element values into OpenGL
 * enumerations. Each function is a pure mapping that makes no OpenGL call and keeps no state, so
 * it can run without a current context. The inputs are mostly raw integers, as GlSamplerCache
 * passes them straight from the state shadow, so each mapping also has a result for values outside
 * its enumeration.
 */
#include "platform/gl/GlStateTables.h"

#include <epoxy/gl.h>

// Both APIs put the incoming depth or the stencil reference on the left of the comparison, so the
// names map one to one without swapping operands: Less passes when incoming < stored.
uint32_t GlCompareFunction(uint32_t compareFunc)
{
    switch (compareFunc)
    {
    case ECompareFunc_Never:
        return GL_NEVER;
    case ECompareFunc_Less:
        return GL_LESS;
    case ECompareFunc_Equal:
        return GL_EQUAL;
    case ECompareFunc_LessEqual:
        return GL_LEQUAL;
    case ECompareFunc_Greater:
        return GL_GREATER;
    case ECompareFunc_NotEqual:
        return GL_NOTEQUAL;
    case ECompareFunc_GreaterEqual:
        return GL_GEQUAL;
    case ECompareFunc_Always:
    default:
        return GL_ALWAYS;
    }
}

uint32_t GlBlendFactor(uint32_t blend)
{
    switch (blend)
    {
    case EBlend_Zero:
        return GL_ZERO;
    case EBlend_SrcColour:
        return GL_SRC_COLOR;
    case EBlend_InvSrcColour:
        return GL_ONE_MINUS_SRC_COLOR;
    case EBlend_SrcAlpha:
        return GL_SRC_ALPHA;
    case EBlend_InvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case EBlend_DestAlpha:
        return GL_DST_ALPHA;
    case EBlend_InvDestAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    case EBlend_DestColour:
        return GL_DST_COLOR;
    case EBlend_InvDestColour:
        return GL_ONE_MINUS_DST_COLOR;
    // For colour this factor is min(source alpha, 1 - destination alpha), and for alpha it is 1:
    // source alpha 0.75 over destination alpha 0.5 gives 0.5.
    case EBlend_SrcAlphaSat:
        return GL_SRC_ALPHA_SATURATE;
    case EBlend_One:
    default:
        return GL_ONE;
    }
}

uint32_t GlBlendEquation(uint32_t blendOp)
{
    switch (blendOp)
    {
    // Subtract is source minus destination and RevSubtract the opposite: with weighted terms 0.75
    // and 0.25 they give 0.5 and -0.5, the latter stored as 0 in an unsigned normalised target.
    case EBlendOp_Subtract:
        return GL_FUNC_SUBTRACT;
    case EBlendOp_RevSubtract:
        return GL_FUNC_REVERSE_SUBTRACT;
    // Min and Max compare the unweighted colours; OpenGL ignores the blend factors for both.
    case EBlendOp_Min:
        return GL_MIN;
    case EBlendOp_Max:
        return GL_MAX;
    case EBlendOp_Add:
    default:
        return GL_FUNC_ADD;
    }
}

uint32_t GlStencilOperation(uint32_t stencilOp)
{
    switch (stencilOp)
    {
    case EStencilOp_Zero:
        return GL_ZERO;
    case EStencilOp_Replace:
        return GL_REPLACE;
    // The naming is crossed between the APIs: plain GL_INCR and GL_DECR clamp, and the wrapping
    // forms carry the suffix. At 255 in an 8-bit stencil, IncrSat stays at 255 while Incr goes to
    // 0.
    case EStencilOp_IncrSat:
        return GL_INCR;
    case EStencilOp_DecrSat:
        return GL_DECR;
    case EStencilOp_Invert:
        return GL_INVERT;
    case EStencilOp_Incr:
        return GL_INCR_WRAP;
    case EStencilOp_Decr:
        return GL_DECR_WRAP;
    case EStencilOp_Keep:
    default:
        return GL_KEEP;
    }
}

uint32_t GlTextureWrap(uint32_t address)
{
    switch (address)
    {
    case ETextureAddress_Mirror:
        return GL_MIRRORED_REPEAT;
    case ETextureAddress_Clamp:
        return GL_CLAMP_TO_EDGE;
    case ETextureAddress_Border:
        return GL_CLAMP_TO_BORDER;
    // The two agree from -1 to 1, where -0.25 reads 0.25, but differ beyond: 2.25 reads 0.25 here,
    // while mirror-once would stay at the edge.
    case ETextureAddress_MirrorOnce:
        // Mirror-once is not core in 3.3; mirroring the whole plane is its closest match.
        return GL_MIRRORED_REPEAT;
    case ETextureAddress_Wrap:
    default:
        return GL_REPEAT;
    }
}

uint32_t GlMagFilter(uint32_t magFilter)
{
    // Anisotropic yields just the linear filter; the degree of anisotropy is not expressed by this
    // value.
    return magFilter == ETextureFilter_Linear || magFilter == ETextureFilter_Anisotropic ? GL_LINEAR : GL_NEAREST;
}

// OpenGL packs both choices into one enumeration: the first part of the name filters within a
// level, the MIPMAP part selects or blends levels. Linear with mip Point therefore gives
// GL_LINEAR_MIPMAP_NEAREST.
uint32_t GlMinFilter(uint32_t minFilter, uint32_t mipFilter)
{
    const bool linear = minFilter == ETextureFilter_Linear || minFilter == ETextureFilter_Anisotropic;
    switch (mipFilter)
    {
    case ETextureFilter_Point:
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case ETextureFilter_Linear:
    case ETextureFilter_Anisotropic:
        return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    // A filter without a MIPMAP part also lets a texture that has no full mip chain be sampled.
    case ETextureFilter_None:
    default:
        return linear ? GL_LINEAR : GL_NEAREST;
    }
}

uint32_t GlPrimitiveMode(EPrimitiveType type)
{
    switch (type)
    {
    case EPrimitiveType_LineList:
        return GL_LINES;
    case EPrimitiveType_LineStrip:
        return GL_LINE_STRIP;
    case EPrimitiveType_TriangleList:
        return GL_TRIANGLES;
    case EPrimitiveType_TriangleStrip:
        return GL_TRIANGLE_STRIP;
    case EPrimitiveType_TriangleFan:
        return GL_TRIANGLE_FAN;
    case EPrimitiveType_PointList:
    default:
        return GL_POINTS;
    }
}

// The last field decides how integers reach the shader: a byte of 255 arrives as 255.0 from UByte4
// but as 1.0 from UByte4N. It has no effect on the float types.
GlVertexFormat GlVertexFormatOf(EDeclType type)
{
    switch (type)
    {
    case EDeclType_Float1:
        return {1, GL_FLOAT, false};
    case EDeclType_Float2:
        return {2, GL_FLOAT, false};
    case EDeclType_Float3:
        return {3, GL_FLOAT, false};
    case EDeclType_Float4:
        return {4, GL_FLOAT, false};
    // OpenGL accepts GL_BGRA as a size only for normalised attributes, so the true here is
    // required.
    case EDeclType_Colour:
        // GL_BGRA as the size reads the bytes B, G, R, A into (r, g, b, a), as the colour
        // type means.
        return {GL_BGRA, GL_UNSIGNED_BYTE, true};
    case EDeclType_UByte4:
        return {4, GL_UNSIGNED_BYTE, false};
    case EDeclType_UByte4N:
        return {4, GL_UNSIGNED_BYTE, true};
    case EDeclType_Short2:
        return {2, GL_SHORT, false};
    case EDeclType_Short4:
        return {4, GL_SHORT, false};
    case EDeclType_Short2N:
        return {2, GL_SHORT, true};
    case EDeclType_Short4N:
        return {4, GL_SHORT, true};
    case EDeclType_UShort2N:
        return {2, GL_UNSIGNED_SHORT, true};
    case EDeclType_UShort4N:
        return {4, GL_UNSIGNED_SHORT, true};
    case EDeclType_Float16x2:
        return {2, GL_HALF_FLOAT, false};
    case EDeclType_Float16x4:
        return {4, GL_HALF_FLOAT, false};
    // Callers must check for size 0 before using the result, since glVertexAttribPointer rejects
    // it.
    default:
        return {};
    }
}
