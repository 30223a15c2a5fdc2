#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// The stage a shader text is written for.
enum EGlShaderStage
{
    EGlShaderStage_Vertex,
    EGlShaderStage_Fragment,
};

/// The device's fixed debug/test program: POSITION0 taken as a Direct3D clip-space position,
/// COLOR0 and TEXCOORD0 passed through. It exists so that the backend can be drawn with and
/// checked before any effect is loaded; the game draws with effects.
enum EGlTestProgram
{
    EGlTestProgram_Colour,        ///< the vertex colour
    EGlTestProgram_Texture2D,     ///< the 2-D texture of stage 0 at TEXCOORD0.xy, times the colour
    EGlTestProgram_TextureCube,   ///< the cube texture of stage 0 at TEXCOORD0.xyz, times the colour
    EGlTestProgram_Count,
};

/// Binding point of the D3dFixedState uniform block every program of the device shares.
inline constexpr uint32_t kGlFixedStateBinding = 0;
/// Name of the D3dFixedState uniform block in the shader texts.
inline constexpr const char* kGlFixedStateBlockName = "D3dFixedState";

/// The D3dFixedState uniform block as the shaders see it (std140 layout): what Direct3D 9 did
/// in fixed hardware that OpenGL 3.3 core leaves to shaders.
struct GlFixedState
{
    float m_clipPlane0[4] = {0.0f, 0.0f, 0.0f, 0.0f};   ///< user clip plane 0, Direct3D clip space
    /// x = 1/W, y = -1/H of the viewport (Direct3D's pixel centres); z = 1 when the shader flips
    /// y and maps depth from [0, 1] to [-1, 1] itself (no clip control); w unused.
    float m_pixelOffset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    /// x = alpha test on, y = Direct3D compare function, z = reference 0-255, w unused.
    int32_t m_alphaTest[4] = {0, 8, 0, 0};
};
static_assert(sizeof(GlFixedState) == 48, "D3dFixedState is three vec4s in std140");

/// How a fragment shader's `QfxFinishFragment` ends.
enum EGlFragmentEnd
{
    EGlFragmentEnd_AlphaTested, ///< the alpha test of the fixed state, discarding what fails it
    EGlFragmentEnd_Plain,       ///< no alpha test and no discard: for draws whose test keeps all
    EGlFragmentEnd_Count,
};

/// A full shader text: the prologue of the stage followed by the body. The prologue declares
/// `#version 330 core`, the D3dFixedState block, the attribute locations as QFX_POSITION0 ...
/// and, for vertex shaders, `vec4 QfxFinishVertex(vec4 d3dClip)` (clip distance 0, pixel
/// centres, the flip and depth remap when needed); for fragment shaders
/// `bool QfxAlphaPass(float alpha)` and `void QfxFinishFragment(vec4 colour)` (the alpha test
/// unless `end` leaves it out, then the output). Vertex shaders ignore `end`.
std::string BuildGlShaderSource(EGlShaderStage stage, std::string_view body,
                                EGlFragmentEnd end = EGlFragmentEnd_AlphaTested);

/// The bodies of the debug/test program.
std::string_view GlTestProgramBody(EGlTestProgram program, EGlShaderStage stage);

/// The present pass: a full-window triangle that samples the back buffer (upside down, as the
/// window's rows run bottom first) and maps every channel through the 256-entry gamma ramp.
/// Complete texts; they use neither the prologue nor the fixed state.
std::string_view GlPresentShaderSource(EGlShaderStage stage);
