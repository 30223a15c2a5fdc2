/*
 * Lays a model out as one block of bytes: header, tables, indices and vertex data, then an
 * optional texture set with its images. Space is first reserved at the end of the growing vector
 * and its offset noted, and the records are filled in through those offsets, because growth can
 * move the bytes. Outside the texture set offsets count from the block's start; inside it most
 * count from the set's start. The spec's indices are checked before anything is laid, since the
 * later steps use them untested. Separate helpers make the plain-coloured or computed DDS images
 * that a spec's textures carry.
 */
#include "tools/content/ModelBlockWriter.h"

#include "render/device/DdsDataWriter.h"

#include "platform/graphics/GraphicsFormats.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
constexpr uint32_t kWordAlignment = 4;
// Used for the texture set's start, the start of the images and each image.
constexpr uint32_t kTextureSetAlignment = 16;
constexpr uint32_t kBoxCorners = 8;
constexpr uint32_t kDxt1BlockColourBytes = 4;   ///< two 5:6:5 end points, then 4 bytes of selectors

// Rounds up by whole division, so the alignment need not be a power of two but must not be 0. With
// 4, 13 becomes 16 and 16 stays 16.
uint32_t AlignUp(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

/// Appends `bytes` zero bytes aligned to `alignment`; answers where they start.
uint32_t Reserve(std::vector<uint8_t>& out, uint32_t bytes, uint32_t alignment = kWordAlignment)
{
    // With 13 bytes in out, a request for 8 starts at 16 and leaves 24 bytes. The three bytes of
    // padding are zero as well. A request for no bytes still pads, which LayTextureSet uses to
    // align the images' start.
    const uint32_t at = AlignUp(uint32_t(out.size()), alignment);
    out.resize(size_t(at) + bytes, 0);
    return at;
}

// Views reserved bytes as a record. The pointer is good only until the next Reserve, which may
// move the vector's storage, so callers take it after their last reservation.
template <typename T>
T* RecordAt(std::vector<uint8_t>& out, uint32_t at)
{
    return reinterpret_cast<T*>(out.data() + at);
}

// Bits 0, 1 and 2 of the corner number choose the maximum for x, y and z. Corner 5 is binary 101:
// maximum x, minimum y, maximum z. The fourth component is 1.
void FillCorners(const ModelSubmodelSpec& spec, ModelSubmodelRecord& record)
{
    for (uint32_t corner = 0; corner < kBoxCorners; ++corner)
    {
        record.m_boxCorners[corner][0] = (corner & 1) != 0 ? spec.m_boxMax[0] : spec.m_boxMin[0];
        record.m_boxCorners[corner][1] = (corner & 2) != 0 ? spec.m_boxMax[1] : spec.m_boxMin[1];
        record.m_boxCorners[corner][2] = (corner & 4) != 0 ? spec.m_boxMax[2] : spec.m_boxMin[2];
        record.m_boxCorners[corner][3] = 1.0f;
    }
}

// Tells whether the table would pass as long groups: the word at each long stride must be one of
// the two layout tags. The test is against the bytes really laid, so words of whatever follows a
// short table count too. A count of 0 answers true, so the caller tests for that first.
bool LooksLong(const std::vector<uint8_t>& out, uint32_t groupOffset, uint32_t groupCount)
{
    // The sum is made in 64 bits so that it cannot wrap. A table that would run past the block
    // cannot be in the long layout.
    if (uint64_t(groupOffset) + uint64_t(groupCount) * ModelFormat::kLongGroupBytes > out.size())
        return false;
    for (uint32_t g = 0; g < groupCount; ++g)
    {
        uint32_t tag = 0;
        std::memcpy(&tag, out.data() + groupOffset + g * ModelFormat::kLongGroupBytes, sizeof(tag));
        // One word that is no tag settles the matter.
        if (tag != ModelFormat::kLongGroupTagStrip && tag != ModelFormat::kLongGroupTagAlternate)
            return false;
    }
    return true;
}

// Refuses a spec whose indices leave their tables. The writing steps look groups, textures and
// materials up without further tests, so this must run before them.
bool CheckSpec(const ModelBlockSpec& spec, std::string& error)
{
    if (spec.m_vertexBuffers.size() > ModelFormat::kMaxVertexBuffers)
    {
        error = "more than ten vertex buffers";
        return false;
    }
    for (const ModelSubmodelSpec& submodel : spec.m_submodels)
    {
        for (const auto& list : submodel.m_drawLists)
        {
            for (const ModelDrawEntrySpec& entry : list)
            {
                // Compares by subtraction, because first plus count could wrap in 32 bits, and the
                // first test keeps the subtraction from going below zero. With ten groups, first 8
                // and count 2 pass while count 3 fails. The last test is there because the entry
                // stores its count in 16 bits.
                if (entry.m_firstGroup > spec.m_groups.size() ||
                    entry.m_groupCount > spec.m_groups.size() - entry.m_firstGroup || entry.m_groupCount > 0xFFFFu)
                {
                    error = "a draw list entry names groups past the group table";
                    return false;
                }
            }
        }
    }
    for (const ModelMaterialSpec& material : spec.m_materials)
    {
        for (uint32_t texture : material.m_textures)
        {
            // Tested even when the spec asks for no texture set.
            if (texture >= spec.m_textures.size())
            {
                error = "a material names a texture past the texture table";
                return false;
            }
        }
    }
    for (const ModelMaterialListSpec& list : spec.m_lists)
    {
        // The same subtraction form as for groups: a list may start at the very end of the table
        // if it holds nothing.
        if (list.m_firstMaterial > spec.m_materials.size() ||
            list.m_materialCount > spec.m_materials.size() - list.m_firstMaterial)
        {
            error = "a material list runs past the material table";
            return false;
        }
    }
    return true;
}
}

namespace
{
/// The counts and sizes of the block's tables, as reserved.
struct BlockTables
{
    uint32_t m_bufferCount = 0;
    uint32_t m_submodelCount = 0;
    // Size of one group in the chosen layout, so the step between groups and not the table's
    // total.
    uint32_t m_groupBytes = 0;
    uint32_t m_groupCount = 0;
    // Total size of the index data in bytes, as the header stores it.
    uint32_t m_indexBytes = 0;
};

/// Reserves the vertex buffer, submodel, draw entry, group and index tables after the header, and
/// copies the indices in.
BlockTables ReserveTables(const ModelBlockSpec& spec, std::vector<uint8_t>& out, ModelBlockLayout& where)
{
    const uint32_t bufferCount = uint32_t(spec.m_vertexBuffers.size());
    where.m_vertexBufferOffset = Reserve(out, bufferCount * uint32_t(sizeof(ModelVertexBufferRecord)));
    const uint32_t submodelCount = uint32_t(spec.m_submodels.size());
    where.m_submodelOffset = Reserve(out, submodelCount * uint32_t(sizeof(ModelSubmodelRecord)));
    // The draw lists of all submodels share one entry table, so their sizes are summed before it
    // is reserved.
    uint32_t entryCount = 0;
    for (const ModelSubmodelSpec& submodel : spec.m_submodels)
        for (const auto& list : submodel.m_drawLists)
            entryCount += uint32_t(list.size());
    where.m_entryOffset = Reserve(out, entryCount * uint32_t(sizeof(ModelDrawEntryRecord)));
    // WriteGroups chooses its record type by the same flag, so the step and the record have to
    // change together.
    const uint32_t groupBytes = spec.m_longGroups ? ModelFormat::kLongGroupBytes : ModelFormat::kShortGroupBytes;
    const uint32_t groupCount = uint32_t(spec.m_groups.size());
    where.m_groupOffset = Reserve(out, groupCount * groupBytes);
    const uint32_t indexBytes = uint32_t(spec.m_indices.size() * sizeof(uint16_t));
    where.m_indexOffset = Reserve(out, indexBytes);
    // An empty vector may have no storage, and memcpy must not be given a null pointer even for no
    // bytes.
    if (indexBytes != 0)
        std::memcpy(out.data() + where.m_indexOffset, spec.m_indices.data(), indexBytes);
    // The order here must follow the fields of BlockTables. They all have one type, so a swap
    // would compile without complaint.
    return {bufferCount, submodelCount, groupBytes, groupCount, indexBytes};
}

/// Vertex data, then the descriptors naming it.
void WriteVertexBuffers(const ModelBlockSpec& spec, std::vector<uint8_t>& out, ModelBlockLayout& where,
                        uint32_t bufferCount)
{
    // The offsets are gathered first because each Reserve can move the bytes. The descriptors are
    // filled in only after the last one.
    std::vector<uint32_t> vertexOffsets;
    for (const ModelVertexBufferSpec& buffer : spec.m_vertexBuffers)
    {
        // An empty buffer still gets an offset, so the list keeps one entry for each buffer and
        // the second loop can use the same index.
        const uint32_t at = Reserve(out, uint32_t(buffer.m_vertices.size()));
        if (!buffer.m_vertices.empty())
            std::memcpy(out.data() + at, buffer.m_vertices.data(), buffer.m_vertices.size());
        vertexOffsets.push_back(at);
    }
    where.m_vertexDataOffset = vertexOffsets.empty() ? 0 : vertexOffsets.front();
    for (uint32_t i = 0; i < bufferCount; ++i)
    {
        auto* record = RecordAt<ModelVertexBufferRecord>(out, where.m_vertexBufferOffset + i * sizeof(ModelVertexBufferRecord));
        record->m_bytes = uint32_t(spec.m_vertexBuffers[i].m_vertices.size());
        record->m_dataOffset = vertexOffsets[i];
        // Only the bits of the stride mask are kept, so others in the spec's stride do not reach
        // the record.
        record->m_strideWord = spec.m_vertexBuffers[i].m_stride & ModelFormat::kStrideMask;
        record->m_deviceWord = spec.m_vertexBuffers[i].m_deviceWord;
    }
}

// Fills the group table in the layout the spec asks for. The short layout takes just the index
// range and the material handle, so a spec's layout tag and pending value are dropped there.
void WriteGroups(const ModelBlockSpec& spec, std::vector<uint8_t>& out, const ModelBlockLayout& where,
                 const BlockTables& tables)
{
    for (uint32_t g = 0; g < tables.m_groupCount; ++g)
    {
        const ModelGroupSpec& group = spec.m_groups[g];
        const uint32_t at = where.m_groupOffset + g * tables.m_groupBytes;
        if (spec.m_longGroups)
        {
            auto* record = RecordAt<ModelLongGroupRecord>(out, at);
            record->m_layoutTag = group.m_layoutTag;
            // The record holds the size in bytes where the spec gives a number of indices. The
            // start is passed on unchanged.
            record->m_indexBytes = group.m_indexCount * ModelFormat::kIndexBytes;
            record->m_indexStart = group.m_indexStart;
            record->m_pending = group.m_pending;
            record->m_materialHandle = group.m_materialHandle;
        }
        else
        {
            auto* record = RecordAt<ModelShortGroupRecord>(out, at);
            record->m_indexStart = group.m_indexStart;
            record->m_indexBytes = group.m_indexCount * ModelFormat::kIndexBytes;
            record->m_materialHandle = group.m_materialHandle;
        }
    }
}

/// The submodels, with their draw lists' entries in submodel and list order.
void WriteSubmodels(const ModelBlockSpec& spec, std::vector<uint8_t>& out, const ModelBlockLayout& where,
                    const BlockTables& tables)
{
    const uint32_t groupBytes = tables.m_groupBytes;
    // Runs on through all submodels and lists, in the order in which ReserveTables counted them.
    // If the first submodel's lists hold 2, 0 and 1 entries, they start at entries 0, none and 2.
    uint32_t entry = 0;
    for (uint32_t s = 0; s < tables.m_submodelCount; ++s)
    {
        const ModelSubmodelSpec& submodel = spec.m_submodels[s];
        auto* record = RecordAt<ModelSubmodelRecord>(out, where.m_submodelOffset + s * sizeof(ModelSubmodelRecord));
        record->m_vertexBufferSlot = submodel.m_vertexBufferSlot;
        record->m_type = submodel.m_type;
        std::copy(std::begin(submodel.m_vertexScale), std::end(submodel.m_vertexScale), record->m_vertexScale);
        record->m_lightingKind = submodel.m_lightingKind;
        record->m_userByte = submodel.m_userByte;
        // Works out the eight box corners from the spec's minimum and maximum.
        FillCorners(submodel, *record);
        for (uint32_t list = 0; list < ModelFormat::kDrawListCount; ++list)
        {
            ModelDrawListRecord& drawList = record->m_drawLists[list];
            drawList.m_entryCount = uint32_t(submodel.m_drawLists[list].size());
            // An empty list gets offset 0, because the running position would name the entries of
            // the next list.
            drawList.m_entries.m_offset = drawList.m_entryCount == 0 ? 0 : where.m_entryOffset + entry * uint32_t(sizeof(ModelDrawEntryRecord));
            drawList.m_data[2] = submodel.m_listMasks[list];
            for (const ModelDrawEntrySpec& entrySpec : submodel.m_drawLists[list])
            {
                // The fields are copied as bytes to their places within the entry, so none of them
                // has to be aligned.
                uint8_t* const bytes = out.data() + where.m_entryOffset + entry * sizeof(ModelDrawEntryRecord);
                // Offset of the entry's first group from the block's start. With 24-byte groups,
                // first group 3 lies 72 bytes into the table.
                const uint32_t groupAt = where.m_groupOffset + entrySpec.m_firstGroup * groupBytes;
                // Nothing is lost here, as CheckSpec has refused counts above 0xFFFF.
                const uint16_t count = uint16_t(entrySpec.m_groupCount);
                std::memcpy(bytes + ModelDrawEntryRecord::kGroupOffsetAt, &groupAt, sizeof(groupAt));
                std::memcpy(bytes + ModelDrawEntryRecord::kGroupCountAt, &count, sizeof(count));
                bytes[ModelDrawEntryRecord::kFlagsAt] = entrySpec.m_flags;
                // Moves on with each entry, so the next list starts where this one ends.
                ++entry;
            }
        }
    }
}

/// Where the texture set's parts went: its start, each texture's first descriptor, the second
/// table and each image's offset from the images' start.
struct TextureSetTables
{
    // Counted from the block's start. It is subtracted wherever an offset within the set is
    // stored.
    uint32_t m_set = 0;
    // Indices into the descriptor table, one for each texture. They are not byte offsets.
    std::vector<uint32_t> m_firstDescriptor;
    // Counted from the block's start, like the offsets in the layout.
    uint32_t m_tableB = 0;
    std::vector<uint32_t> m_imageOffsets;
};

/// The texture set's header: where its parts went, relative to the set's start.
void WriteTextureSetHeader(const ModelBlockSpec& spec, std::vector<uint8_t>& out, const ModelBlockLayout& where,
                           uint32_t set, uint32_t tableB, uint32_t referenceCount, uint32_t descriptorCount)
{
    // The subtraction makes each offset relative to the set: a list table 64 bytes after the set's
    // start is stored as 64, wherever the set lies in the block.
    auto* header = RecordAt<ModelTextureSetHeader>(out, set);
    header->m_listCount = uint32_t(spec.m_lists.size());
    header->m_lists.m_offset = where.m_listOffset - set;
    header->m_tableACount = uint32_t(spec.m_tableA.size());
    header->m_tableA.m_offset = where.m_tableAOffset - set;
    header->m_materialCount = uint32_t(spec.m_materials.size());
    header->m_materials.m_offset = where.m_materialOffset - set;
    header->m_tableBCount = uint32_t(spec.m_tableB.size());
    header->m_tableB.m_offset = tableB - set;
    header->m_tableBInUse = spec.m_tableB.empty() ? 0 : 1;
    header->m_referenceCount = referenceCount;
    header->m_references.m_offset = where.m_referenceOffset - set;
    // Counts descriptors and not textures, so a cube map adds one for each face.
    header->m_textureCount = descriptorCount;
    header->m_descriptors.m_offset = where.m_descriptorOffset - set;
    header->m_imageOffset = where.m_imageOffset - set;
}

/// Reserves the texture set: header, lists, materials, references, descriptors, tables, images
/// (copied in); then writes its header.
TextureSetTables LayTextureSet(const ModelBlockSpec& spec, std::vector<uint8_t>& out, ModelBlockLayout& where)
{
    // The header is reserved first, so its offset is the set's start and the base for the offsets
    // written below.
    const uint32_t set = Reserve(out, sizeof(ModelTextureSetHeader), kTextureSetAlignment);
    where.m_textureSetOffset = set;
    where.m_listOffset = Reserve(out, uint32_t(spec.m_lists.size() * sizeof(ModelMaterialListRecord)));
    where.m_materialOffset = Reserve(out, uint32_t(spec.m_materials.size() * sizeof(ModelMaterialRecord)));
    // A texture used by two materials counts twice, since each use has its own 4-byte reference.
    uint32_t referenceCount = 0;
    for (const ModelMaterialSpec& material : spec.m_materials)
        referenceCount += uint32_t(material.m_textures.size());
    where.m_referenceOffset = Reserve(out, referenceCount * 4);
    std::vector<uint32_t> firstDescriptor;
    uint32_t descriptorCount = 0;
    for (const ModelTextureSpec& texture : spec.m_textures)
    {
        // The number is taken before this texture's descriptors are added. A plain texture, a cube
        // map and another plain one get 0, 1 and 7.
        firstDescriptor.push_back(descriptorCount);
        descriptorCount += texture.m_cubeMap ? ModelFormat::kCubeFaces : 1;
    }
    where.m_descriptorOffset = Reserve(out, descriptorCount * uint32_t(sizeof(ModelTextureDescriptor)));
    where.m_tableAOffset = Reserve(out, uint32_t(spec.m_tableA.size() * 4));
    const uint32_t tableB = Reserve(out, uint32_t(spec.m_tableB.size() * 4));
    where.m_imageOffset = Reserve(out, 0, kTextureSetAlignment);
    std::vector<uint32_t> imageOffsets;
    for (const ModelTextureSpec& texture : spec.m_textures)
    {
        // Each image is padded to the set's alignment. The images' start already has it, so the
        // first offset is 0.
        const uint32_t at = Reserve(out, uint32_t(texture.m_image.size()), kTextureSetAlignment);
        std::memcpy(out.data() + at, texture.m_image.data(), texture.m_image.size());
        imageOffsets.push_back(at - where.m_imageOffset);
    }
    // Written after the last reservation, when all offsets are known and the bytes no longer move.
    WriteTextureSetHeader(spec, out, where, set, tableB, referenceCount, descriptorCount);
    return {set, std::move(firstDescriptor), tableB, std::move(imageOffsets)};
}

/// The material lists, then the materials with their texture references.
void WriteMaterials(const ModelBlockSpec& spec, std::vector<uint8_t>& out, const ModelBlockLayout& where,
                    const TextureSetTables& tables)
{
    const uint32_t set = tables.m_set;
    for (size_t l = 0; l < spec.m_lists.size(); ++l)
    {
        auto* record =
            RecordAt<ModelMaterialListRecord>(out, where.m_listOffset + uint32_t(l * sizeof(ModelMaterialListRecord)));
        // The list stores where its first material lies from the set's start: the material table
        // plus that many whole records.
        record->m_materials.m_offset =
            where.m_materialOffset - set + spec.m_lists[l].m_firstMaterial * uint32_t(sizeof(ModelMaterialRecord));
        record->m_materialCount = spec.m_lists[l].m_materialCount;
        record->m_flags = spec.m_lists[l].m_flags;
        record->m_rate = spec.m_lists[l].m_rate;
    }
    // Runs on through all materials, matching the count LayTextureSet made, so each material's
    // references lie side by side.
    uint32_t reference = 0;
    for (size_t m = 0; m < spec.m_materials.size(); ++m)
    {
        const ModelMaterialSpec& material = spec.m_materials[m];
        auto* record =
            RecordAt<ModelMaterialRecord>(out, where.m_materialOffset + uint32_t(m * sizeof(ModelMaterialRecord)));
        record->m_mask0 = material.m_mask0;
        record->m_mask1 = material.m_mask1;
        record->m_byte2 = material.m_byte2;
        record->m_flagByte = material.m_flagByte;
        record->m_typeWord = material.m_typeWord;
        // A material without textures gets offset 0, because the running position belongs to the
        // next material that has some.
        record->m_references.m_offset = material.m_textures.empty() ? 0 : where.m_referenceOffset - set + reference * 4;
        record->m_referenceCount = uint32_t(material.m_textures.size());
        record->m_sortValue = material.m_sortValue;
        record->m_flagWordHigh = material.m_flagWordHigh;
        for (uint32_t texture : material.m_textures)
        {
            // A reference is the offset of a descriptor from the set's start. For a cube map it
            // names the first face, and the other faces follow it. CheckSpec has made sure that
            // the texture index is within the table.
            const uint32_t descriptorAt = where.m_descriptorOffset - set +
                                          tables.m_firstDescriptor[texture] * uint32_t(sizeof(ModelTextureDescriptor));
            std::memcpy(out.data() + where.m_referenceOffset + reference * 4, &descriptorAt, 4);
            ++reference;
        }
    }
}

/// The texture descriptors (six for a cube map), then the two tables as offsets from each field.
void WriteDescriptorsAndTables(const ModelBlockSpec& spec, std::vector<uint8_t>& out, const ModelBlockLayout& where,
                               const TextureSetTables& tables)
{
    const uint32_t set = tables.m_set;
    for (size_t t = 0; t < spec.m_textures.size(); ++t)
    {
        const ModelTextureSpec& texture = spec.m_textures[t];
        const uint32_t faces = texture.m_cubeMap ? ModelFormat::kCubeFaces : 1;
        for (uint32_t face = 0; face < faces; ++face)
        {
            auto* record = RecordAt<ModelTextureDescriptor>(out, where.m_descriptorOffset +
                                                                     (tables.m_firstDescriptor[t] + face) *
                                                                         uint32_t(sizeof(ModelTextureDescriptor)));
            record->m_width = texture.m_width;
            record->m_height = texture.m_height;
            record->m_kind = texture.m_cubeMap ? ModelFormat::kCubeDescriptorKind : 0;
            record->m_format = texture.m_format;
            // The faces of a cube map all name the same image and its full size, so nothing but
            // their place tells them apart.
            record->m_imageOffset = tables.m_imageOffsets[t];
            record->m_imageBytes = uint32_t(texture.m_image.size());
            record->m_levelCount = texture.m_levelCount;
        }
    }
    // Both tables hold offsets from the set's start in the spec and are stored by the same rule.
    for (const auto& [table, at] :
         {std::pair{&spec.m_tableA, where.m_tableAOffset}, std::pair{&spec.m_tableB, tables.m_tableB}})
    {
        for (size_t i = 0; i < table->size(); ++i)
        {
            const uint32_t field = at + uint32_t(i * 4);
            // The stored number is the distance from the field itself to its target, so it is
            // signed. With the set at 1600, a value of 32 and the field at 1700, it is 1632 - 1700
            // = -68.
            const int32_t relative = int32_t(set + (*table)[i]) - int32_t(field);
            std::memcpy(out.data() + field, &relative, 4);
        }
    }
}

// Fills the header with counts and with offsets from the block's start. Its bytes have been there
// since Write's first step, so nothing moves here.
void WriteHeader(const ModelBlockSpec& spec, std::vector<uint8_t>& out, const ModelBlockLayout& where,
                 const BlockTables& tables)
{
    auto* header = RecordAt<ModelBlockHeader>(out, 0);
    header->m_containerId = spec.m_containerId;
    header->m_submodelCount = tables.m_submodelCount;
    header->m_submodels.m_offset = where.m_submodelOffset;
    header->m_groupCount = tables.m_groupCount;
    header->m_groupOffset = where.m_groupOffset;
    header->m_textureSetOffset = where.m_textureSetOffset;
    header->m_indexBytes = tables.m_indexBytes;
    header->m_indices.m_offset = where.m_indexOffset;
    header->m_vertexBufferCount = tables.m_bufferCount;
    header->m_vertexBuffers.m_offset = where.m_vertexBufferOffset;
}
} // namespace

// Checks the spec, reserves the tables, then fills them in. Each step needs the offsets noted
// before it, so their order is fixed. A spec refused by CheckSpec leaves out untouched, while the
// group layout test comes after the writing and leaves the laid bytes in out.
bool ModelBlockWriter::Write(const ModelBlockSpec& spec, std::vector<uint8_t>& out, std::string& error,
                             ModelBlockLayout* layout)
{
    if (!CheckSpec(spec, error))
        return false;
    ModelBlockLayout where;
    // Drops what out held before and starts with a zeroed header, so offset 0 belongs to the
    // header and the first table follows it.
    out.assign(sizeof(ModelBlockHeader), 0);
    const BlockTables tables = ReserveTables(spec, out, where);
    WriteVertexBuffers(spec, out, where, tables.m_bufferCount);
    WriteGroups(spec, out, where, tables);
    WriteSubmodels(spec, out, where, tables);
    // Without this flag the lists, materials, textures and both extra tables of the spec are not
    // written.
    if (spec.m_textureSet)
    {
        const TextureSetTables textureSet = LayTextureSet(spec, out, where);
        WriteMaterials(spec, out, where, textureSet);
        WriteDescriptorsAndTables(spec, out, where, textureSet);
    }
    WriteHeader(spec, out, where, tables);
    // 24-byte groups are told from 56-byte ones by the first word at the long stride.
    if (!spec.m_longGroups && tables.m_groupCount != 0 && LooksLong(out, where.m_groupOffset, tables.m_groupCount))
    {
        // The test needs the finished bytes, since the words at the long stride may belong to
        // other groups or to data after the table.
        error = "24-byte groups whose words read as the 56-byte layout";
        return false;
    }
    // Callers that do not need the offsets pass null. On failure the layout is left as it was.
    if (layout != nullptr)
        *layout = where;
    return true;
}

// Makes a DXT1 texture of one colour. The lambda is handed a run of bytes and its length, and
// fills whole blocks only.
ModelTextureSpec ModelBlockWriter::MakeDxt1Texture(uint32_t width, uint32_t height, uint16_t colour565)
{
    DdsImageShape shape;
    shape.m_width = width;
    shape.m_height = height;
    shape.m_format = EFormat_Dxt1;
    ModelTextureSpec texture;
    texture.m_image = DdsDataWriter::Write(shape, [colour565](uint32_t, uint32_t, uint8_t* bytes, uint64_t count) {
        // Both end points the colour, every selector 0.
        for (uint64_t at = 0; at + DdsLayout::kDxt1BlockBytes <= count; at += DdsLayout::kDxt1BlockBytes)
        {
            // In DXT1 two equal end points select the mode in which selector 3 means transparent
            // black, while selector 0 gives the first end point. The zeroed selectors therefore
            // keep each texel at the colour.
            std::memcpy(bytes + at, &colour565, sizeof(colour565));
            std::memcpy(bytes + at + sizeof(colour565), &colour565, sizeof(colour565));
            std::memset(bytes + at + kDxt1BlockColourBytes, 0, DdsLayout::kDxt1BlockBytes - kDxt1BlockColourBytes);
        }
    });
    texture.m_width = width;
    texture.m_height = height;
    texture.m_format = EFormat_Dxt1;
    return texture;
}

// Makes an uncompressed texture of one colour. It sets no format, so the defaults of the image
// shape and of the texture spec have to agree. Each value is copied in machine order, which on a
// little-endian machine is blue, green, red, alpha.
ModelTextureSpec ModelBlockWriter::MakeArgbTexture(uint32_t width, uint32_t height, uint32_t argb)
{
    DdsImageShape shape;
    shape.m_width = width;
    shape.m_height = height;
    ModelTextureSpec texture;
    texture.m_image = DdsDataWriter::Write(shape, [argb](uint32_t, uint32_t, uint8_t* bytes, uint64_t count) {
        for (uint64_t at = 0; at + sizeof(argb) <= count; at += sizeof(argb))
            std::memcpy(bytes + at, &argb, sizeof(argb));
    });
    texture.m_width = width;
    texture.m_height = height;
    return texture;
}

// Like the one-colour form, but asks the callback for each texel.
ModelTextureSpec ModelBlockWriter::MakeArgbTexture(uint32_t width, uint32_t height,
                                                   const std::function<uint32_t(uint32_t x, uint32_t y)>& texel)
{
    DdsImageShape shape;
    shape.m_width = width;
    shape.m_height = height;
    ModelTextureSpec texture;
    texture.m_image = DdsDataWriter::Write(shape, [&](uint32_t, uint32_t, uint8_t* bytes, uint64_t count) {
        for (uint64_t at = 0; at * 4 + 4 <= count; ++at)
        {
            // Here at counts texels and not bytes, row by row: with width 4, texel 6 is x 2, y 1.
            const uint32_t argb = texel(uint32_t(at % width), uint32_t(at / width));
            std::memcpy(bytes + at * 4, &argb, sizeof(argb));
        }
    });
    texture.m_width = width;
    texture.m_height = height;
    return texture;
}

// Makes a square cube map with one colour for each face.
ModelTextureSpec ModelBlockWriter::MakeArgbCubeTexture(uint32_t side, const std::array<uint32_t, 6>& colours)
{
    DdsImageShape shape;
    shape.m_width = side;
    shape.m_height = side;
    shape.m_cubeMap = true;
    ModelTextureSpec texture;
    texture.m_image = DdsDataWriter::Write(shape, [&colours](uint32_t face, uint32_t, uint8_t* bytes, uint64_t count) {
        // The face number passed to the lambda is the index into the six colours, so their order
        // is the order of the faces in the image.
        for (uint64_t at = 0; at + 4 <= count; at += 4)
            std::memcpy(bytes + at, &colours[face], 4);
    });
    texture.m_width = side;
    texture.m_height = side;
    // This flag makes LayTextureSet count one descriptor for each face. It has to match the
    // shape's flag above, which governs the image data.
    texture.m_cubeMap = true;
    return texture;
}
