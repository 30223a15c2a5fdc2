#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

/// Bits of a draw request's flags word.
namespace DrawRequestFlags
{
inline constexpr uint32_t kLowDetail = 0x01;        ///< draw the low-detail model
inline constexpr uint32_t kHighDetail = 0x02;       ///< what kLowDetail becomes when statics keep their high detail
inline constexpr uint32_t kCastShadow = 0x20;       ///< also draw the model's stencil shadow volume
inline constexpr uint32_t kUseAlpha = 0x80;         ///< the model draws take the request's alpha
inline constexpr uint32_t kNoCulling = 0x100;       ///< drawn without any visibility test
inline constexpr uint32_t kNoInstanceDepth = 0x800; ///< instance transforms keep the request's depth
} // namespace DrawRequestFlags

/// How a game object asks a view to draw something. Every user sets the world matrix and the
/// flags; the rest starts at the defaults below. 128 bytes.
struct DrawRequest
{
    /// The handle of no resource.
    static constexpr uint32_t kNoHandle = 0xCCCCCCCCu;

    Matrix44 m_world;                    ///< row 3 is the position
    Vector4 m_tint{1.0f, 1.0f, 1.0f, 0.0f};
    uint32_t m_frame = 0;                ///< animation frame or variant of the drawn resource
    uint32_t m_handle = kNoHandle;       ///< resource id << 16 | sub-resource
    uint32_t m_occluderMask = 1;         ///< zone bits for the view's clip-volume test
    float m_instanceDepth = 0.0f;        ///< depth of an instance transform that computes none
    uint32_t m_flags;                    ///< DrawRequestFlags; 0 draws nothing
    float m_alpha;                       ///< read only with kUseAlpha
    float m_damage[2];                   ///< read by the instanced model draws
    uint8_t m_extra[16];                 ///< the first byte tells consecutive instanced draws apart

    DrawRequest() = default;

    const Vector4& GetPosition() const { return m_world.m_rows[3]; }
};
static_assert(sizeof(DrawRequest) == 128, "a draw request is 128 bytes");

/// The request of a skinned model: a draw request's fields up to the instance depth, then the
/// model's bone matrices and a scale of its vertex scale.
struct DrawRequestExtended
{
    Matrix44 m_world;
    Vector4 m_tint{1.0f, 1.0f, 1.0f, 0.0f};
    uint32_t m_frame = 0;
    uint32_t m_handle = DrawRequest::kNoHandle;
    uint32_t m_occluderMask = 1;
    float m_instanceDepth = 0.0f;
    uint32_t m_boneCount = 0;
    const Matrix44* m_bones = nullptr;
    uint32_t m_flags = 0;
    float m_alpha = 1.0f;
    float m_scale = 1.0f;                ///< multiplies x, y and z of the model's vertex scale

    const Vector4& GetPosition() const { return m_world.m_rows[3]; }
};

/// One corner of a screen polygon: a screen position as fractions (0-1, y downwards), a colour
/// of 0-1 components and texture coordinates.
struct PolygonPoint
{
    float m_x = 0.0f;
    float m_y = 0.0f;
    Vector4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
    float m_u = 0.0f;
    float m_v = 0.0f;
};

/// A screen polygon drawn as the triangles of consecutive corners, with the material of a texture handle.
struct PolygonDrawRequest
{
    uint32_t m_textureHandle = DrawRequest::kNoHandle;
    const PolygonPoint* m_points = nullptr;
    uint32_t m_pointCount = 0;
};

/// One corner of a screen sprite: a screen position as fractions (0-1, y downwards), a colour of
/// 0-255 components and texture coordinates.
struct SpriteCorner
{
    float m_x = 0.0f;
    float m_y = 0.0f;
    Vector4 m_colour{255.0f, 255.0f, 255.0f, 255.0f};
    float m_u = 0.0f;
    float m_v = 0.0f;
};

/// Screen sprites of one material: four corners a sprite.
struct SpriteDrawRequest
{
    static constexpr uint32_t kCornersPerSprite = 4;

    uint32_t m_materialKey = DrawRequest::kNoHandle;
    uint32_t m_frame = 0;
    const SpriteCorner* m_corners = nullptr;   ///< kCornersPerSprite × m_spriteCount
    uint32_t m_spriteCount = 0;
};

/// The light one object is lit by, handed to the model draws next to the request.
struct DrawLightInstance
{
    /// Light modes that light the object: 0 alone by this light, 1 added to the view's lights.
    static constexpr uint32_t kModeAlone = 0;
    static constexpr uint32_t kModeAdded = 1;

    Vector4 m_ambientColour;
    Vector4 m_direction;
    Vector4 m_colour;
    uint32_t m_mode = kModeAlone;

    bool Lights() const { return m_mode == kModeAlone || m_mode == kModeAdded; }
};

/// A particle system to draw: its resource handle and clock, and the material it draws with.
struct ParticleDrawRequest
{
    /// The material key that means "the resource's own material".
    static constexpr int32_t kResourceMaterial = -1;

    float m_time = 0.0f;                      ///< seconds
    uint32_t m_handle = DrawRequest::kNoHandle;
    int32_t m_materialKey = kResourceMaterial;
    float m_alpha = 1.0f;
    uint32_t m_frame = 0;
};

/// The request of a lit dynamic draw (164 bytes): a draw request's fields up to the damage values,
/// then the light block of the drawn geometry in place of the further bytes.
struct DrawRequestLit
{
    Matrix44 m_world;                    ///< row 3 is the position
    Vector4 m_tint{1.0f, 1.0f, 1.0f, 0.0f};
    uint32_t m_frame = 0;
    uint32_t m_handle = DrawRequest::kNoHandle;
    uint32_t m_occluderMask = 1;
    float m_instanceDepth = 0.0f;
    uint32_t m_flags;                    ///< the vertex count of the dynamic geometry; 0 draws nothing
    float m_alpha;
    float m_damage[2];
    DrawLightInstance m_light;

    /// The request without its light block, for the draws that take a plain request.
    DrawRequest GetRequest() const
    {
        DrawRequest request;
        request.m_world = m_world;
        request.m_tint = m_tint;
        request.m_frame = m_frame;
        request.m_handle = m_handle;
        request.m_occluderMask = m_occluderMask;
        request.m_instanceDepth = m_instanceDepth;
        request.m_flags = m_flags;
        request.m_alpha = m_alpha;
        request.m_damage[0] = m_damage[0];
        request.m_damage[1] = m_damage[1];
        for (uint8_t& byte : request.m_extra)
            byte = 0;
        return request;
    }
};
static_assert(sizeof(DrawRequestLit) == 164, "a lit dynamic request is 164 bytes");
