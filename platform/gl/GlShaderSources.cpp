#include "platform/gl/GlShaderSources.h"

namespace
{
// Every program of the device starts with this: the version, the fixed state and the attribute
// locations of the vertex declarations.
constexpr std::string_view kCommonPrologue = R"(#version 330 core
layout(std140) uniform D3dFixedState
{
    vec4 u_QfxClipPlane0;
    vec4 u_QfxPixelOffset;
    ivec4 u_QfxAlphaTest;
};
#define QFX_POSITION0 0
#define QFX_BLENDWEIGHT 1
#define QFX_BLENDINDICES 2
#define QFX_NORMAL0 3
#define QFX_COLOR0 4
#define QFX_COLOR1 5
#define QFX_TANGENT 6
#define QFX_BINORMAL 7
#define QFX_TEXCOORD0 8
#define QFX_TEXCOORD1 9
#define QFX_TEXCOORD2 10
#define QFX_TEXCOORD3 11
#define QFX_POSITION1 12
#define QFX_POSITION2 13
#define QFX_NORMAL1 14
)";

// Direct3D's clip space has depth 0 to w and pixel centres half a pixel up and left of
// OpenGL's. With clip control the window origin and depth range already match; without it the
// shader flips y and remaps depth itself (and the device swaps the winding it culls).
constexpr std::string_view kVertexPrologue = R"(#define QFX_VERTEX_SHADER 1
vec4 QfxFinishVertex(vec4 d3dClip)
{
    gl_ClipDistance[0] = dot(u_QfxClipPlane0, d3dClip);
    vec4 p = d3dClip;
    p.xy += u_QfxPixelOffset.xy * d3dClip.w;
    if (u_QfxPixelOffset.z != 0.0)
    {
        p.y = -p.y;
        p.z = 2.0 * p.z - p.w;
    }
    return p;
}
)";

// The alpha test compares the colour's alpha in eight bits with the reference by Direct3D's
// compare function (1 never ... 8 always).
constexpr std::string_view kFragmentPrologue = R"(#define QFX_FRAGMENT_SHADER 1
layout(location = 0) out vec4 QfxFragColour;
bool QfxAlphaPass(float alpha)
{
    if (u_QfxAlphaTest.x == 0)
        return true;
    int a = int(floor(clamp(alpha, 0.0, 1.0) * 255.0 + 0.5));
    int reference = u_QfxAlphaTest.z;
    switch (u_QfxAlphaTest.y)
    {
    case 1: return false;
    case 2: return a < reference;
    case 3: return a == reference;
    case 4: return a <= reference;
    case 5: return a > reference;
    case 6: return a != reference;
    case 7: return a >= reference;
    default: return true;
    }
}
)";

// Ends the fragment shaders of draws whose alpha test may reject a fragment.
constexpr std::string_view kAlphaTestedFinish = R"(void QfxFinishFragment(vec4 colour)
{
    if (!QfxAlphaPass(colour.a))
        discard;
    QfxFragColour = colour;
}
)";

// Ends them for draws whose alpha test keeps every fragment. A shader that never discards lets
// the rasteriser test depth before it shades.
constexpr std::string_view kPlainFinish = R"(void QfxFinishFragment(vec4 colour)
{
    QfxFragColour = colour;
}
)";

constexpr std::string_view kTestVertexBody = R"(
layout(location = QFX_POSITION0) in vec4 a_Position;
layout(location = QFX_COLOR0) in vec4 a_Colour;
layout(location = QFX_TEXCOORD0) in vec4 a_TexCoord;
out vec4 v_Colour;
out vec4 v_TexCoord;
void main()
{
    v_Colour = a_Colour;
    v_TexCoord = a_TexCoord;
    gl_Position = QfxFinishVertex(a_Position);
}
)";

constexpr std::string_view kTestColourFragmentBody = R"(
in vec4 v_Colour;
in vec4 v_TexCoord;
void main()
{
    QfxFinishFragment(v_Colour);
}
)";

constexpr std::string_view kTestTexture2DFragmentBody = R"(
uniform sampler2D u_Texture;
in vec4 v_Colour;
in vec4 v_TexCoord;
void main()
{
    QfxFinishFragment(texture(u_Texture, v_TexCoord.xy) * v_Colour);
}
)";

constexpr std::string_view kTestTextureCubeFragmentBody = R"(
uniform samplerCube u_Texture;
in vec4 v_Colour;
in vec4 v_TexCoord;
void main()
{
    QfxFinishFragment(texture(u_Texture, v_TexCoord.xyz) * v_Colour);
}
)";

// One triangle larger than the viewport covers it; no vertex buffer is needed.
constexpr std::string_view kPresentVertex = R"(#version 330 core
void main()
{
    vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

// The back buffer's first row is the top of the picture, the window's first row its bottom.
// u_Area is the picture's place in the window: x, y of its bottom-left corner, width, height.
// The ramp is a 256 x 1 texture of 16-bit channels, one column per 8-bit input value.
constexpr std::string_view kPresentFragment = R"(#version 330 core
uniform sampler2D u_BackBuffer;
uniform sampler2D u_GammaRamp;
uniform vec4 u_Area;
layout(location = 0) out vec4 o_Colour;
void main()
{
    vec2 inArea = (gl_FragCoord.xy - u_Area.xy) / u_Area.zw;
    vec2 uv = vec2(inArea.x, 1.0 - inArea.y);
    vec3 colour = texture(u_BackBuffer, uv).rgb;
    ivec3 index = ivec3(floor(clamp(colour, 0.0, 1.0) * 255.0 + 0.5));
    o_Colour = vec4(texelFetch(u_GammaRamp, ivec2(index.r, 0), 0).r,
                    texelFetch(u_GammaRamp, ivec2(index.g, 0), 0).g,
                    texelFetch(u_GammaRamp, ivec2(index.b, 0), 0).b, 1.0);
}
)";
} // namespace

std::string BuildGlShaderSource(EGlShaderStage stage, std::string_view body, EGlFragmentEnd end)
{
    const bool vertex = stage == EGlShaderStage_Vertex;
    const std::string_view stagePrologue = vertex ? kVertexPrologue : kFragmentPrologue;
    const std::string_view finish = vertex                        ? std::string_view()
                                    : end == EGlFragmentEnd_Plain ? kPlainFinish
                                                                  : kAlphaTestedFinish;
    std::string source;
    source.reserve(kCommonPrologue.size() + stagePrologue.size() + finish.size() + body.size());
    source.append(kCommonPrologue);
    source.append(stagePrologue);
    source.append(finish);
    source.append(body);
    return source;
}

std::string_view GlTestProgramBody(EGlTestProgram program, EGlShaderStage stage)
{
    if (stage == EGlShaderStage_Vertex)
    {
        return kTestVertexBody;
    }
    switch (program)
    {
    case EGlTestProgram_Texture2D:
        return kTestTexture2DFragmentBody;
    case EGlTestProgram_TextureCube:
        return kTestTextureCubeFragmentBody;
    case EGlTestProgram_Colour:
    default:
        return kTestColourFragmentBody;
    }
}

std::string_view GlPresentShaderSource(EGlShaderStage stage)
{
    return stage == EGlShaderStage_Vertex ? kPresentVertex : kPresentFragment;
}
