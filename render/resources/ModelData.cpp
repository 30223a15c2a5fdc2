/*
 * Checks a model block once, in full, so that its users can follow its tables without checking
 * bounds again. Attach runs the readers in a fixed order: vertex buffers and indices, then groups,
 * then submodels with their draw lists, then the texture set, each relying on counts the earlier
 * ones established. Offsets in the block become plain indices into side tables, while the larger
 * records are read in place through pointers. The block must therefore outlive the attachment. The
 * first failure clears everything and is returned as the reason.
 */
#include "render/resources/ModelData.h"

#include "render/device/DdsData.h"
#include "render/device/VertexDeclarations.h"

#include <algorithm>

namespace
{
/// Whether `offset` names whole record `index` of a table of `count` records of `bytes` at `base`.
bool RecordIndex(uint32_t offset, uint32_t base, uint32_t bytes, uint32_t count, uint32_t& index)
{
    // The first test keeps the unsigned subtraction from wrapping. For 4 records of 16 bytes at
    // 0x40, offset 0x60 is record 2, 0x68 falls inside a record and is refused, and 0x80 would be
    // record 4 and is refused by the count.
    if (offset < base || (offset - base) % bytes != 0)
        return false;
    index = (offset - base) / bytes;
    // The index is written even when it is past the count, so callers may use it only on true.
    return index < count;
}

/// The vertex format of a model's buffers, by the type of its first submodel.
uint32_t FormatForSubmodelType(uint8_t type)
{
    // Types without a case of their own, static ones included, take format 4.
    switch (type)
    {
    case ModelFormat::kSubmodelTypeMorphing:
        return 7;
    case ModelFormat::kSubmodelTypeSkinned:
        return 6;
    case ModelFormat::kSubmodelTypeParticle:
        return 8;
    default:
        return 4;
    }
}
}

const char* DescribeModelDataResult(EModelDataResult result)
{
    // There is no default case, so a compiler can warn when a new result lacks a text; a value
    // outside the enum falls through to the last return.
    switch (result)
    {
    case EModelDataResult_Ok: return "ok";
    case EModelDataResult_TooShort: return "shorter than the block header";
    case EModelDataResult_BadContainerId: return "container id past 16 bits";
    case EModelDataResult_BadSubmodels: return "submodel table outside the block";
    case EModelDataResult_BadVertexBuffers: return "vertex buffer descriptors outside the block";
    case EModelDataResult_TooManyVertexBuffers: return "more than ten vertex buffers";
    case EModelDataResult_BadVertexData: return "vertex data outside the block";
    case EModelDataResult_BadStride: return "vertex stride does not fit the format or the size";
    case EModelDataResult_BadIndexData: return "index data outside the block";
    case EModelDataResult_BadGroups: return "primitive group table outside the block";
    case EModelDataResult_BadGroupIndices: return "primitive group indices outside the index data";
    case EModelDataResult_BadDrawList: return "draw list entries outside the block";
    case EModelDataResult_BadDrawEntry: return "draw list entry names no whole group run";
    case EModelDataResult_BadVertexSlot: return "submodel names an empty vertex buffer slot";
    case EModelDataResult_IndexOutOfRange: return "index value past the vertex count";
    case EModelDataResult_BadTextureSet: return "texture set outside the block";
    case EModelDataResult_BadMaterialLists: return "material list outside the material table";
    case EModelDataResult_EmptyMaterialList: return "material list of no materials";
    case EModelDataResult_BadMaterials: return "material table or texture references out of place";
    case EModelDataResult_BadTable: return "texture set table outside the block";
    case EModelDataResult_BadTextureReferences: return "texture reference names no descriptor";
    case EModelDataResult_BadTextureImage: return "texture image outside the block or not a sound image";
    case EModelDataResult_BadCubeMap: return "cube map faces past the descriptors";
    }
    return "unknown";
}

void ModelData::Clear()
{
    *this = ModelData();
}

// Replaces whatever was attached before. Either the whole block checks out and the object
// describes it, or the object ends up empty and the result says why.
EModelDataResult ModelData::Attach(const DataBounds& block)
{
    Clear();
    m_block = block;
    const ModelBlockHeader* const header = block.At<ModelBlockHeader>(0);
    if (header == nullptr)
    {
        Clear();
        return EModelDataResult_TooShort;
    }
    // Set before the readers run, because each of them takes its offsets and counts from m_header.
    m_header = header;
    // Handles name containers by a 16-bit word; the all-ones word stands for none.
    EModelDataResult result = header->m_containerId > ModelFormat::kMaxContainerId && header->m_containerId != UINT32_MAX
                                  ? EModelDataResult_BadContainerId
                                  : EModelDataResult_Ok;
    // The order matters: groups need the index data, and submodels need both the groups and the
    // vertex counts.
    if (result == EModelDataResult_Ok)
        result = ReadVertexBuffers();
    if (result == EModelDataResult_Ok)
        result = ReadGroups();
    if (result == EModelDataResult_Ok)
        result = ReadSubmodels();
    if (result == EModelDataResult_Ok)
        result = ReadTextureSet();
    // Readers store results as they go, so a failure halfway must not leave a partly read block
    // visible.
    if (result != EModelDataResult_Ok)
        Clear();
    return result;
}

// Reads the vertex buffer descriptors, picks the vertex format and finds the index data. It also
// locates the submodel table, since the format depends on its first entry.
EModelDataResult ModelData::ReadVertexBuffers()
{
    const ModelBlockHeader& header = *m_header;
    // Checked before anything is indexed by buffer number; ModelContainer keeps a handle array of
    // exactly this size and fills it by the same number.
    if (header.m_vertexBufferCount > ModelFormat::kMaxVertexBuffers)
        return EModelDataResult_TooManyVertexBuffers;
    m_vertexBufferCount = header.m_vertexBufferCount;
    m_vertexBuffers = header.m_vertexBuffers.Get(m_block, m_vertexBufferCount);
    if (m_vertexBuffers == nullptr)
        return EModelDataResult_BadVertexBuffers;

    // The format follows the first submodel; its type byte is read here, checked with the table below.
    m_submodelCount = header.m_submodelCount;
    m_submodels = header.m_submodels.Get(m_block, m_submodelCount);
    if (m_submodels == nullptr)
        return EModelDataResult_BadSubmodels;
    // Without submodels there is no type to go by and the format is 0.
    m_vertexFormatId = m_submodelCount == 0 ? 0 : FormatForSubmodelType(m_submodels[0].m_type);
    // Only the first buffer decides, and its whole stride word is compared, without the mask used
    // below.
    m_screenVertices = m_vertexBufferCount != 0 && m_vertexBuffers[0].m_strideWord == ModelFormat::kScreenVertexStride;

    const uint32_t formatStride = GetVertexFormatStride(m_vertexFormatId);
    for (uint32_t i = 0; i < m_vertexBufferCount; ++i)
    {
        const ModelVertexBufferRecord& buffer = m_vertexBuffers[i];
        // An empty buffer is allowed and keeps its slot number; ReadSubmodels refuses a submodel
        // that tries to draw from it.
        if (buffer.m_bytes == 0)
            continue;
        // Zero sizes were skipped above, so an empty slice can only mean that the range leaves the
        // block.
        if (m_block.Slice(buffer.m_dataOffset, buffer.m_bytes).IsEmpty())
            return EModelDataResult_BadVertexData;
        const uint32_t stride = buffer.m_strideWord & ModelFormat::kStrideMask;
        // Stored vertices are in the layout of the format they become (a block without submodels
        // keeps whatever stride it has).
        if (stride == 0 || buffer.m_bytes % stride != 0 || (formatStride != 0 && stride != formatStride))
            return EModelDataResult_BadStride;
        // The stride divides the size exactly here: 640 bytes at stride 32 are 20 vertices, so 19
        // is the highest index a group may use with this buffer.
        m_vertexCounts[i] = buffer.m_bytes / stride;
    }

    // Without index data the count stays 0, and ReadGroups then refuses any group.
    if (header.m_indexBytes != 0)
    {
        if (header.m_indexBytes % ModelFormat::kIndexBytes != 0)
            return EModelDataResult_BadIndexData;
        m_indexCount = header.m_indexBytes / ModelFormat::kIndexBytes;
        m_indices = header.m_indices.Get(m_block, m_indexCount);
        if (m_indices == nullptr)
            return EModelDataResult_BadIndexData;
    }
    return EModelDataResult_Ok;
}

// Turns either of the two stored group layouts into one ModelGroupInfo table and records the
// lowest and highest index each group uses.
EModelDataResult ModelData::ReadGroups()
{
    const ModelBlockHeader& header = *m_header;
    const uint32_t count = header.m_groupCount;
    // A block without groups is valid; draw entries that name groups are refused later.
    if (count == 0)
        return EModelDataResult_Ok;
    // The long layout is recognised by its first word, read with the long stride.
    const ModelLongGroupRecord* const longGroups = m_block.At<ModelLongGroupRecord>(header.m_groupOffset, count);
    // Every record must carry one of the two tags. A single mismatch, or a table too short for
    // long records, makes the whole table be read with the short layout.
    m_longGroups = longGroups != nullptr && std::all_of(longGroups, longGroups + count, [](const ModelLongGroupRecord& group) {
                       return group.m_layoutTag == ModelFormat::kLongGroupTagStrip ||
                              group.m_layoutTag == ModelFormat::kLongGroupTagAlternate;
                   });
    const ModelShortGroupRecord* const shortGroups =
        m_longGroups ? nullptr : m_block.At<ModelShortGroupRecord>(header.m_groupOffset, count);
    if (!m_longGroups && shortGroups == nullptr)
        return EModelDataResult_BadGroups;

    m_groups.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        ModelGroupInfo& group = m_groups[i];
        uint32_t indexBytes = 0;
        if (m_longGroups)
        {
            group.m_indexStart = longGroups[i].m_indexStart;
            indexBytes = longGroups[i].m_indexBytes;
            group.m_materialHandle = longGroups[i].m_materialHandle;
            group.m_pending = longGroups[i].m_pending == 1;
        }
        else
        {
            group.m_indexStart = shortGroups[i].m_indexStart;
            indexBytes = shortGroups[i].m_indexBytes;
            group.m_materialHandle = shortGroups[i].m_materialHandle;
        }
        group.m_indexCount = indexBytes / ModelFormat::kIndexBytes;
        // A strip needs three indices for its first triangle.
        if (indexBytes % ModelFormat::kIndexBytes != 0 || group.m_indexCount < 3 || group.m_indexStart > m_indexCount ||
            group.m_indexCount > m_indexCount - group.m_indexStart)
            return EModelDataResult_BadGroupIndices;
        const uint16_t* const first = m_indices + group.m_indexStart;
        // At least three indices are present, so both iterators point at real values. The range is
        // inclusive at both ends and is what BuildGroup and the vertex check in ReadSubmodels use.
        const auto [low, high] = std::minmax_element(first, first + group.m_indexCount);
        group.m_minIndex = *low;
        group.m_maxIndex = *high;
    }
    return EModelDataResult_Ok;
}

// Flattens the draw lists of all submodels into m_entries and checks that each entry names an
// existing run of groups whose indices fit the submodel's vertex buffer.
EModelDataResult ModelData::ReadSubmodels()
{
    // Entries name groups by byte offset, so the record size of the layout chosen in ReadGroups is
    // needed to turn an offset into an index.
    const uint32_t groupBytes = m_longGroups ? ModelFormat::kLongGroupBytes : ModelFormat::kShortGroupBytes;
    const uint32_t groupCount = uint32_t(m_groups.size());
    // Each list takes two words: the position of its first entry in m_entries and its entry count.
    m_listFirstEntry.assign(size_t(m_submodelCount) * ModelFormat::kDrawListCount * 2, 0);
    // The totals are 64 bits wide so that adding up many large stored counts cannot wrap past the
    // limits below.
    uint64_t entryTotal = 0;
    uint64_t referenceTotal = 0;
    for (uint32_t s = 0; s < m_submodelCount; ++s)
    {
        const ModelSubmodelRecord& submodel = m_submodels[s];
        const uint32_t slot = submodel.m_vertexBufferSlot;
        for (uint32_t list = 0; list < ModelFormat::kDrawListCount; ++list)
        {
            const ModelDrawListRecord& record = submodel.m_drawLists[list];
            // With N draw lists per submodel, list 1 of submodel 2 sits at (2N + 1) * 2.
            // GetDrawEntries uses the same formula, so the two must change together.
            const size_t at = (size_t(s) * ModelFormat::kDrawListCount + list) * 2;
            // Taken before this list's entries are appended, so it names the first of them.
            m_listFirstEntry[at] = uint32_t(m_entries.size());
            m_listFirstEntry[at + 1] = record.m_entryCount;
            if (record.m_entryCount == 0)
                continue;
            const ModelDrawEntryRecord* const entries = record.m_entries.Get(m_block, record.m_entryCount);
            // Lists may share entries, but not without bound: no more entries in all than the
            // block holds, so the work of reading a block stays in proportion to its size.
            entryTotal += record.m_entryCount;
            if (entries == nullptr || entryTotal > m_block.Size() / sizeof(ModelDrawEntryRecord))
                return EModelDataResult_BadDrawList;
            for (uint32_t e = 0; e < record.m_entryCount; ++e)
            {
                ModelDrawEntryInfo info;
                info.m_groupCount = entries[e].GetGroupCount();
                // Entries of morphing submodels carry no flags.
                info.m_flags = submodel.m_type == ModelFormat::kSubmodelTypeMorphing ? 0 : entries[e].GetFlags();
                // An entry of no groups is kept, but its group offset is not looked at.
                if (info.m_groupCount != 0)
                {
                    // Each group is drawn by at most as many entries as there are draw lists.
                    referenceTotal += info.m_groupCount;
                    // RecordIndex runs first and leaves m_firstGroup below groupCount, so the
                    // subtraction after it cannot wrap: with 10 groups, a run starting at 8 may
                    // hold at most 2. The limit on references also bounds the work of the loop
                    // over groups below.
                    if (!RecordIndex(entries[e].GetGroupOffset(), m_header->m_groupOffset, groupBytes, groupCount,
                                     info.m_firstGroup) ||
                        info.m_groupCount > groupCount - info.m_firstGroup ||
                        referenceTotal > uint64_t(groupCount) * ModelFormat::kDrawListCount)
                        return EModelDataResult_BadDrawEntry;
                    // Every index the submodel's groups draw must name a vertex of its buffer.
                    if (slot >= m_vertexBufferCount || m_vertexBuffers[slot].m_bytes == 0)
                        return EModelDataResult_BadVertexSlot;
                    // A group shared by submodels is checked against each one's own buffer, as the
                    // same indices may fit one and not another.
                    for (uint32_t g = info.m_firstGroup; g < info.m_firstGroup + info.m_groupCount; ++g)
                    {
                        if (m_groups[g].m_maxIndex >= m_vertexCounts[slot])
                            return EModelDataResult_IndexOutOfRange;
                    }
                }
                // Entries are pushed even when they draw nothing; a list's entries must stay
                // contiguous and match the count stored for it.
                m_entries.push_back(info);
            }
        }
    }
    return EModelDataResult_Ok;
}

// Sets count in every case, to 0 for an unknown submodel or list, so callers can loop over the
// result without testing the pointer. The pointer leads into m_entries and lasts until the next
// Attach or Clear.
const ModelDrawEntryInfo* ModelData::GetDrawEntries(uint32_t submodel, uint32_t list, uint32_t& count) const
{
    count = 0;
    if (submodel >= m_submodelCount || list >= ModelFormat::kDrawListCount)
        return nullptr;
    const size_t at = (size_t(submodel) * ModelFormat::kDrawListCount + list) * 2;
    count = m_listFirstEntry[at + 1];
    return count == 0 ? nullptr : m_entries.data() + m_listFirstEntry[at];
}

// The table itself must lie within the texture set, while the targets of its entries may lie
// anywhere in the block; hence the two different bounds.
EModelDataResult ModelData::ReadTable(const OffsetPointer<SelfRelativePointer<uint8_t>>& table, uint32_t count)
{
    // With no entries the table's offset is not looked at, whatever it holds.
    if (count == 0)
        return EModelDataResult_Ok;
    const SelfRelativePointer<uint8_t>* const entries = table.Get(m_textureSetBounds, count);
    if (entries == nullptr)
        return EModelDataResult_BadTable;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Each entry counts from itself and may name anything in the block; 0 names nothing.
        if (!entries[i].IsNull() && entries[i].Get(m_block) == nullptr)
            return EModelDataResult_BadTable;
    }
    return EModelDataResult_Ok;
}

// Checks the texture set from materials to images and replaces its offsets with indices: materials
// to references, references to descriptors, lists to materials.
EModelDataResult ModelData::ReadTextureSet()
{
    const uint32_t offset = m_header->m_textureSetOffset;
    // Offset 0 means the model has no textures, which is not an error.
    if (offset == 0)
        return EModelDataResult_Ok;
    // The header is read in place, so it must be aligned. The size test keeps the subtraction in
    // the next step from wrapping.
    if (offset % alignof(ModelTextureSetHeader) != 0 || offset >= m_block.Size())
        return EModelDataResult_BadTextureSet;
    // Offsets inside the set count from the set's own start, so they are resolved against this
    // slice and not against the block.
    m_textureSetBounds = m_block.Slice(offset, m_block.Size() - offset);
    m_textureSet = m_textureSetBounds.At<ModelTextureSetHeader>(0);
    if (m_textureSet == nullptr)
        return EModelDataResult_BadTextureSet;
    const ModelTextureSetHeader& set = *m_textureSet;
    const DataBounds& bounds = m_textureSetBounds;

    // Materials, then the references they name, then the descriptors those name.
    m_materialCount = set.m_materialCount;
    m_materials = set.m_materials.Get(bounds, m_materialCount);
    if (m_materials == nullptr)
        return EModelDataResult_BadMaterials;
    const OffsetPointer<ModelTextureDescriptor>* const references = set.m_references.Get(bounds, set.m_referenceCount);
    if (references == nullptr)
        return EModelDataResult_BadTextureReferences;
    // Becomes the highest descriptor index in use plus one: references to descriptors 0, 3 and 1
    // give 4.
    uint32_t textureCount = 0;
    m_referenceDescriptors.resize(set.m_referenceCount);
    for (uint32_t r = 0; r < set.m_referenceCount; ++r)
    {
        const uint32_t descriptorOffset = references[r].m_offset;
        uint32_t index = 0;
        // The first test guards the subtraction, the second demands the start of a whole
        // descriptor, and the third makes sure the descriptor lies within the set.
        if (descriptorOffset < set.m_descriptors.m_offset ||
            (descriptorOffset - set.m_descriptors.m_offset) % sizeof(ModelTextureDescriptor) != 0 ||
            references[r].Get(bounds) == nullptr)
            return EModelDataResult_BadTextureReferences;
        index = uint32_t((descriptorOffset - set.m_descriptors.m_offset) / sizeof(ModelTextureDescriptor));
        m_referenceDescriptors[r] = index;
        textureCount = std::max(textureCount, index + 1);
    }
    m_materialTextures.resize(m_materialCount);
    for (uint32_t m = 0; m < m_materialCount; ++m)
    {
        const ModelMaterialRecord& material = m_materials[m];
        // Offset 0 means no extra data; any other must point inside the set.
        if (material.m_extraOffset != 0 && bounds.At<uint8_t>(material.m_extraOffset) == nullptr)
            return EModelDataResult_BadMaterials;
        if (material.m_references.m_offset == 0)
            continue;   // untextured
        uint32_t first = 0;
        // RecordIndex must succeed before first is used: it is then below the reference count, so
        // the subtraction cannot wrap and the run ends within the table.
        if (!RecordIndex(material.m_references.m_offset, set.m_references.m_offset,
                         sizeof(OffsetPointer<ModelTextureDescriptor>), set.m_referenceCount, first) ||
            material.m_referenceCount > set.m_referenceCount - first)
            return EModelDataResult_BadMaterials;
        m_materialTextures[m] = {first, material.m_referenceCount};
    }

    const ModelMaterialListRecord* const lists = set.m_lists.Get(bounds, set.m_listCount);
    if (lists == nullptr)
        return EModelDataResult_BadMaterialLists;
    m_lists.resize(set.m_listCount);
    for (uint32_t l = 0; l < set.m_listCount; ++l)
    {
        ModelMaterialListInfo& list = m_lists[l];
        list.m_materialCount = lists[l].m_materialCount;
        list.m_flags = lists[l].m_flags;
        list.m_rate = lists[l].m_rate;
        // Material i of a list is i modulo its count: a list of none has no answer.
        if (list.m_materialCount == 0)
            return EModelDataResult_EmptyMaterialList;
        // The list's materials must be one whole run in the material table. With 8 materials, a
        // list starting at 6 may name 2 but not 3.
        if (!RecordIndex(lists[l].m_materials.m_offset, set.m_materials.m_offset, sizeof(ModelMaterialRecord),
                         m_materialCount, list.m_firstMaterial) ||
            list.m_materialCount > m_materialCount - list.m_firstMaterial)
            return EModelDataResult_BadMaterialLists;
    }

    EModelDataResult result = ReadTable(set.m_tableA, set.m_tableACount);
    if (result != EModelDataResult_Ok)
        return result;
    // The count is published only after every entry has been checked.
    m_tableACount = set.m_tableACount;
    // When table B is not in use its offset and count are ignored altogether, so they may hold
    // anything.
    if (set.m_tableBInUse != 0)
    {
        result = ReadTable(set.m_tableB, set.m_tableBCount);
        if (result != EModelDataResult_Ok)
            return result;
        m_tableBCount = set.m_tableBCount;
    }

    // Must come before the image loop, as it sets m_descriptors, which GetDescriptorImage reads.
    result = ReadCubeMaps(textureCount);
    if (result != EModelDataResult_Ok)
        return result;
    for (uint32_t d = 0; d < GetTextureCount(); ++d)
    {
        DdsImageInfo info;
        // The offset is tested first because GetDescriptorImage subtracts it from the size.
        // Reading each image here refuses the block at once, before any texture is made from it.
        if (set.m_imageOffset > bounds.Size() || ReadDdsImage(GetDescriptorImage(d), info) != EDdsResult_Ok)
            return EModelDataResult_BadTextureImage;
    }
    return EModelDataResult_Ok;
}

// Finds the cube maps among the material lists, extends the descriptor count to cover all their
// faces, and records which descriptor owns each face.
EModelDataResult ModelData::ReadCubeMaps(uint32_t textureCount)
{
    // A cube map's faces are its descriptor and the five after it, all naming its image; they
    // count as textures of the block even when no reference names them.
    std::vector<uint32_t> starts;
    for (const ModelMaterialListInfo& list : m_lists)
    {
        // A list counts as a cube when it has exactly kCubeFaces materials and does not carry the
        // flag that says otherwise.
        if (list.m_materialCount != ModelFormat::kCubeFaces || (list.m_flags & ModelFormat::kListFlagNotCube) != 0)
            continue;
        const ModelMaterialTextures& textures = m_materialTextures[list.m_firstMaterial];
        if (textures.m_referenceCount == 0)
            continue;
        // The first reference of the first material gives the starting descriptor; the other
        // materials of the list are not consulted.
        const uint32_t start = m_referenceDescriptors[textures.m_firstReference];
        if (std::find(starts.begin(), starts.end(), start) != starts.end())
            continue;   // another list names the same cube
        starts.push_back(start);
        // A cube starting at descriptor 4 needs descriptors 4 to 9, so the count rises to at least
        // 10 even if references stop at 4.
        textureCount = std::max(textureCount, start + ModelFormat::kCubeFaces);
    }
    if (textureCount != 0)
    {
        // The whole array is checked in one go, now that the count includes faces no reference has
        // vouched for.
        m_descriptors = m_textureSet->m_descriptors.Get(m_textureSetBounds, textureCount);
        // The references were already checked one by one, so when there are cubes the extra faces
        // are taken as the cause.
        if (m_descriptors == nullptr)
            return starts.empty() ? EModelDataResult_BadTextureReferences : EModelDataResult_BadCubeMap;
    }
    m_cubeStart.assign(textureCount, 0);
    // Every descriptor starts as its own owner; only faces 1 to 5 of a cube are handed to another.
    m_textureOwner.resize(textureCount);
    for (uint32_t d = 0; d < textureCount; ++d)
        m_textureOwner[d] = d;
    for (uint32_t start : starts)
    {
        const ModelTextureDescriptor& first = m_descriptors[start];
        for (uint32_t face = 0; face < ModelFormat::kCubeFaces; ++face)
        {
            const ModelTextureDescriptor& descriptor = m_descriptors[start + face];
            // Both tests are needed to catch overlapping cubes in either order. If cube 0 is
            // marked first, cube 4 finds that descriptor 4 belongs to 0. If cube 4 is marked
            // first, descriptor 4 still owns itself, and only its start mark stops cube 0.
            if (m_textureOwner[start + face] != start + face || m_cubeStart[start + face] != 0 ||
                descriptor.m_imageOffset != first.m_imageOffset || descriptor.m_imageBytes != first.m_imageBytes)
                return EModelDataResult_BadCubeMap;
        }
        // Marked only after all six faces have passed, so that a cube's own marks do not fail its
        // own check.
        m_cubeStart[start] = 1;
        // The first face keeps itself as owner, so following the owner of any face leads to the
        // descriptor that stands for the cube.
        for (uint32_t face = 1; face < ModelFormat::kCubeFaces; ++face)
            m_textureOwner[start + face] = start;
    }
    return EModelDataResult_Ok;
}

// The offsets nest: with the image area at 0x1000 in the set, a descriptor offset of 0x200 names
// the bytes at 0x1200 from the set's start. The index must be below the texture count and the
// image area's offset must not exceed the set's size; neither is checked here.
DataBounds ModelData::GetDescriptorImage(uint32_t index) const
{
    const ModelTextureDescriptor& descriptor = m_descriptors[index];
    const DataBounds images = m_textureSetBounds.Slice(m_textureSet->m_imageOffset,
                                                       m_textureSetBounds.Size() - m_textureSet->m_imageOffset);
    return images.Slice(descriptor.m_imageOffset, descriptor.m_imageBytes);
}
