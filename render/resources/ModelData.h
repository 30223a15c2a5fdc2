#pragma once

#include "render/resources/ModelFormat.h"

#include "core/memory/OffsetPointer.h"

#include <cstdint>
#include <vector>

/// Why a model data block was refused.
enum [[nodiscard]] EModelDataResult
{
    EModelDataResult_Ok,
    EModelDataResult_TooShort,              ///< no room for the header
    EModelDataResult_BadContainerId,        ///< an id that a 16-bit handle word cannot name
    EModelDataResult_BadSubmodels,          ///< the submodel table does not lie in the block
    EModelDataResult_BadVertexBuffers,      ///< the descriptor table does not lie in the block
    EModelDataResult_TooManyVertexBuffers,  ///< more than ten descriptors
    EModelDataResult_BadVertexData,         ///< a buffer's vertices do not lie in the block
    EModelDataResult_BadStride,             ///< a stride of 0, not the format's, or not dividing the size
    EModelDataResult_BadIndexData,          ///< the index data does not lie in the block or has an odd size
    EModelDataResult_BadGroups,             ///< the primitive group table does not lie in the block
    EModelDataResult_BadGroupIndices,       ///< a group's indices run past the index data, or fewer than 3
    EModelDataResult_BadDrawList,           ///< a draw list's entries do not lie in the block
    EModelDataResult_BadDrawEntry,          ///< an entry's groups are not whole records of the group table
    EModelDataResult_BadVertexSlot,         ///< a submodel names an empty or missing vertex buffer slot
    EModelDataResult_IndexOutOfRange,       ///< an index value at or past its buffer's vertex count
    EModelDataResult_BadTextureSet,         ///< the texture set header does not lie in the block
    EModelDataResult_BadMaterialLists,      ///< a list table or a list's materials outside the material table
    EModelDataResult_EmptyMaterialList,     ///< a material list of no materials
    EModelDataResult_BadMaterials,          ///< the material table or a material's references out of place
    EModelDataResult_BadTable,              ///< table A or B (or an offset in it) outside the block
    EModelDataResult_BadTextureReferences,  ///< a reference not naming a whole descriptor
    EModelDataResult_BadTextureImage,       ///< a descriptor's image outside the block, or not a sound DDS image
    EModelDataResult_BadCubeMap,            ///< a cube map's faces past the last descriptor or overlapping another
};

/// A short English description of a result, for diagnostics.
const char* DescribeModelDataResult(EModelDataResult result);

/// A primitive group as the reader found it.
struct ModelGroupInfo
{
    uint32_t m_indexStart = 0;
    uint32_t m_indexCount = 0;
    uint32_t m_materialHandle = 0;
    uint32_t m_minIndex = 0;          ///< smallest index value of the group
    uint32_t m_maxIndex = 0;          ///< largest
    bool m_pending = true;            ///< built with its submodel (56-byte groups carry the byte)
};

/// A draw list entry: a run of consecutive groups.
struct ModelDrawEntryInfo
{
    uint32_t m_firstGroup = 0;
    uint32_t m_groupCount = 0;
    uint8_t m_flags = 0;
};

/// A material list: a run of consecutive materials.
struct ModelMaterialListInfo
{
    uint32_t m_firstMaterial = 0;
    uint32_t m_materialCount = 0;
    uint32_t m_flags = 0;
    float m_rate = 0.0f;
};

/// A material's textures: a run of the texture reference table.
struct ModelMaterialTextures
{
    uint32_t m_firstReference = 0;
    uint32_t m_referenceCount = 0;
};

/// A model data block checked whole against its bytes and read in place: every count, offset and
/// index value is proven to lie inside the block before anything is handed out, so a block that
/// attaches can be walked without further checks. The bytes are never written: what the loader
/// works out (ids, classified materials, resolved handles) lives with its owner.
class ModelData
{
public:
    /// Checks and reads the block; on anything but Ok the object is left empty.
    EModelDataResult Attach(const DataBounds& block);
    void Clear();
    bool IsAttached() const { return m_header != nullptr; }

    const DataBounds& GetBounds() const { return m_block; }
    const ModelBlockHeader& GetHeader() const { return *m_header; }

    uint32_t GetSubmodelCount() const { return m_submodelCount; }
    const ModelSubmodelRecord& GetSubmodel(uint32_t index) const { return m_submodels[index]; }
    /// The entries of draw list `list` of a submodel.
    const ModelDrawEntryInfo* GetDrawEntries(uint32_t submodel, uint32_t list, uint32_t& count) const;

    bool HasLongGroups() const { return m_longGroups; }
    uint32_t GetGroupCount() const { return uint32_t(m_groups.size()); }
    const ModelGroupInfo& GetGroup(uint32_t index) const { return m_groups[index]; }

    uint32_t GetVertexBufferCount() const { return m_vertexBufferCount; }
    const ModelVertexBufferRecord& GetVertexBuffer(uint32_t index) const { return m_vertexBuffers[index]; }
    uint32_t GetVertexCount(uint32_t index) const { return m_vertexCounts[index]; }
    /// Vertex format of every buffer: chosen by the first submodel's type, 0 without submodels.
    uint32_t GetVertexFormatId() const { return m_vertexFormatId; }
    /// Whether the first descriptor's stride word marks 24-byte screen vertices.
    bool HasScreenVertices() const { return m_screenVertices; }

    uint32_t GetIndexCount() const { return m_indexCount; }
    const uint16_t* GetIndices() const { return m_indices; }

    bool HasTextureSet() const { return m_textureSet != nullptr; }
    const DataBounds& GetTextureSetBounds() const { return m_textureSetBounds; }
    const ModelTextureSetHeader* GetTextureSet() const { return m_textureSet; }
    uint32_t GetMaterialListCount() const { return uint32_t(m_lists.size()); }
    const ModelMaterialListInfo& GetMaterialList(uint32_t index) const { return m_lists[index]; }
    uint32_t GetMaterialCount() const { return m_materialCount; }
    const ModelMaterialRecord& GetMaterial(uint32_t index) const { return m_materials[index]; }
    const ModelMaterialTextures& GetMaterialTextures(uint32_t index) const { return m_materialTextures[index]; }
    /// The descriptor index a texture reference names.
    uint32_t GetReferencedDescriptor(uint32_t reference) const { return m_referenceDescriptors[reference]; }
    /// 1 + the highest descriptor index the reference table names (0 without references).
    uint32_t GetTextureCount() const { return uint32_t(m_cubeStart.size()); }
    const ModelTextureDescriptor& GetDescriptor(uint32_t index) const { return m_descriptors[index]; }
    /// The DDS image a descriptor names.
    DataBounds GetDescriptorImage(uint32_t index) const;
    /// Whether a descriptor starts a cube map (the five after it are its other faces).
    bool IsCubeStart(uint32_t index) const { return m_cubeStart[index] != 0; }
    /// The descriptor whose texture a descriptor draws: itself, or the cube map it is a face of.
    uint32_t GetTextureOwner(uint32_t index) const { return m_textureOwner[index]; }
    uint32_t GetTableACount() const { return m_tableACount; }
    uint32_t GetTableBCount() const { return m_tableBCount; }

private:
    EModelDataResult ReadVertexBuffers();
    EModelDataResult ReadGroups();
    EModelDataResult ReadSubmodels();
    EModelDataResult ReadTextureSet();
    EModelDataResult ReadTable(const OffsetPointer<SelfRelativePointer<uint8_t>>& table, uint32_t count);
    EModelDataResult ReadCubeMaps(uint32_t textureCount);

    DataBounds m_block;
    const ModelBlockHeader* m_header = nullptr;
    const ModelSubmodelRecord* m_submodels = nullptr;
    uint32_t m_submodelCount = 0;
    std::vector<ModelDrawEntryInfo> m_entries;
    std::vector<uint32_t> m_listFirstEntry;   ///< per submodel and list: first entry, then count
    std::vector<ModelGroupInfo> m_groups;
    bool m_longGroups = false;
    const ModelVertexBufferRecord* m_vertexBuffers = nullptr;
    uint32_t m_vertexBufferCount = 0;
    uint32_t m_vertexCounts[ModelFormat::kMaxVertexBuffers] = {};
    uint32_t m_vertexFormatId = 0;
    bool m_screenVertices = false;
    const uint16_t* m_indices = nullptr;
    uint32_t m_indexCount = 0;

    DataBounds m_textureSetBounds;
    const ModelTextureSetHeader* m_textureSet = nullptr;
    std::vector<ModelMaterialListInfo> m_lists;
    const ModelMaterialRecord* m_materials = nullptr;
    uint32_t m_materialCount = 0;
    std::vector<ModelMaterialTextures> m_materialTextures;
    std::vector<uint32_t> m_referenceDescriptors;
    const ModelTextureDescriptor* m_descriptors = nullptr;
    std::vector<uint8_t> m_cubeStart;
    std::vector<uint32_t> m_textureOwner;
    uint32_t m_tableACount = 0;
    uint32_t m_tableBCount = 0;
};
