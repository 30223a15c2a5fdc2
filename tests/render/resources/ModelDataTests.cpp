/*
 * Checks that ModelData accepts the blocks ModelBlockWriter produces, reads back the values that
 * went in, and refuses cut, damaged or contradictory blocks. The usual path is a ModelBlockSpec,
 * changed as the test needs, written to bytes by WriteModelData, then handed to Attach as a
 * DataBounds, after which the getters are compared with the spec. SmallSpec is the shared starting
 * point, so its counts and values (five vertices, five indices, one of each record) are repeated
 * as literals in the expectations and in the damage table. The damage cases go one step further:
 * they overwrite bytes of the finished block at positions reported in ModelBlockLayout, producing
 * input the writer itself need not be able to make.
 */
#include "render/device/DdsData.h"
#include "render/resources/ModelData.h"

#include "tools/content/DemoModelData.h"
#include "tools/content/ModelBlockWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
/// A small textured model: one submodel of one strip group over a format-4 buffer, one material
/// list, one DXT1 texture, and one entry in each tool table.
ModelBlockSpec SmallSpec()
{
    // Tests depend on these exact numbers. Adding a vertex, for example, would make index 5 valid
    // and break the damage case that expects it to be refused.
    ModelBlockSpec spec;
    spec.m_vertexBuffers.resize(1);
    // Five vertices of 60 bytes each, 300 bytes in all. The buffer is sized in bytes, and the
    // vertex count of 5 read back later comes from dividing by the 60-byte stride of format 4.
    spec.m_vertexBuffers[0].m_vertices.assign(60 * 5, 0);
    // The highest index is 4, the last of the five vertices, so raising any index by even one past
    // it leaves the buffer.
    spec.m_indices = {0, 1, 2, 3, 4};
    // Index start 0, five indices, then the material handle. A start of 5 would not do here, since
    // short groups starting there can be taken for long ones.
    spec.m_groups.push_back({0, 5, 0xFFFD0000u});
    ModelSubmodelSpec submodel;
    submodel.m_type = 1;
    submodel.m_userByte = 9;
    submodel.m_boxMin[0] = -1.0f;
    submodel.m_boxMax[0] = 2.0f;
    // First group 0, one group, flags 0x7. Only list 0 gets an entry; the other lists stay empty,
    // and the read-back test relies on that for list 5.
    submodel.m_drawLists[0].push_back({0, 1, 0x7});
    submodel.m_listMasks[0] = 3;
    spec.m_submodels.push_back(submodel);
    spec.m_textureSet = true;
    spec.m_textures.push_back(ModelBlockWriter::MakeDxt1Texture(8, 8, 0xF800));
    ModelMaterialSpec material;
    material.m_typeWord = 1;
    material.m_textures = {0};
    material.m_sortValue = 77;
    spec.m_materials.push_back(material);
    // The list starts at material 0 and takes one material. Its flag 0x10 is the one that keeps a
    // list from being treated as a cube map.
    spec.m_lists.push_back({0, 1, 0x10, 0.0f});
    spec.m_tableA = {0};
    spec.m_tableB = {4};
    return spec;
}

// Turns a spec into bytes and fails the running test if the writer refuses it. The check is an
// EXPECT because gtest's ASSERT macros need a function returning void; after a failure the test
// therefore carries on with whatever the writer left in the block. Pass a layout when the test
// needs to know where the records landed.
std::vector<uint8_t> WriteModelData(const ModelBlockSpec& spec, ModelBlockLayout* layout = nullptr)
{
    std::vector<uint8_t> block;
    std::string error;
    EXPECT_TRUE(ModelBlockWriter::Write(spec, block, error, layout)) << error;
    return block;
}

// Overwrites four bytes in the host's byte order. Copying with memcpy allows any offset, aligned
// or not. There is no bounds check, so the caller must keep at + 4 within the block.
void PutWord(std::vector<uint8_t>& block, uint32_t at, uint32_t value)
{
    std::memcpy(block.data() + at, &value, sizeof(value));
}

// Counterpart of PutWord with the same precondition. Damage cases use it to shift an existing
// offset by a small amount instead of replacing it.
uint32_t GetWord(const std::vector<uint8_t>& block, uint32_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, block.data() + at, sizeof(value));
    return value;
}

TEST(ModelDataTest, AWrittenBlockReadsBackAsWritten)
{
    ModelBlockLayout layout;
    const std::vector<uint8_t> block = WriteModelData(SmallSpec(), &layout);
    ModelData data;
    // An ASSERT, because every getter below needs an attached block.
    ASSERT_EQ(data.Attach(DataBounds(block.data(), block.size())), EModelDataResult_Ok);

    ASSERT_EQ(data.GetSubmodelCount(), 1u);
    const ModelSubmodelRecord& submodel = data.GetSubmodel(0);
    EXPECT_EQ(submodel.m_userByte, 9);
    // Corner 0 carries the box minimum in x and corner 1 the maximum, so the eight corners are
    // expanded from the two points in the spec. The fourth component, checked on corner 7, is 1.
    EXPECT_EQ(submodel.m_boxCorners[0][0], -1.0f);
    EXPECT_EQ(submodel.m_boxCorners[1][0], 2.0f);
    EXPECT_EQ(submodel.m_boxCorners[7][3], 1.0f);
    uint32_t count = 0;
    const ModelDrawEntryInfo* entries = data.GetDrawEntries(0, 0, count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(entries[0].m_firstGroup, 0u);
    EXPECT_EQ(entries[0].m_groupCount, 1u);
    EXPECT_EQ(entries[0].m_flags, 0x7);
    // List 5 was given no entries, and an empty list yields a null pointer.
    EXPECT_EQ(data.GetDrawEntries(0, 5, count), nullptr);

    EXPECT_FALSE(data.HasLongGroups());
    ASSERT_EQ(data.GetGroupCount(), 1u);
    EXPECT_EQ(data.GetGroup(0).m_indexCount, 5u);
    EXPECT_EQ(data.GetGroup(0).m_materialHandle, 0xFFFD0000u);
    // The spec has no field set for this; it is the largest of the group's indices 0 to 4.
    EXPECT_EQ(data.GetGroup(0).m_maxIndex, 4u);
    EXPECT_EQ(data.GetVertexFormatId(), 4u);
    EXPECT_EQ(data.GetVertexCount(0), 5u);
    EXPECT_EQ(data.GetIndexCount(), 5u);

    ASSERT_TRUE(data.HasTextureSet());
    EXPECT_EQ(data.GetMaterialListCount(), 1u);
    EXPECT_EQ(data.GetMaterial(0).m_sortValue, 77);
    EXPECT_EQ(data.GetMaterialTextures(0).m_referenceCount, 1u);
    EXPECT_EQ(data.GetTextureCount(), 1u);
    EXPECT_FALSE(data.IsCubeStart(0));
    DdsImageInfo info;
    ASSERT_EQ(ReadDdsImage(data.GetDescriptorImage(0), info), EDdsResult_Ok);
    EXPECT_EQ(info.m_width, 8u);
    EXPECT_EQ(data.GetTableACount(), 1u);
    EXPECT_EQ(data.GetTableBCount(), 1u);
}

TEST(ModelDataTest, LongGroupsKeepTheirPendingBytes)
{
    // Two groups share one index array: group 0 takes indices 0 to 4 and group 1 takes 5 to 7,
    // which hold the values 2, 3 and 4. The minimum index of group 1 is therefore 2, although its
    // start is 5. The last number of each group is its pending value, 1 and 0.
    ModelBlockSpec spec = SmallSpec();
    spec.m_longGroups = true;
    spec.m_indices = {0, 1, 2, 3, 4, 2, 3, 4};
    spec.m_groups = {{0, 5, 0xFFFD0000u, 5, 1}, {5, 3, 0xFFFD0000u, 6, 0}};
    // The single entry is widened to cover both groups, starting at group 0.
    spec.m_submodels[0].m_drawLists[0] = {{0, 2, 0}};
    const std::vector<uint8_t> block = WriteModelData(spec);
    ModelData data;
    ASSERT_EQ(data.Attach(DataBounds(block.data(), block.size())), EModelDataResult_Ok);
    EXPECT_TRUE(data.HasLongGroups());
    EXPECT_TRUE(data.GetGroup(0).m_pending);
    EXPECT_FALSE(data.GetGroup(1).m_pending);
    EXPECT_EQ(data.GetGroup(1).m_indexStart, 5u);
    EXPECT_EQ(data.GetGroup(1).m_minIndex, 2u);
}

TEST(ModelDataTest, TheWriterRefusesShortGroupsThatReadAsLongOnes)
{
    ModelBlockSpec spec = SmallSpec();
    // Twenty indices make the range 5 to 7 valid, so the refusal cannot come from a group running
    // past its index data.
    spec.m_indices.assign(20, 0);
    spec.m_groups = {{5, 3, 0}};   // index start 5 is also the long layout's tag
    std::vector<uint8_t> block;
    std::string error;
    EXPECT_FALSE(ModelBlockWriter::Write(spec, block, error));
    EXPECT_FALSE(error.empty());
}

TEST(ModelDataTest, TheDemoModelsAttach)
{
    for (const ModelBlockSpec& spec : {DemoModelData::BoxSpec(), DemoModelData::GroundTileSpec(), DemoModelData::CarSpec()})
    {
        const std::vector<uint8_t> block = WriteModelData(spec);
        ModelData data;
        EXPECT_EQ(data.Attach(DataBounds(block.data(), block.size())), EModelDataResult_Ok);
    }
    const std::vector<uint8_t> car = WriteModelData(DemoModelData::CarSpec());
    ModelData data;
    // The counts below are read from this separate attach, since the objects in the loop are gone
    // by now.
    ASSERT_EQ(data.Attach(DataBounds(car.data(), car.size())), EModelDataResult_Ok);
    EXPECT_EQ(data.GetSubmodelCount(), DemoModelData::kCarSubmodels);
    EXPECT_EQ(data.GetMaterialListCount(), 2u);
}

TEST(ModelDataTest, EveryTruncationOfABlockIsRefused)
{
    const std::vector<uint8_t> block = WriteModelData(SmallSpec());
    // Starts at zero, so an empty block is covered too. Each prefix is copied into a vector of its
    // own size, so a read past the cut leaves the vector instead of quietly finding the rest of
    // the full block. Only refusal is checked, not the code, because the rule that fails first
    // changes with the length.
    for (size_t size = 0; size < block.size(); ++size)
    {
        // The last image ends the block, so every shorter block loses something it names.
        const std::vector<uint8_t> cut(block.begin(), block.begin() + std::ptrdiff_t(size));
        ModelData data;
        EXPECT_NE(data.Attach(DataBounds(cut.data(), cut.size())), EModelDataResult_Ok) << size;
        // A refused attach must leave the object unattached, not half filled.
        EXPECT_FALSE(data.IsAttached());
    }
}

TEST(ModelDataTest, ASixMaterialListMakesItsFirstTextureACubeMapOnlyWhenTheFacesFit)
{
    ModelBlockSpec spec = SmallSpec();
    // The cube texture becomes six descriptors, 0 to 5, and the plain texture the seventh, number
    // 6. That is why two textures in the spec read back as a count of 7.
    spec.m_textures = {ModelBlockWriter::MakeArgbCubeTexture(4, {1, 2, 3, 4, 5, 6}),
                       ModelBlockWriter::MakeArgbTexture(4, 4, 7)};
    ModelMaterialSpec face;
    face.m_textures = {0};
    spec.m_materials.assign(6, face);
    // One list over materials 0 to 5, all naming texture 0. The seventh material, which names the
    // plain texture, belongs to no list.
    spec.m_lists = {{0, 6, 0, 0.0f}};
    ModelMaterialSpec plain;
    plain.m_textures = {1};
    spec.m_materials.push_back(plain);
    const std::vector<uint8_t> block = WriteModelData(spec);
    ModelData data;
    ASSERT_EQ(data.Attach(DataBounds(block.data(), block.size())), EModelDataResult_Ok);
    EXPECT_EQ(data.GetTextureCount(), 7u);
    EXPECT_TRUE(data.IsCubeStart(0));
    // Descriptor 5 is the last face and is owned by descriptor 0, where the cube starts; an
    // ordinary texture such as 6 owns itself.
    EXPECT_EQ(data.GetTextureOwner(5), 0u);
    EXPECT_FALSE(data.IsCubeStart(6));
    EXPECT_EQ(data.GetTextureOwner(6), 6u);

    // With flag 0x10 the list is not a cube map.
    spec.m_lists[0].m_flags = ModelFormat::kListFlagNotCube;
    const std::vector<uint8_t> flagged = WriteModelData(spec);
    // The same object is attached again, so the cube mark from the earlier block must not survive.
    ASSERT_EQ(data.Attach(DataBounds(flagged.data(), flagged.size())), EModelDataResult_Ok);
    EXPECT_FALSE(data.IsCubeStart(0));

    // Six materials naming a lone texture: its faces would run past the descriptors.
    spec.m_lists[0].m_flags = 0;
    spec.m_textures = {ModelBlockWriter::MakeArgbTexture(4, 4, 7)};
    // Reassigning also drops the plain material, whose texture 1 no longer exists. One descriptor
    // remains, while a cube starting at 0 would need 0 to 5.
    spec.m_materials.assign(6, face);
    const std::vector<uint8_t> lone = WriteModelData(spec);
    EXPECT_EQ(data.Attach(DataBounds(lone.data(), lone.size())), EModelDataResult_BadCubeMap);
}

TEST(ModelDataTest, AGroupDrawnByMoreEntriesThanThereAreListsIsRefused)
{
    ModelBlockSpec spec = SmallSpec();
    // All seven entries name group 0 and sit in the same draw list, so the limit counts entries
    // per group, wherever they are. Seven is accepted and eight is refused.
    spec.m_submodels[0].m_drawLists[0].assign(7, {0, 1, 0});
    const std::vector<uint8_t> seven = WriteModelData(spec);
    ModelData data;
    EXPECT_EQ(data.Attach(DataBounds(seven.data(), seven.size())), EModelDataResult_Ok);
    spec.m_submodels[0].m_drawLists[0].assign(8, {0, 1, 0});
    const std::vector<uint8_t> eight = WriteModelData(spec);
    EXPECT_EQ(data.Attach(DataBounds(eight.data(), eight.size())), EModelDataResult_BadDrawEntry);
}

/// One damage done to a well-formed block, and the refusal expected.
struct DamageCase
{
    // Becomes the last part of the gtest test name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* m_name;
    // Changes the block in place and may also resize it. The layout describes the block as it was
    // before the damage.
    std::function<void(std::vector<uint8_t>&, const ModelBlockLayout&)> m_damage;
    EModelDataResult m_expected;
};

// Carries no state of its own; it exists so that TEST_P can fetch the current case through
// GetParam.
class ModelDataDamageTest : public testing::TestWithParam<DamageCase>
{
};

TEST_P(ModelDataDamageTest, IsRefused)
{
    // The block is written afresh for each case, so no damage carries over to the next.
    ModelBlockLayout layout;
    std::vector<uint8_t> block = WriteModelData(SmallSpec(), &layout);
    GetParam().m_damage(block, layout);
    ModelData data;
    // The streamed Attach runs only when the comparison fails, and repeats the call on the same
    // bytes to describe the result in the message.
    EXPECT_EQ(data.Attach(DataBounds(block.data(), block.size())), GetParam().m_expected)
        << DescribeModelDataResult(data.Attach(DataBounds(block.data(), block.size())));
}

// Byte offsets inside records.
constexpr uint32_t kSubmodelSlot = 0x18;
// Start of draw list 0 in a submodel record: the word here locates the entries and the word 4
// bytes later counts them.
constexpr uint32_t kSubmodelList0 = 0xA4;
constexpr uint32_t kSetListCount = 0x08;
// When this word is zero, the entries of table B are not checked.
constexpr uint32_t kSetTableBInUse = 0x2C;
constexpr uint32_t kSetTableA = 0x14;

// Literal offsets address the header at the start of the block; other positions come from the
// layout. Each case expects one particular code, so the order of checks in Attach matters when
// damage breaks several rules. IndexJustPastVertices changes byte 8 of the 16-bit indices, the
// fifth index, from 4 to 5, one past the last vertex. ImageLevelsTooMany claims 9 levels for an
// 8x8 image, which has at most 4 (8, 4, 2, 1). TableAEntryBeforeBlock stores a value that, added
// to the entry's own position, gives -1, one byte before the block.
const DamageCase kDamageCases[] = {
    {"HeaderCut", [](auto& b, auto&) { b.resize(0x40); }, EModelDataResult_TooShort},
    {"ContainerIdPast16Bits", [](auto& b, auto&) { PutWord(b, 0x04, 0x10000); }, EModelDataResult_BadContainerId},
    {"SubmodelCountHuge", [](auto& b, auto&) { PutWord(b, 0x08, 0x01000000); }, EModelDataResult_BadSubmodels},
    {"SubmodelTablePastEnd", [](auto& b, auto&) { PutWord(b, 0x0C, 0xFFFFFF00u); }, EModelDataResult_BadSubmodels},
    {"ElevenVertexBuffers", [](auto& b, auto&) { PutWord(b, 0x3C, 11); }, EModelDataResult_TooManyVertexBuffers},
    {"DescriptorsPastEnd", [](auto& b, auto&) { PutWord(b, 0x40, uint32_t(b.size())); }, EModelDataResult_BadVertexBuffers},
    {"VertexDataPastEnd", [](auto& b, auto& l) { PutWord(b, l.m_vertexBufferOffset + 8, uint32_t(b.size()) - 8); },
     EModelDataResult_BadVertexData},
    {"VertexBytesWrap", [](auto& b, auto& l) { PutWord(b, l.m_vertexBufferOffset + 4, 0xFFFFFFC4u); },
     EModelDataResult_BadVertexData},
    {"StrideZero", [](auto& b, auto& l) { PutWord(b, l.m_vertexBufferOffset + 12, 0); }, EModelDataResult_BadStride},
    {"StrideNotTheFormats", [](auto& b, auto& l) { PutWord(b, l.m_vertexBufferOffset + 12, 50); }, EModelDataResult_BadStride},
    {"IndexBytesOdd", [](auto& b, auto&) { PutWord(b, 0x34, 9); }, EModelDataResult_BadIndexData},
    {"IndexDataPastEnd", [](auto& b, auto&) { PutWord(b, 0x38, uint32_t(b.size()) - 2); }, EModelDataResult_BadIndexData},
    {"GroupTablePastEnd", [](auto& b, auto&) { PutWord(b, 0x1C, uint32_t(b.size())); }, EModelDataResult_BadGroups},
    {"GroupOfTwoIndices", [](auto& b, auto& l) { PutWord(b, l.m_groupOffset + 4, 4); }, EModelDataResult_BadGroupIndices},
    {"GroupPastIndexData", [](auto& b, auto& l) { PutWord(b, l.m_groupOffset, 3); }, EModelDataResult_BadGroupIndices},
    {"GroupStartWraps", [](auto& b, auto& l) { PutWord(b, l.m_groupOffset, 0xFFFFFFFEu); }, EModelDataResult_BadGroupIndices},
    {"NoIndexDataForGroups", [](auto& b, auto&) { PutWord(b, 0x34, 0); }, EModelDataResult_BadGroupIndices},
    {"EntriesPastEnd", [](auto& b, auto& l) { PutWord(b, l.m_submodelOffset + kSubmodelList0, uint32_t(b.size()) - 10); },
     EModelDataResult_BadDrawList},
    {"EntryCountHuge", [](auto& b, auto& l) { PutWord(b, l.m_submodelOffset + kSubmodelList0 + 4, 0x10000000); },
     EModelDataResult_BadDrawList},
    {"EntryBetweenGroups", [](auto& b, auto& l) { PutWord(b, l.m_entryOffset, l.m_groupOffset + 4); },
     EModelDataResult_BadDrawEntry},
    {"EntryBeforeGroups", [](auto& b, auto& l) { PutWord(b, l.m_entryOffset, l.m_groupOffset - 24); },
     EModelDataResult_BadDrawEntry},
    {"EntryGroupsPastTable", [](auto& b, auto& l) { b[l.m_entryOffset + 68] = 2; }, EModelDataResult_BadDrawEntry},
    {"SlotPastBuffers", [](auto& b, auto& l) { b[l.m_submodelOffset + kSubmodelSlot] = 3; }, EModelDataResult_BadVertexSlot},
    {"SlotEmpty", [](auto& b, auto& l) { PutWord(b, l.m_vertexBufferOffset + 4, 0); }, EModelDataResult_BadVertexSlot},
    {"IndexPastVertices", [](auto& b, auto& l) { PutWord(b, l.m_indexOffset, 0x0000FFFF); }, EModelDataResult_IndexOutOfRange},
    {"IndexJustPastVertices", [](auto& b, auto& l) { b[l.m_indexOffset + 8] = 5; }, EModelDataResult_IndexOutOfRange},
    {"TextureSetPastEnd", [](auto& b, auto&) { PutWord(b, 0x2C, uint32_t(b.size()) - 16); }, EModelDataResult_BadTextureSet},
    {"TextureSetMisaligned", [](auto& b, auto& l) { PutWord(b, 0x2C, l.m_textureSetOffset + 2); }, EModelDataResult_BadTextureSet},
    {"MaterialListOfNone", [](auto& b, auto& l) { PutWord(b, l.m_listOffset + 4, 0); }, EModelDataResult_EmptyMaterialList},
    {"ListCountHuge", [](auto& b, auto& l) { PutWord(b, l.m_textureSetOffset + kSetListCount, 0x00FFFFFF); },
     EModelDataResult_BadMaterialLists},
    {"ListBetweenMaterials",
     [](auto& b, auto& l) { PutWord(b, l.m_listOffset, l.m_materialOffset - l.m_textureSetOffset + 4); },
     EModelDataResult_BadMaterialLists},
    {"ListPastMaterials", [](auto& b, auto& l) { PutWord(b, l.m_listOffset + 4, 2); }, EModelDataResult_BadMaterialLists},
    {"MaterialCountHuge", [](auto& b, auto& l) { PutWord(b, l.m_textureSetOffset + 0x18, 0x01000000); },
     EModelDataResult_BadMaterials},
    {"MaterialReferenceMisaligned", [](auto& b, auto& l) { PutWord(b, l.m_materialOffset + 8, GetWord(b, l.m_materialOffset + 8) + 2); },
     EModelDataResult_BadMaterials},
    {"MaterialReferencesPastTable", [](auto& b, auto& l) { PutWord(b, l.m_materialOffset + 12, 2); }, EModelDataResult_BadMaterials},
    {"MaterialExtraPastEnd", [](auto& b, auto& l) { PutWord(b, l.m_materialOffset + 16, 0x7FFFFFFF); }, EModelDataResult_BadMaterials},
    {"ReferenceInsideADescriptor", [](auto& b, auto& l) { PutWord(b, l.m_referenceOffset, GetWord(b, l.m_referenceOffset) + 8); },
     EModelDataResult_BadTextureReferences},
    {"ReferencePastEnd", [](auto& b, auto& l) { PutWord(b, l.m_referenceOffset, GetWord(b, l.m_referenceOffset) + 0x100000); },
     EModelDataResult_BadTextureReferences},
    {"ImagePastEnd", [](auto& b, auto& l) { PutWord(b, l.m_descriptorOffset + 16, uint32_t(b.size())); },
     EModelDataResult_BadTextureImage},
    {"ImageBytesTooMany", [](auto& b, auto& l) { PutWord(b, l.m_descriptorOffset + 20, uint32_t(b.size())); },
     EModelDataResult_BadTextureImage},
    {"ImageMagicBroken", [](auto& b, auto& l) { b[l.m_imageOffset] = 'X'; }, EModelDataResult_BadTextureImage},
    {"ImageLevelsTooMany", [](auto& b, auto& l) { PutWord(b, l.m_imageOffset + 28, 9); PutWord(b, l.m_imageOffset + 8, 0x2100F); },
     EModelDataResult_BadTextureImage},
    {"TableAEntryOutside", [](auto& b, auto& l) { PutWord(b, l.m_tableAOffset, 0x7FFFFFF0); }, EModelDataResult_BadTable},
    {"TableAEntryBeforeBlock", [](auto& b, auto& l) { PutWord(b, l.m_tableAOffset, uint32_t(-int32_t(l.m_tableAOffset) - 1)); },
     EModelDataResult_BadTable},
    {"TableAPastEnd", [](auto& b, auto& l) { PutWord(b, l.m_textureSetOffset + kSetTableA, 0x7FFFFFF0); }, EModelDataResult_BadTable},
    {"TableBEntryOutside", [](auto& b, auto& l) { PutWord(b, l.m_tableAOffset + 4, 0x7FFFFFF0); }, EModelDataResult_BadTable},
    {"TableBIgnoredWhenNotInUse",
     [](auto& b, auto& l) {
         // Table A has a single four-byte entry, so the first entry of table B follows 4 bytes
         // after it. This is the same bad value that TableBEntryOutside expects to be refused.
         PutWord(b, l.m_tableAOffset + 4, 0x7FFFFFF0);
         // Clearing the in-use word makes the bad entry harmless, so this is the one case in the
         // table that expects the attach to succeed.
         PutWord(b, l.m_textureSetOffset + kSetTableBInUse, 0);
     },
     EModelDataResult_Ok},
};

// The lambda names each test after its case, giving for example
// Blocks/ModelDataDamageTest.IsRefused/HeaderCut in place of a bare number.
INSTANTIATE_TEST_SUITE_P(Blocks, ModelDataDamageTest, testing::ValuesIn(kDamageCases),
                         [](const testing::TestParamInfo<DamageCase>& entry) { return std::string(entry.param.m_name); });
}
