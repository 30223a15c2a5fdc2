#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Quaternion.h"
#include "core/maths/Vector4.h"

#include <cstdint>

/// What the content builder knows of one static instance before it is packed.
struct PlacementFields
{
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_z = 0.0f;
    /// Rotation about the vertical axis: the matrix rows become (cos, 0, sin), (0, 1, 0), (-sin, 0, cos).
    float m_angle = 0.0f;
    /// Model table (0-63) and index within it (0-1023).
    uint32_t m_modelTable = 0;
    uint32_t m_modelIndex = 0;
    /// Index of the next instance of this instance's chain (0-4095); an instance alone names itself.
    uint32_t m_chainNext = 0;
    /// False: the record is a static collision item whose matrix the physics world keeps; its first
    /// word then holds `m_orientation` packed in 32 bits instead of the vertical-axis rotation.
    bool m_packed = true;
    Quaternion m_orientation{0.0f, 0.0f, 0.0f, 1.0f};
};

/// One static instance of an instance block, 16 bytes read in place:
///  word 0: packed record: cosine (bits 31-16) and sine (bits 15-0) of the rotation about the vertical
///          axis, each (value - 32767) / 32767; a cosine above 0.99999 counts as no rotation at all;
///          unpacked record: its orientation as a 32-bit packed quaternion (any tilt);
///  word 1: x = (bits 19-0 - 0x5A000) / 64; bit 31 set for a packed placement;
///  word 2: y = (bits 15-0 - 12800) / 128; model index in bits 25-16, model table in bits 31-26;
///  word 3: z = (bits 19-0 - 0x5A000) / 64; the next instance of the chain in bits 31-20.
/// Positions span -5760 to just under 10624 on x and z (steps of 1/64) and -100 to just under 412 on
/// y (steps of 1/128).
struct PackedPlacement
{
    static constexpr uint32_t kBytes = 16;
    static constexpr uint32_t kRotationZero = 32767;
    static constexpr float kRotationScale = 32767.0f;
    static constexpr float kIdentityCosine = 0.99999f;
    static constexpr uint32_t kHorizontalZero = 0x5A000;
    static constexpr float kHorizontalScale = 64.0f;
    static constexpr uint32_t kHorizontalMask = 0xFFFFF;
    static constexpr uint32_t kHeightZero = 12800;
    static constexpr float kHeightScale = 128.0f;
    static constexpr uint32_t kHeightMask = 0xFFFF;
    static constexpr uint32_t kPackedFlag = 0x80000000u;
    static constexpr uint32_t kModelIndexShift = 16;
    static constexpr uint32_t kModelIndexMask = 0x3FF;
    static constexpr uint32_t kModelTableShift = 26;
    static constexpr uint32_t kModelTableMask = 0x3F;
    static constexpr uint32_t kChainShift = 20;
    static constexpr uint32_t kChainMask = 0xFFF;

    uint32_t m_rotation;
    uint32_t m_x;
    uint32_t m_y;
    uint32_t m_z;

    bool IsPacked() const { return (m_x & kPackedFlag) != 0; }
    uint32_t GetModelTable() const { return m_y >> kModelTableShift & kModelTableMask; }
    uint32_t GetModelIndex() const { return m_y >> kModelIndexShift & kModelIndexMask; }
    /// (table << 16) | index.
    uint32_t GetModelId() const { return GetModelTable() << 16 | GetModelIndex(); }
    uint32_t GetChainNext() const { return m_z >> kChainShift & kChainMask; }

    /// The decoded cosine and sine (1 and 0 when the cosine is above 0.99999).
    void GetRotation(float& cosine, float& sine) const;
    /// (x, y, z, 1).
    Vector4 GetPosition() const;
    /// Rows (c, 0, s, 0), (0, 1, 0, 0), (-s, 0, c, 0), (x, y, z, 1): the matrix of a packed record.
    void GetMatrix(Matrix44& out) const;
    /// The matrix of the record whatever its kind: GetMatrix when packed, else the rotation of the
    /// packed quaternion of word 0 with the position in row 3.
    void DecodeMatrix(Matrix44& out) const;

    /// Packs the fields; positions outside the span and numbers past their fields are clamped.
    static PackedPlacement Encode(const PlacementFields& fields);
};
static_assert(sizeof(PackedPlacement) == PackedPlacement::kBytes);

/// The matrices of static instances as the rest of the world reads them.
struct WorldProp
{
    /// The placement's matrix when the record is packed, else the physics world's cached matrix of
    /// the static item (its decoded matrix when there is no physics world).
    static void GetMatrix(const PackedPlacement& placement, Matrix44& out);
    /// The decoder the physics world computes static item matrices with.
    static void DecodeItemMatrix(const void* item, Matrix44& out);
};
