#pragma once

#include "render/resources/ModelFormat.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// A stored vertex of a static model (60 bytes, the loader's vertex format 4).
struct ModelStaticVertex
{
    float m_position[3];
    float m_normal[3];
    float m_uv[2];
    float m_tangent[3];
    float m_binormal[3];
    uint32_t m_colour;
};
static_assert(sizeof(ModelStaticVertex) == 60, "a static vertex is 60 bytes");

/// A vertex buffer of a model: its stored vertices and their stride.
struct ModelVertexBufferSpec
{
    std::vector<uint8_t> m_vertices;
    uint32_t m_stride = 60;          ///< bytes a vertex
    uint32_t m_deviceWord = 0;
};

/// A draw list entry: a run of consecutive primitive groups.
struct ModelDrawEntrySpec
{
    uint32_t m_firstGroup = 0;
    uint32_t m_groupCount = 1;
    uint8_t m_flags = 0;
};

/// A submodel: its buffer slot, type, user byte, bounding box and seven draw lists.
struct ModelSubmodelSpec
{
    uint16_t m_vertexBufferSlot = 0;
    uint8_t m_type = 0;
    uint8_t m_userByte = 0;
    /// The vertex scale and lighting kind the submodel is drawn with; 0 0 0 draws unscaled.
    float m_vertexScale[4] = {};
    uint32_t m_lightingKind = 0;
    float m_boxMin[3] = {};
    float m_boxMax[3] = {};
    std::array<std::vector<ModelDrawEntrySpec>, ModelFormat::kDrawListCount> m_drawLists;
    std::array<uint32_t, ModelFormat::kDrawListCount> m_listMasks = {};
};

/// A triangle strip of the model's index data with the material list it draws with.
struct ModelGroupSpec
{
    uint32_t m_indexStart = 0;
    uint32_t m_indexCount = 0;
    uint32_t m_materialHandle = ModelFormat::kHandleNone;
    uint32_t m_layoutTag = ModelFormat::kLongGroupTagStrip;   ///< 56-byte layout only
    uint8_t m_pending = 1;                                      ///< 56-byte layout only
};

/// A texture: a DDS image. A cube map's image holds its six faces and takes six descriptors.
struct ModelTextureSpec
{
    std::vector<uint8_t> m_image;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_format = 0;           ///< FourCC, 0 for 32-bit ARGB
    uint32_t m_levelCount = 1;
    bool m_cubeMap = false;
};

/// A material: its mask and flag bytes, type word and the textures it names (indices into the
/// block's textures, the first being the one it draws).
struct ModelMaterialSpec
{
    uint8_t m_mask0 = 0;
    uint8_t m_mask1 = 0;
    uint8_t m_byte2 = 0;
    uint8_t m_flagByte = 0;
    uint32_t m_typeWord = 0;
    std::vector<uint32_t> m_textures;
    uint16_t m_sortValue = 0;
    uint16_t m_flagWordHigh = 0;
};

/// A material list: a run of consecutive materials.
struct ModelMaterialListSpec
{
    uint32_t m_firstMaterial = 0;
    uint32_t m_materialCount = 1;
    uint32_t m_flags = ModelFormat::kListFlagNotCube;
    float m_rate = 0.0f;
};

/// Everything a model data block holds.
struct ModelBlockSpec
{
    uint32_t m_containerId = 0;      ///< 0: the owner gives the id
    std::vector<ModelVertexBufferSpec> m_vertexBuffers;
    std::vector<uint16_t> m_indices;
    std::vector<ModelGroupSpec> m_groups;
    bool m_longGroups = false;
    std::vector<ModelSubmodelSpec> m_submodels;
    bool m_textureSet = false;       ///< write a texture set (also an empty one)
    std::vector<ModelTextureSpec> m_textures;
    std::vector<ModelMaterialSpec> m_materials;
    std::vector<ModelMaterialListSpec> m_lists;
    /// Tool tables A and B: each entry names a byte of the texture set by its offset from the set's start.
    std::vector<uint32_t> m_tableA;
    std::vector<uint32_t> m_tableB;
};

/// Byte offsets of what the writer placed, for tests that damage a block on purpose.
struct ModelBlockLayout
{
    uint32_t m_vertexBufferOffset = 0;
    uint32_t m_submodelOffset = 0;
    uint32_t m_entryOffset = 0;
    uint32_t m_groupOffset = 0;
    uint32_t m_indexOffset = 0;
    uint32_t m_vertexDataOffset = 0;
    uint32_t m_textureSetOffset = 0;
    uint32_t m_listOffset = 0;        ///< from the block start, as are the rest
    uint32_t m_materialOffset = 0;
    uint32_t m_referenceOffset = 0;
    uint32_t m_descriptorOffset = 0;
    uint32_t m_tableAOffset = 0;
    uint32_t m_imageOffset = 0;
};

/// Writes model data blocks (the payload of "MDXB" and "MDXN" entries) in the layout the model
/// loader reads, and the DDS images their textures are made of.
class ModelBlockWriter
{
public:
    /// The block's bytes; false with a one-line reason when the description cannot be written (a draw
    /// entry or group out of range, more than ten buffers, or 24-byte groups that would read as
    /// the 56-byte layout).
    [[nodiscard]] static bool Write(const ModelBlockSpec& spec, std::vector<uint8_t>& out, std::string& error,
                      ModelBlockLayout* layout = nullptr);

    /// A DXT1 image of one level, every block the one 5:6:5 colour.
    static ModelTextureSpec MakeDxt1Texture(uint32_t width, uint32_t height, uint16_t colour565);
    /// A 32-bit ARGB image of one level, every texel the one colour.
    static ModelTextureSpec MakeArgbTexture(uint32_t width, uint32_t height, uint32_t argb);
    /// A 32-bit ARGB image of one level whose texel (x, y) the function gives.
    static ModelTextureSpec MakeArgbTexture(uint32_t width, uint32_t height,
                                            const std::function<uint32_t(uint32_t x, uint32_t y)>& texel);
    /// A 32-bit ARGB cube map, face f filled with colours[f].
    static ModelTextureSpec MakeArgbCubeTexture(uint32_t side, const std::array<uint32_t, 6>& colours);
};
