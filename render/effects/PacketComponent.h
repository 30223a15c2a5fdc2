#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstddef>
#include <cstdint>

struct RenderMaterial;
struct ParameterSetList;

/// The parameter blocks a render packet can carry, one bit each. The order is fixed: the bits
/// key the block-size table and the packet's block pointers, and the names double as boolean
/// effect parameters ("Component_Lighting" and so on).
enum EPacketComponent : uint32_t
{
    EPacketComponent_Lighting = 0,
    EPacketComponent_Fog = 1,
    EPacketComponent_Envmap = 2,
    EPacketComponent_Transform = 3,
    EPacketComponent_Camera = 4,
    EPacketComponent_UVScaleTransform = 5,
    EPacketComponent_Shadow = 6,
    EPacketComponent_Substance = 7,
    EPacketComponent_AM2 = 8,
    EPacketComponent_VertexLighting = 9,
    EPacketComponent_Bones = 10,
    EPacketComponent_LinearMorph = 11,
    EPacketComponent_Particle = 12,
    EPacketComponent_PostProcess = 13,
    EPacketComponent_TextureProjection = 14,
    EPacketComponent_FadingSpecular = 15,
    EPacketComponent_ParameterBlock = 16,
    EPacketComponent_Count = 17,
};

/// The mask bit of one component.
constexpr uint32_t PacketComponentBit(EPacketComponent component)
{
    return 1u << component;
}

/// Every component bit.
inline constexpr uint32_t kAllPacketComponents = (1u << EPacketComponent_Count) - 1u;

// ---- Block layouts. Each block is a multiple of 16 bytes, so blocks laid one after another
// behind a 16-byte aligned header keep their vectors and matrices 16-byte aligned.

/// Lighting: the view's ambient, directional and specular terms.
struct LightingBlock
{
    Vector4 m_ambientColour;
    Vector4 m_ambientDirection;
    Vector4 m_directionalDirection;
    Vector4 m_directionalColour;
    Vector4 m_specularColourAndPower;
    Vector4 m_directionalFadeParams;
    Vector4 m_directionalFadeColour;
    float m_ambientDirectionIntensity;
    uint32_t m_unused[3];
};

/// Fog: the fog binder asks the packet's view instead of reading this block.
struct FogBlock
{
    float m_fogStart;
    float m_fogNear;
    float m_fogEnd;
    float m_fogClamp;
    Vector4 m_colour;
};

/// Envmap: the environment map transform and the environment materials.
struct EnvmapBlock
{
    Matrix44 m_worldToEnvMap;
    const RenderMaterial* m_material;          ///< non-null means an environment map is present
    const RenderMaterial* m_bindingMaterial;   ///< the material whose first texture is bound
};

/// Transform: the object's placement.
struct TransformBlock
{
    Matrix44 m_objectToWorld;
    Vector4 m_positionOffset;
    float m_offsetScale;   ///< the offset is added to the translation row times this, when not 0
    float m_depth;         ///< written for instance transforms
    uint32_t m_zero[2];
};

/// Camera: the view's matrices; nothing binds from it.
struct CameraBlock
{
    Matrix44 m_worldToCamera;
    Matrix44 m_cameraToScreen;
    Matrix44 m_worldToScreen;
    Matrix44 m_cameraToWorld;
};

/// UVScaleTransform: (scale u, scale v, offset u, offset v).
struct UVScaleBlock
{
    Vector4 m_scaleAndTranslate;
};

/// Shadow: the shadow direction; the words after it are not read.
struct ShadowBlock
{
    Vector4 m_direction;
    uint32_t m_unread[4];
};

/// Substance: the sprite material a simple effect draws with.
struct SubstanceBlock
{
    const RenderMaterial* m_material;
    uint32_t m_handle;    ///< the material's resource handle
    uint32_t m_unread[5];
};

/// AM2: one light instance; an ambient colour of zero means "use the Lighting block's".
struct LightInstanceBlock
{
    Vector4 m_direction;
    Vector4 m_colour;          ///< w is ignored
    Vector4 m_ambientColour;
};

/// VertexLighting: the emissive and reflective amounts.
struct VertexLightingBlock
{
    float m_emissiveAmount;
    float m_reflectiveAmount;
    uint32_t m_unread[2];
};

/// Bones: bone matrices reach the uber effects through parameter sets; no binder reads this.
struct BonesBlock
{
    uint8_t m_bytes[1424];
};

/// LinearMorph: damage values reach the uber effects through parameter sets; no binder reads this.
struct LinearMorphBlock
{
    uint8_t m_bytes[16];
};

/// Particle: the particle clock and alpha.
struct ParticleBlock
{
    float m_time;   ///< seconds
    float m_alpha;
    uint32_t m_unread[2];
};

/// PostProcess: the render command that made the packet and its texture bindings (one for a
/// single or threshold pass, four for a four-tap pass).
struct PostProcessBlock
{
    static constexpr uint32_t kMaxTextures = 4;
    const void* m_command;
    const RenderMaterial* m_textures[kMaxTextures];
    uint32_t m_unused[2];
};

/// TextureProjection: the projected light.
struct TextureProjectionBlock
{
    Matrix44 m_textureToWorld;
    Vector4 m_lightDirection;
    Vector4 m_lightColour;
    const RenderMaterial* m_projectorMaterial;
    float m_projectorDepth;
};

/// FadingSpecular: no binder reads this.
struct FadingSpecularBlock
{
    uint8_t m_bytes[32];
};

/// Bytes of each component's block, in bit order. The PostProcess and ParameterBlock blocks hold
/// pointers and are larger here than in a 4-byte-pointer process (48 and 64 bytes against 20 and 32).
inline constexpr uint32_t kPacketBlockBytes[EPacketComponent_Count] = {
    128, 32, 80, 112, 256, 16, 32, 32, 48, 16, 1424, 16, 16, 48, 112, 32, 64,
};

/// The sum of the block sizes of the bits set in `mask`, and how many bits are set.
uint32_t BlockSize(uint32_t mask, uint32_t& count);

/// The block record type of each component, for the checks below and typed access.
template <EPacketComponent Component>
struct PacketBlockType;
template <> struct PacketBlockType<EPacketComponent_Lighting> { using Type = LightingBlock; };
template <> struct PacketBlockType<EPacketComponent_Fog> { using Type = FogBlock; };
template <> struct PacketBlockType<EPacketComponent_Envmap> { using Type = EnvmapBlock; };
template <> struct PacketBlockType<EPacketComponent_Transform> { using Type = TransformBlock; };
template <> struct PacketBlockType<EPacketComponent_Camera> { using Type = CameraBlock; };
template <> struct PacketBlockType<EPacketComponent_UVScaleTransform> { using Type = UVScaleBlock; };
template <> struct PacketBlockType<EPacketComponent_Shadow> { using Type = ShadowBlock; };
template <> struct PacketBlockType<EPacketComponent_Substance> { using Type = SubstanceBlock; };
template <> struct PacketBlockType<EPacketComponent_AM2> { using Type = LightInstanceBlock; };
template <> struct PacketBlockType<EPacketComponent_VertexLighting> { using Type = VertexLightingBlock; };
template <> struct PacketBlockType<EPacketComponent_Bones> { using Type = BonesBlock; };
template <> struct PacketBlockType<EPacketComponent_LinearMorph> { using Type = LinearMorphBlock; };
template <> struct PacketBlockType<EPacketComponent_Particle> { using Type = ParticleBlock; };
template <> struct PacketBlockType<EPacketComponent_PostProcess> { using Type = PostProcessBlock; };
template <> struct PacketBlockType<EPacketComponent_TextureProjection> { using Type = TextureProjectionBlock; };
template <> struct PacketBlockType<EPacketComponent_FadingSpecular> { using Type = FadingSpecularBlock; };
template <> struct PacketBlockType<EPacketComponent_ParameterBlock> { using Type = ParameterSetList; };

/// Alignment every block keeps inside a packet, bytes.
inline constexpr uint32_t kPacketBlockAlignment = 16;
