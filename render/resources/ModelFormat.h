#pragma once

#include "core/memory/OffsetPointer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The records of a model data block ("MDXB" entry version 9, "MDXN" entry version 1) as they lie
// in the file. docs/model-format.md describes the whole layout; these are what the reader
// (ModelData) and the content builder's writer share. Offsets in the block header, the submodels,
// the draw lists and the vertex buffer descriptors count from the block start; offsets inside the
// texture set count from the texture set's own start. Nothing here is ever written by the game.

struct ModelSubmodelRecord;
struct ModelVertexBufferRecord;
struct ModelDrawEntryRecord;
struct ModelMaterialListRecord;
struct ModelMaterialRecord;
struct ModelTextureDescriptor;

namespace ModelFormat
{
inline constexpr uint32_t kModelDataVersion = 9;     ///< entry version of "MDXB"
inline constexpr uint32_t kModelDataNVersion = 1;    ///< entry version of "MDXN"
inline constexpr uint32_t kMaxVertexBuffers = 10;
inline constexpr uint32_t kDrawListCount = 7;
inline constexpr uint32_t kShadowDrawList = 5;        ///< drawn for shadow requests
inline constexpr uint32_t kShadowFallbackDrawList = 6;///< drawn for shadow requests when list 5 has no mask
inline constexpr uint32_t kScannedDrawLists = 4;      ///< lists 0-3 take part in the material scan
inline constexpr uint32_t kShortGroupBytes = 24;
inline constexpr uint32_t kLongGroupBytes = 56;
inline constexpr uint32_t kLongGroupTagStrip = 5;     ///< first word of a 56-byte group
inline constexpr uint32_t kLongGroupTagAlternate = 6; ///< also a 56-byte group; drawn the same
inline constexpr uint32_t kIndexBytes = 2;            ///< 16-bit indices
inline constexpr uint32_t kStrideMask = 0xFFFFu;      ///< low half of a descriptor's stride word: bytes a stored vertex
inline constexpr uint32_t kScreenVertexStride = 24;   ///< stored stride that marks a block of kind 3
inline constexpr uint32_t kCubeDescriptorKind = 8;    ///< descriptor kind word of a cube map
inline constexpr uint32_t kCubeFaces = 6;             ///< descriptors a cube map takes, its own first
inline constexpr uint32_t kListFlagAnimated = 0x1;
inline constexpr uint32_t kListFlagNotCube = 0x10;
inline constexpr uint32_t kShadowMask = 0x20;         ///< draw list flag mask bit of shadow requests

// Submodel types.
inline constexpr uint8_t kSubmodelTypeMorphing = 5;
inline constexpr uint8_t kSubmodelTypeSkinned = 6;
inline constexpr uint8_t kSubmodelTypeParticle = 8;
inline constexpr uint8_t kSubmodelTypeScannedBins = 12;   ///< set by the material scan

// Material handles of primitive groups: high word a container id, low word a list index.
inline constexpr uint32_t kHandleNoneFill = 0xCCCCCCCCu;
inline constexpr uint32_t kHandleNone = 0xFFFF0000u;
inline constexpr uint32_t kHandleThisContainer = 0xFFFDu;     ///< high word
inline constexpr uint32_t kHandleSecondPending = 0xFFFBu;     ///< high word
inline constexpr uint32_t kHandleShadowMaterial = 0xFFFF0022u;///< bin-only material, bin 34
inline constexpr uint32_t kMaxContainerId = 0xFFFF;
inline constexpr uint32_t kMappedIdLimit = 0x3F;              ///< high words below go through the id map
}

/// The block header (68 bytes at the block start).
struct ModelBlockHeader
{
    uint32_t m_unread0;
    uint32_t m_containerId;          ///< 0: take the id the owner asks for
    uint32_t m_submodelCount;
    OffsetPointer<ModelSubmodelRecord> m_submodels;
    uint32_t m_unread10[2];
    uint32_t m_groupCount;
    uint32_t m_groupOffset;
    uint32_t m_unread20[3];
    uint32_t m_textureSetOffset;     ///< 0: none
    uint32_t m_unread30;
    uint32_t m_indexBytes;           ///< 0: no index buffer
    OffsetPointer<uint16_t> m_indices;
    uint32_t m_vertexBufferCount;
    OffsetPointer<ModelVertexBufferRecord> m_vertexBuffers;
};
static_assert(sizeof(ModelBlockHeader) == 0x44);

/// A vertex buffer descriptor (32 bytes).
struct ModelVertexBufferRecord
{
    uint32_t m_unread0;
    uint32_t m_bytes;
    uint32_t m_dataOffset;
    uint32_t m_strideWord;           ///< low half: stored stride; high half: left 0 by tools
    uint32_t m_deviceWord;           ///< handed to the device layer with the buffer
    uint32_t m_unread14[3];
};
static_assert(sizeof(ModelVertexBufferRecord) == 32);

/// A draw list of a submodel (24 bytes).
struct ModelDrawListRecord
{
    OffsetPointer<ModelDrawEntryRecord> m_entries;
    uint32_t m_entryCount;
    uint32_t m_data[4];              ///< m_data[2] is the list's flag mask

    uint32_t GetMask() const { return m_data[2]; }
};
static_assert(sizeof(ModelDrawListRecord) == 24);

/// A submodel (332 bytes).
struct ModelSubmodelRecord
{
    /// The scale the submodel's packed vertices are drawn with (x, y, z and a spare word); all of
    /// x, y and z 0 in data that does not carry one, which draws unscaled.
    float m_vertexScale[4];
    /// How the submodel takes the view's emissive light (draw submission's lighting kinds; 0 none).
    uint32_t m_lightingKind;
    uint8_t m_unread14[4];
    uint16_t m_vertexBufferSlot;
    uint8_t m_type;
    uint8_t m_unread1B[5];
    uint8_t m_userByte;
    uint8_t m_unread21[3];
    float m_boxCorners[8][4];
    ModelDrawListRecord m_drawLists[ModelFormat::kDrawListCount];
};
static_assert(sizeof(ModelSubmodelRecord) == 332);
static_assert(offsetof(ModelSubmodelRecord, m_vertexBufferSlot) == 0x18);
static_assert(offsetof(ModelSubmodelRecord, m_boxCorners) == 0x24);
static_assert(offsetof(ModelSubmodelRecord, m_drawLists) == 0xA4);

/// A draw list entry (78 bytes, so only byte-aligned in an array): read through its accessors.
struct ModelDrawEntryRecord
{
    static constexpr uint32_t kGroupOffsetAt = 0;
    static constexpr uint32_t kGroupCountAt = 68;
    static constexpr uint32_t kFlagsAt = 70;

    uint8_t m_bytes[78];

    uint32_t GetGroupOffset() const { return Read<uint32_t>(kGroupOffsetAt); }
    uint32_t GetGroupCount() const { return Read<uint16_t>(kGroupCountAt); }
    uint8_t GetFlags() const { return m_bytes[kFlagsAt]; }

private:
    template <typename T>
    T Read(uint32_t at) const
    {
        T value;
        std::memcpy(&value, m_bytes + at, sizeof(T));
        return value;
    }
};
static_assert(sizeof(ModelDrawEntryRecord) == 78 && alignof(ModelDrawEntryRecord) == 1);

/// A primitive group of the 24-byte layout.
struct ModelShortGroupRecord
{
    uint32_t m_indexStart;
    uint32_t m_indexBytes;           ///< index count x 2
    uint32_t m_unread8[2];
    uint32_t m_listSlot;             ///< 0 in the file; the runtime keeps the resolved list elsewhere
    uint32_t m_materialHandle;
};
static_assert(sizeof(ModelShortGroupRecord) == ModelFormat::kShortGroupBytes);

/// A primitive group of the 56-byte layout.
struct ModelLongGroupRecord
{
    uint32_t m_layoutTag;            ///< 5 or 6
    uint32_t m_indexBytes;           ///< index count x 2
    uint32_t m_indexStart;
    uint32_t m_unreadC[7];
    uint32_t m_builtSlot;            ///< 0 in the file
    uint8_t m_pending;               ///< 1: built when the submodel is built
    uint8_t m_unread2D[3];
    uint32_t m_materialHandle;
    uint32_t m_listSlot;             ///< 0 in the file
};
static_assert(sizeof(ModelLongGroupRecord) == ModelFormat::kLongGroupBytes);

/// The texture set block header (68 bytes; offsets relative to its own start).
struct ModelTextureSetHeader
{
    uint32_t m_unread0[2];
    uint32_t m_listCount;
    OffsetPointer<ModelMaterialListRecord> m_lists;
    uint32_t m_tableACount;
    OffsetPointer<SelfRelativePointer<uint8_t>> m_tableA;
    uint32_t m_materialCount;
    OffsetPointer<ModelMaterialRecord> m_materials;
    uint32_t m_tableBCount;
    OffsetPointer<SelfRelativePointer<uint8_t>> m_tableB;
    uint32_t m_unread28;
    uint32_t m_tableBInUse;          ///< table B is read only when this is not 0
    uint32_t m_referenceCount;
    OffsetPointer<OffsetPointer<ModelTextureDescriptor>> m_references;
    uint32_t m_textureCount;         ///< the reader works it out itself; tools store it too
    OffsetPointer<ModelTextureDescriptor> m_descriptors;
    uint32_t m_imageOffset;          ///< base of every descriptor's image offset
};
static_assert(sizeof(ModelTextureSetHeader) == 0x44);

/// A material list (16 bytes).
struct ModelMaterialListRecord
{
    OffsetPointer<ModelMaterialRecord> m_materials;   ///< its first material
    uint32_t m_materialCount;
    uint32_t m_flags;
    float m_rate;                    ///< frames a second of an animated list
};
static_assert(sizeof(ModelMaterialListRecord) == 16);

/// A material (28 bytes).
struct ModelMaterialRecord
{
    // The format gives bytes 0-2 by position only. What is known: bits 0-1 of both mask bytes make
    // the material alpha-tested and environment-mapped, bit 1 of mask byte 0 bounds the map by alpha;
    // byte 2's meaning is not known (classification rewrites it, nothing reads it).
    uint8_t m_mask0;
    uint8_t m_mask1;
    uint8_t m_byte2;
    uint8_t m_flagByte;              ///< normal map, damage and colour bits
    uint32_t m_typeWord;             ///< low byte the material type, the rest flag bits
    OffsetPointer<OffsetPointer<ModelTextureDescriptor>> m_references;   ///< its first texture reference; 0: untextured
    uint32_t m_referenceCount;       ///< consecutive texture references from there
    uint32_t m_extraOffset;          ///< texture-set offset of tool data; 0: none
    uint32_t m_unread20;
    uint16_t m_sortValue;
    uint16_t m_flagWordHigh;         ///< bits 8-23 of the render flag word
};
static_assert(sizeof(ModelMaterialRecord) == 28);

/// A texture descriptor (32 bytes).
struct ModelTextureDescriptor
{
    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_kind;                 ///< 8: cube map (set by tools; the reader decides from the lists)
    uint32_t m_format;               ///< FourCC, or 0 for 32-bit ARGB
    uint32_t m_imageOffset;          ///< from the texture set's image base
    uint32_t m_imageBytes;
    uint32_t m_levelCount;
    uint32_t m_unread1C;
};
static_assert(sizeof(ModelTextureDescriptor) == 32);
