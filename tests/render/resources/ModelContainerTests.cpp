/*
 * Loads model blocks into containers and checks the buffers, groups, textures, material lists and
 * parameter sets that come out, and that unloading takes them back. A test describes a model as a
 * ModelBlockSpec, Write turns it into bytes, and LoadAll feeds these to a container until it is
 * ready. Handles carry a container id in their upper half and an index in the lower, and
 * RendererState resolves them for registered containers. A registry is passed where published keys
 * matter. Budgets given to Load slice the work over several calls, with -1 meaning no limit.
 */
#include "tests/render/device/HandlePoolsTestDevice.h"

#include "core/files/ChunkArchive.h"
#include "core/files/ChunkKinds.h"
#include "render/resources/ModelContainer.h"
#include "render/core/RendererState.h"
#include "render/effects/EffectDefinitions.h"
#include "render/effects/ResourceRegistry.h"
#include "render/effects/SelectEffectKey.h"

#include "platform/graphics/DeviceTexture.h"
#include "tests/support/SampleModelArchive.h"
#include "tools/content/DemoModelData.h"
#include "tools/content/ModelBlockWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr uint32_t kStaticStride = 60;
// The upper half 0xFFFD stands for the container being loaded and the lower half for its list 0.
// Loading replaces the marker with the real id: in container 0x120 this becomes 0x01200000.
constexpr uint32_t kOwnList0 = 0xFFFD0000u;

/// One submodel drawing one strip group from a format-4 buffer of `vertices` vertices, one
/// material list of one material with one DXT1 texture.
ModelBlockSpec OneStripModel(uint32_t containerId = 0x120, uint32_t handle = kOwnList0, uint32_t vertices = 6)
{
    ModelBlockSpec spec;
    spec.m_containerId = containerId;
    spec.m_vertexBuffers.resize(1);
    spec.m_vertexBuffers[0].m_vertices.assign(size_t(kStaticStride) * vertices, 0x3F);
    // The indices start at 1, not 0, so that a group's lowest index can be told from a field left
    // at zero.
    spec.m_indices = {1, 2, 3, 4, 5};
    spec.m_groups.push_back({0, 5, handle});
    ModelSubmodelSpec submodel;
    submodel.m_drawLists[0].push_back({0, 1, 0});
    submodel.m_listMasks[0] = 3;
    spec.m_submodels.push_back(submodel);
    spec.m_textureSet = true;
    spec.m_textures.push_back(ModelBlockWriter::MakeDxt1Texture(8, 8, 0x07E0));
    ModelMaterialSpec material;
    material.m_textures = {0};
    spec.m_materials.push_back(material);
    // The list covers one material from material 0 on. The flag says it is no cube; a list of six
    // materials without it is taken as the faces of a cube texture.
    spec.m_lists.push_back({0, 1, ModelFormat::kListFlagNotCube, 0.0f});
    return spec;
}

std::vector<uint8_t> Write(const ModelBlockSpec& spec)
{
    std::vector<uint8_t> block;
    std::string error;
    // An ASSERT would need a function returning void, so a failed write is reported here with its
    // error and the block is returned as it stands.
    EXPECT_TRUE(ModelBlockWriter::Write(spec, block, error)) << error;
    return block;
}

class ModelContainerTest : public GpuDeviceTest
{
protected:
    /// Loads until ready (at most `calls` calls); answers the calls it took, 0 when it never got ready.
    uint32_t LoadAll(ModelContainer& container, const std::vector<uint8_t>& block, int32_t textures, int32_t submodels,
                     uint32_t calls = 50)
    {
        // The limit on calls ends the loop for a container that never gets ready, such as one that
        // refuses its block.
        for (uint32_t call = 1; call <= calls; ++call)
        {
            // The `true` tells the container that the caller keeps the block, so the bytes have to
            // stay alive and in place while it is in use. With false the container makes its own
            // copy.
            if (container.Load(block.data(), uint32_t(block.size()), true, 0, textures, submodels))
                return call;
        }
        return 0;
    }
    uint32_t UnloadAll(ModelContainer& container)
    {
        for (uint32_t call = 1; call <= 50; ++call)
        {
            // With true an unload may be spread over several calls, so it is repeated like a load.
            // Tests that pass false expect it to finish in a single call.
            if (container.Unload(true))
                return call;
        }
        return 0;
    }

    // Containers are locals of the test bodies, so this state outlives the containers registered
    // in it.
    RendererState m_state;
};

TEST_F(ModelContainerTest, AContentModelGivesTheBuffersIndicesGroupAndTextureItNames)
{
    const std::vector<uint8_t> block = Write(OneStripModel());
    ModelContainer container(m_state, nullptr);
    container.CreateTextureSet(1);
    ASSERT_EQ(LoadAll(container, block, -1, -1), 1u);

    EXPECT_TRUE(container.IsReady());
    EXPECT_EQ(container.GetContainerId(), 0x120);
    // The id 0x120 shifted up by 16 bits gives 0x01200000. The lower half picks a submodel or
    // material list; this model has one of each, so index 1 finds nothing.
    EXPECT_EQ(m_state.GetContainer(0x01200000u), &container);
    ASSERT_NE(m_state.GetSubmodel(0x01200000u), nullptr);
    EXPECT_EQ(m_state.GetSubmodel(0x01200001u), nullptr);

    GpuVertexBuffer* vertices = Pools().GetVertexBuffer(container.GetVertexBuffer(0));
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(vertices->GetFormatId(), 4u);
    EXPECT_EQ(vertices->GetStride(), kStaticStride);
    EXPECT_EQ(vertices->GetSize(), kStaticStride * 6);
    EXPECT_NE(vertices->GetDeviceBuffer(), nullptr);
    GpuIndexBuffer* indices = Pools().GetIndexBuffer(container.GetIndexBuffer());
    ASSERT_NE(indices, nullptr);
    // Five 16-bit indices take 10 bytes.
    EXPECT_EQ(indices->GetSize(), 10u);
    EXPECT_NE(indices->GetDeviceBuffer(), nullptr);
    EXPECT_EQ(container.GetVertexBuffer(1), kNoHandle);

    const PrimitiveGroup* group = container.GetGroup(0);
    ASSERT_NE(group, nullptr);
    const GeometryRecord geometry = group->m_geometry;
    EXPECT_EQ(+geometry.m_primitiveType, uint32_t(EPrimitiveType_TriangleStrip));
    // A strip of five indices draws 5 - 2 = 3 triangles. The indices run from 1 to 5, so the
    // lowest is 1 and the vertex span is 5 - 1 + 1 = 5.
    EXPECT_EQ(+geometry.m_primitiveCount, 3u);
    EXPECT_EQ(+geometry.m_minIndex, 1u);
    EXPECT_EQ(+geometry.m_vertexCount, 5u);
    EXPECT_EQ(+geometry.m_startIndex, 0u);
    EXPECT_EQ(+geometry.m_vertexBuffer, container.GetVertexBuffer(0));
    EXPECT_EQ(+geometry.m_indexBuffer, container.GetIndexBuffer());
    EXPECT_EQ(group->m_materialHandle, 0x01200000u);

    RenderMaterialList* list = m_state.GetMaterialList(0x01200000u, false);
    ASSERT_NE(list, nullptr);
    // The group holds the very list that the state resolves for its handle, not a copy, so the
    // pointer is good only while the owning container stays loaded.
    EXPECT_EQ(group->m_materialList, list);
    ASSERT_EQ(list->m_count, 1u);
    GpuTexture* texture = Pools().GetTexture(PoolHandle(list->GetEntry(0)->m_texture));
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->GetTexture(), nullptr);
    EXPECT_EQ(texture->GetWidth(), 8u);
    EXPECT_EQ(list->GetEntry(0)->m_renderBin, 0);
    EXPECT_EQ(m_state.GetMaterialList(0x01200001u, false), nullptr);

    const size_t live = Graphics().GetLiveObjectCount();
    ASSERT_EQ(UnloadAll(container), 1u);
    // Three device objects go: the vertex buffer, the index buffer and the texture.
    EXPECT_EQ(Graphics().GetLiveObjectCount(), live - 3);
    EXPECT_EQ(m_state.GetContainer(0x01200000u), nullptr);
    EXPECT_EQ(container.GetKind(), RenderContainerBase::kKindNothing);
    EXPECT_FALSE(container.IsReady());
}

TEST_F(ModelContainerTest, LoadingIsSlicedByTheBudgets)
{
    // The car: five submodels and two textures; one texture and two submodels a call.
    const std::vector<uint8_t> block = Write(DemoModelData::CarSpec());
    ModelContainer container(m_state, nullptr);
    container.RequestId(0x200, -1);
    // With one texture and two submodels a call, the first call makes one of the two textures and
    // stops before any submodel. The next three bring the submodels to 2, 4 and 5, and the last of
    // them answers true.
    ASSERT_FALSE(container.Load(block.data(), uint32_t(block.size()), true, 0, 1, 2));
    EXPECT_EQ(container.GetStage(), uint32_t(ModelContainer::EStage_Buffers));
    EXPECT_EQ(container.GetTextures()->GetCreatedCount(), 1u);
    EXPECT_FALSE(container.IsReady());
    EXPECT_EQ(m_state.GetSubmodel(0x02000000u), nullptr);   // registered, not ready
    ASSERT_FALSE(container.Load(block.data(), uint32_t(block.size()), true, 0, 1, 2));
    EXPECT_EQ(container.GetBuiltSubmodelCount(), 2u);
    ASSERT_FALSE(container.Load(block.data(), uint32_t(block.size()), true, 0, 1, 2));
    EXPECT_EQ(container.GetBuiltSubmodelCount(), 4u);
    ASSERT_TRUE(container.Load(block.data(), uint32_t(block.size()), true, 0, 1, 2));
    EXPECT_TRUE(container.IsReady());
    // Index 4 is the last of the car's five submodels, so the final slice was built as well.
    EXPECT_NE(m_state.GetSubmodel(0x02000004u), nullptr);

    // At the normal budget of 5 and 5 the car needs one call; the wheels (the groups after the
    // body's box) draw with list 1.
    ModelContainer again(m_state, nullptr);
    again.RequestId(0x201, -1);
    ASSERT_EQ(LoadAll(again, block, 5, 5), 1u);
    const uint32_t wheel = DemoModelData::kGroupsOfBox;
    EXPECT_EQ(again.GetGroup(wheel)->m_materialList, m_state.GetMaterialList(0x02010001u, false));
    EXPECT_NE(again.GetGroup(wheel)->m_materialList, again.GetGroup(0)->m_materialList);
}

TEST_F(ModelContainerTest, APendingIdNamesABlockStoredWithoutOne)
{
    // Neither the block nor its group handle names a container. Loading fills in the id asked for,
    // so the group's handle 0 becomes 300 << 16.
    const std::vector<uint8_t> block = Write(OneStripModel(0, 0x00000000u));
    ModelContainer container(m_state, nullptr);
    // False means that the request was not deferred: it waits as the pending id and the block
    // takes it when it is loaded.
    EXPECT_FALSE(container.RequestId(300, -1));   // no data yet
    ASSERT_EQ(LoadAll(container, block, -1, -1), 1u);
    EXPECT_EQ(container.GetContainerId(), 300);
    EXPECT_EQ(m_state.GetContainer(300u << 16), &container);
    EXPECT_EQ(container.GetGroup(0)->m_materialHandle, 300u << 16);
    EXPECT_NE(container.GetGroup(0)->m_materialList, nullptr);

    // A loaded block that already has an id: the request is deferred and the container not ready.
    EXPECT_TRUE(container.RequestId(301, -1));
    EXPECT_FALSE(container.IsReady());
    // Clearing drops the registration under 300 and leaves 301 as the id in the block.
    container.ClearPendingId();
    EXPECT_EQ(container.GetBlockId(), 301);
    EXPECT_EQ(m_state.GetContainer(300u << 16), nullptr);
}

TEST_F(ModelContainerTest, HandlesNamingOtherContainersResolveThroughTheState)
{
    // The first model's list 0 is named by the second through its container id and through the
    // second pending id.
    const std::vector<uint8_t> first = Write(OneStripModel(0x150));
    ModelContainer owner(m_state, nullptr);
    // The owner has to be loaded first and stay loaded, since the second model's groups point
    // straight at its list while they are built.
    ASSERT_EQ(LoadAll(owner, first, -1, -1), 1u);

    ModelBlockSpec spec = OneStripModel(0);
    // Three ways to name a list: by container id, by the marker 0xFFFB for the second id given to
    // RequestId, and by a handle that belongs to no container. The last one leaves the group
    // without a list but does not stop the load.
    spec.m_groups = {{0, 5, 0x01500000u}, {0, 3, 0xFFFB0000u}, {0, 3, 0xCCCCCCCCu}};
    spec.m_submodels[0].m_drawLists[0] = {{0, 3, 0}};
    const std::vector<uint8_t> second = Write(spec);
    ModelContainer user(m_state, nullptr);
    // The block takes 0x160 as its own id, and 0x150 is what the marker 0xFFFB is replaced with.
    user.RequestId(0x160, 0x150);
    ASSERT_EQ(LoadAll(user, second, -1, -1), 1u);
    RenderMaterialList* ownerList = owner.GetMaterialList(0);
    EXPECT_EQ(user.GetGroup(0)->m_materialList, ownerList);
    EXPECT_EQ(user.GetGroup(1)->m_materialList, ownerList);
    EXPECT_EQ(user.GetGroup(1)->m_materialHandle, 0x01500000u);
    EXPECT_EQ(user.GetGroup(2)->m_materialList, nullptr);
}

TEST_F(ModelContainerTest, ShadowListsTakeTheirMasksAndTheShadowMaterial)
{
    ModelBlockSpec spec = OneStripModel();
    spec.m_indices = {1, 2, 3, 4, 5, 1, 2, 3};
    spec.m_groups.push_back({5, 3, kOwnList0});
    // Copied before the shadow lists are added, so this submodel has draw list 6 but an empty list
    // 5.
    ModelSubmodelSpec onlyFallback = spec.m_submodels[0];
    spec.m_submodels[0].m_drawLists[5] = {{1, 1, 0}};
    spec.m_submodels[0].m_drawLists[6] = {{1, 1, 0}};
    onlyFallback.m_drawLists[6] = {{1, 1, 0}};
    spec.m_submodels.push_back(onlyFallback);
    const std::vector<uint8_t> block = Write(spec);
    ModelContainer container(m_state, nullptr);
    ASSERT_EQ(LoadAll(container, block, -1, -1), 1u);

    // List 5 takes the mask 0x20 when it has something to draw, and list 6 then gets none. In the
    // second submodel list 5 is empty, so list 6 takes the mask in its place.
    EXPECT_EQ(container.GetModelSubmodel(0)->m_listMasks[5], 0x20u);
    EXPECT_EQ(container.GetModelSubmodel(0)->m_listMasks[6], 0u);
    EXPECT_EQ(container.GetModelSubmodel(1)->m_listMasks[5], 0u);
    EXPECT_EQ(container.GetModelSubmodel(1)->m_listMasks[6], 0x20u);
    // The group was stored with the model's own list 0. Being drawn from a shadow list replaces
    // that handle, while group 0 keeps its material.
    EXPECT_EQ(container.GetGroup(1)->m_materialHandle, ModelFormat::kHandleShadowMaterial);
    EXPECT_EQ(container.GetGroup(0)->m_materialHandle, 0x01200000u);
}

TEST_F(ModelContainerTest, TheMaterialScanMarksSubmodelsOfScannedBins)
{
    ModelBlockSpec spec = OneStripModel();
    spec.m_materials[0].m_typeWord = 12;   // bin 57
    const std::vector<uint8_t> block = Write(spec);
    ModelContainer container(m_state, nullptr);
    ASSERT_EQ(LoadAll(container, block, -1, -1), 1u);
    // The spec asks for no such type; loading sets it after finding a material of this bin in the
    // submodel's list.
    EXPECT_EQ(container.GetModelSubmodel(0)->m_type, ModelFormat::kSubmodelTypeScannedBins);
}

TEST_F(ModelContainerTest, ASixMaterialListMakesOneCubeTexture)
{
    ModelBlockSpec spec = OneStripModel();
    spec.m_textures = {ModelBlockWriter::MakeArgbCubeTexture(4, {1, 2, 3, 4, 5, 6})};
    // The six materials are copies and all name texture 0, which holds the faces of the whole
    // cube.
    const ModelMaterialSpec face = spec.m_materials[0];
    spec.m_materials.assign(6, face);
    // Six materials without kListFlagNotCube: this is what selects the cube texture.
    spec.m_lists = {{0, 6, 0, 0.0f}};
    const std::vector<uint8_t> block = Write(spec);
    ModelContainer container(m_state, nullptr);
    ASSERT_EQ(LoadAll(container, block, -1, -1), 1u);
    EXPECT_EQ(container.GetTextures()->GetCreatedCount(), 1u);
    RenderMaterialList* list = container.GetMaterialList(0);
    ASSERT_NE(list, nullptr);
    GpuTexture* texture = Pools().GetTexture(PoolHandle(list->GetEntry(0)->m_texture));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDesc().m_kind, ETextureKind_CubeImage);
    ASSERT_NE(texture->GetTexture(), nullptr);
    EXPECT_EQ(texture->GetTexture()->GetKind(), EResourceType_CubeTexture);
    // One texture serves the list, so the last entry carries the same handle as the first.
    EXPECT_EQ(list->GetEntry(5)->m_texture, list->GetEntry(0)->m_texture);
}

TEST_F(ModelContainerTest, ReleasingTwentyThreeTexturesTakesThreeCalls)
{
    ModelBlockSpec spec = OneStripModel();
    spec.m_textures.clear();
    spec.m_materials.clear();
    for (uint32_t t = 0; t < 23; ++t)
    {
        spec.m_textures.push_back(ModelBlockWriter::MakeArgbTexture(4, 4, t));
        ModelMaterialSpec material;
        material.m_textures = {t};
        spec.m_materials.push_back(material);
    }
    spec.m_lists = {{0, 23, ModelFormat::kListFlagNotCube, 0.0f}};
    const std::vector<uint8_t> block = Write(spec);
    ResourceRegistry registry;
    ModelContainer container(m_state, &registry);
    // The 23 textures come in slices of 5, 5, 5, 5 and 3, and the single submodel still fits into
    // the fifth call.
    ASSERT_EQ(LoadAll(container, block, 5, 5), 5u);   // five textures a call
    EXPECT_EQ(container.GetTextures()->GetCreatedCount(), 23u);
    // Texture keys are handed out in one unbroken run, one for each texture.
    EXPECT_EQ(container.GetTextures()->GetEndKey() - container.GetTextures()->GetFirstKey(), 23u);
    EXPECT_EQ(container.GetFirstTextureKey(), container.GetTextures()->GetFirstKey());
    EXPECT_NE(registry.Find(uint32_t(container.GetFirstTextureKey()), uint32_t(container.GetFirstTextureKey() >> 32),
                            EResourceCategory_TextureReference),
              nullptr);
    // The one material list's parameter set and the texture references its passes made come on top.
    ASSERT_EQ(container.GetParameterSets().GetCount(), 1u);
    // The container's key range runs on past its textures to cover the references made for the
    // parameter set, so the difference counts just those.
    const uint64_t setKeys = container.GetEndTextureKey() - container.GetTextures()->GetEndKey();
    EXPECT_GT(setKeys, 0u);
    // The registry holds 23 texture references, the references made for the set, and the set
    // itself, which stands under its list handle and so outside the key range.
    EXPECT_EQ(registry.GetNodeCount(), 23u + setKeys + 1u);

    // An unload call takes ten textures at most: 23 becomes 13, then 3, and the third call
    // finishes.
    EXPECT_FALSE(container.Unload(true));
    EXPECT_EQ(container.GetTextures()->GetCreatedCount(), 13u);
    EXPECT_FALSE(container.Unload(true));
    EXPECT_TRUE(container.Unload(true));
    EXPECT_EQ(registry.GetNodeCount(), 0u);
    EXPECT_EQ(container.GetParameterSets().GetCount(), 0u);
    for (PoolHandle handle = 0; handle < 23; ++handle)
        EXPECT_EQ(Pools().GetTexture(handle), nullptr);
}

TEST_F(ModelContainerTest, LongGroupsOfASkinnedModelBuildOnlyThosePending)
{
    ModelBlockSpec spec;
    spec.m_vertexBuffers.resize(2);
    spec.m_vertexBuffers[0].m_vertices.assign(64 * 6, 1);
    spec.m_vertexBuffers[0].m_stride = 64;
    spec.m_vertexBuffers[1].m_vertices.assign(64 * 4, 2);
    spec.m_vertexBuffers[1].m_stride = 64;
    spec.m_indices = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3};
    spec.m_longGroups = true;
    // The last number of a group marks it as still to be built. Group 2 has 0 there, so it stays
    // unbuilt although the first submodel's draw list names it.
    spec.m_groups = {{0, 6, kOwnList0, 5, 1}, {6, 4, kOwnList0, 6, 1}, {6, 3, kOwnList0, 5, 0}};
    ModelSubmodelSpec skinned;
    skinned.m_type = ModelFormat::kSubmodelTypeSkinned;
    skinned.m_drawLists[0] = {{0, 1, 3}, {2, 1, 0}};
    ModelSubmodelSpec second;
    second.m_vertexBufferSlot = 1;
    second.m_drawLists[1] = {{1, 1, 0}};
    spec.m_submodels = {skinned, second};
    const std::vector<uint8_t> block = Write(spec);
    ModelContainer container(m_state, nullptr);
    container.RequestId(0x400, -1);
    ASSERT_EQ(LoadAll(container, block, -1, -1), 1u);
    EXPECT_TRUE(container.HasLongGroups());
    GpuVertexBuffer* vertices = Pools().GetVertexBuffer(container.GetVertexBuffer(1));
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(vertices->GetFormatId(), 6u);
    EXPECT_EQ(vertices->GetStride(), 64u);
    EXPECT_TRUE(container.GetGroup(0)->m_built);
    // Group 1 is drawn by the second submodel, whose vertex buffer slot is 1. Its four indices
    // give 4 - 2 = 2 triangles.
    EXPECT_EQ(+container.GetGroup(1)->m_geometry.m_vertexBuffer, container.GetVertexBuffer(1));
    EXPECT_EQ(+container.GetGroup(1)->m_geometry.m_primitiveCount, 2u);
    EXPECT_FALSE(container.GetGroup(2)->m_built);
    // No texture set: the groups name a list that is not there.
    EXPECT_EQ(container.GetGroup(0)->m_materialList, nullptr);
}

TEST_F(ModelContainerTest, TheDemoArchiveModelsLoad)
{
    std::vector<uint8_t> archiveBytes;
    std::string error;
    ASSERT_TRUE(BuildSampleModelArchive(archiveBytes, error)) << error;
    ChunkArchive archive;
    ASSERT_TRUE(archive.AttachImage(archiveBytes.data(), archiveBytes.size()));
    ASSERT_EQ(archive.EntryCount(), 3u);
    for (uint32_t i = 0; i < archive.EntryCount(); ++i)
    {
        EXPECT_EQ(archive.EntryTag(i), ChunkKind::kModelDataN);
        EXPECT_EQ(archive.EntryVersion(i), ModelFormat::kModelDataNVersion);
        ModelContainer container(m_state, nullptr);
        // The entries get ids 0x500 to 0x502, so no two of them would meet in the state.
        container.RequestId(int32_t(0x500 + i), -1);
        EXPECT_TRUE(container.Load(archive.EntryData(i), archive.EntrySize(i), true, 0, -1, -1)) << archive.EntryName(i);
        ASSERT_NE(container.GetMaterialList(0), nullptr);
        EXPECT_NE(Pools().GetTexture(PoolHandle(container.GetMaterialList(0)->GetEntry(0)->m_texture)), nullptr);
        // Unloaded in one call, before the container goes out of scope at the end of this turn.
        EXPECT_TRUE(container.Unload(false));
    }
    EXPECT_EQ(archive.EntryName(2), DemoModelData::kCarName);
}

TEST_F(ModelContainerTest, ScreenVerticesWithoutSubmodelsMakeKindThree)
{
    ModelBlockSpec spec;
    spec.m_vertexBuffers.resize(1);
    spec.m_vertexBuffers[0].m_vertices.assign(24 * 4, 3);
    // A stride of 24 goes with format 0, as 60 does with format 4 and 64 with format 6 in the
    // tests above. The data are four such vertices.
    spec.m_vertexBuffers[0].m_stride = 24;
    const std::vector<uint8_t> block = Write(spec);
    ModelContainer container(m_state, nullptr);
    container.RequestId(0x600, -1);
    ASSERT_EQ(LoadAll(container, block, -1, -1), 1u);
    EXPECT_EQ(container.GetKind(), ModelContainer::kKindScreen);
    EXPECT_EQ(container.GetSubmodelCount(), 0u);
    ASSERT_NE(Pools().GetVertexBuffer(container.GetVertexBuffer(0)), nullptr);
    EXPECT_EQ(Pools().GetVertexBuffer(container.GetVertexBuffer(0))->GetFormatId(), 0u);
}

TEST_F(ModelContainerTest, ADamagedBlockIsRefusedAndNeverLoads)
{
    std::vector<uint8_t> block = Write(OneStripModel());
    block[0x3C] = 11;   // eleven vertex buffers
    ModelContainer container(m_state, nullptr);
    const size_t live = Graphics().GetLiveObjectCount();
    EXPECT_FALSE(container.Load(block.data(), uint32_t(block.size()), true, 0, -1, -1));
    // The refusal lasts: the second call fails as well, and neither call registers the container
    // or makes a device object. Unload is what sets the refusal back to Ok.
    EXPECT_FALSE(container.Load(block.data(), uint32_t(block.size()), true, 0, -1, -1));
    EXPECT_EQ(container.GetRefusal(), EModelDataResult_TooManyVertexBuffers);
    EXPECT_FALSE(container.IsReady());
    EXPECT_EQ(m_state.GetContainer(0x01200000u), nullptr);
    EXPECT_EQ(Graphics().GetLiveObjectCount(), live);
    EXPECT_TRUE(container.Unload(false));
    EXPECT_EQ(container.GetRefusal(), EModelDataResult_Ok);
}

TEST_F(ModelContainerTest, AnUnkeptBlockIsCopiedAndItsBufferMayGo)
{
    // Held by pointer so that the bytes can be freed between the two Load calls, which shows that
    // the container no longer reads them.
    auto block = std::make_unique<std::vector<uint8_t>>(Write(OneStripModel()));
    ModelContainer container(m_state, nullptr);
    // A texture budget of 0 lets the call take its copy of the block but make no texture, so the
    // load is left unfinished on purpose.
    ASSERT_FALSE(container.Load(block->data(), uint32_t(block->size()), false, 0, 0, -1));   // no textures yet
    block.reset();
    // No data are passed this time; the load goes on from the copy made by the first call.
    ASSERT_TRUE(container.Load(nullptr, 0, false, 0, -1, -1));
    EXPECT_TRUE(container.IsReady());
    EXPECT_EQ(container.GetTextures()->GetCreatedCount(), 1u);
}
}

namespace
{
/// A stored material's mask and flag bytes and what the drawn material must carry after the
/// adjustment that follows classification.
struct MaterialBytesCase
{
    // Used as the test's name suffix, so it has to be unique in the table and made of letters and
    // digits.
    const char* m_name;
    // In the order mask 0, mask 1, byte 2, flag byte, which is also how the first four bytes of
    // the drawn material are laid out.
    uint8_t m_stored[4];
    uint32_t m_typeWord;
    uint8_t m_drawn[4];
    uint8_t m_bin;
};

const MaterialBytesCase kMaterialBytesCases[] = {
    // An environment-mapped material keeps its mask bytes; byte 2 is only copied to byte 7.
    {"EnvironmentMasks", {0x03, 0x01, 0x09, 0x02}, 0, {0x03, 0x01, 0x09, 0x02}, 0},
    // Flag byte bit 0: byte 2 becomes 2.
    {"FlagBitZero", {0x00, 0x00, 0x07, 0x01}, 0, {0x00, 0x00, 0x02, 0x01}, 0},
    // Alpha in bin 13 becomes the alpha cut-out of bin 18 with fixed bytes.
    {"AlphaCutout", {0x02, 0x02, 0x05, 0x00}, 39, {0x81, 0x00, 0x00, 0x01}, 18},
    // A decal's byte 2 becomes 4.
    {"Decal", {0x00, 0x00, 0x00, 0x08}, 20, {0x00, 0x00, 0x04, 0x08}, 20},
};

// The base already derives from the test class of the framework, so only the parameter interface
// is added here; TestWithParam would bring that class in a second time.
class MaterialBytesTest : public ModelContainerTest, public ::testing::WithParamInterface<MaterialBytesCase>
{
};
} // namespace

TEST_P(MaterialBytesTest, TheDrawnMaterialCarriesTheAdjustedMaskAndFlagBytes)
{
    const MaterialBytesCase& test = GetParam();
    ModelBlockSpec spec = OneStripModel();
    ModelMaterialSpec& material = spec.m_materials[0];
    material.m_mask0 = test.m_stored[0];
    material.m_mask1 = test.m_stored[1];
    material.m_byte2 = test.m_stored[2];
    material.m_flagByte = test.m_stored[3];
    material.m_typeWord = test.m_typeWord;
    const std::vector<uint8_t> block = Write(spec);
    ModelContainer container(m_state, nullptr);
    ASSERT_EQ(LoadAll(container, block, -1, -1), 1u);
    RenderMaterialList* list = m_state.GetMaterialList(0x01200000u, false);
    ASSERT_NE(list, nullptr);
    const RenderMaterial* drawn = list->GetEntry(0);
    ASSERT_NE(drawn, nullptr);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(drawn);
    // Read by position, so the check also holds the record's layout to the order of the case's
    // bytes.
    for (uint32_t b = 0; b < 4; ++b)
        EXPECT_EQ(bytes[b], test.m_drawn[b]) << "byte " << b;
    EXPECT_EQ(drawn->m_renderBin, test.m_bin);
    // Byte 7 keeps the stored byte 2 even where the drawn one was changed: in FlagBitZero 7 is
    // stored, byte 2 is drawn as 2, and byte 7 is still 7.
    EXPECT_EQ(drawn->m_stateByte7, test.m_stored[2]);
    // The effect choice reads the same bytes as the classified material it was built for.
    const ModelMaterial* classified = container.GetTextures()->GetMaterial(0);
    ASSERT_NE(classified, nullptr);
    EXPECT_EQ(drawn->m_mask0, classified->m_mask0);
    EXPECT_EQ(drawn->m_flagByte, classified->m_flagByte);
}

// The lambda names the instances after the cases, so a failure shows EnvironmentMasks or Decal in
// place of a number.
INSTANTIATE_TEST_SUITE_P(Adjustment, MaterialBytesTest, ::testing::ValuesIn(kMaterialBytesCases),
                         [](const ::testing::TestParamInfo<MaterialBytesCase>& entry) { return entry.param.m_name; });

TEST_F(ModelContainerTest, EveryMaterialListGetsItsParameterSetUntilUnload)
{
    ModelBlockSpec spec = OneStripModel(0x120);
    spec.m_materials.push_back(spec.m_materials[0]);
    // The second list starts at material 1, the copy just added, so each list has a material of
    // its own.
    spec.m_lists.push_back({1, 1, ModelFormat::kListFlagNotCube, 0.0f});
    const std::vector<uint8_t> block = Write(spec);
    ResourceRegistry registry;
    ModelContainer container(m_state, &registry);
    ASSERT_EQ(LoadAll(container, block, -1, -1), 1u);
    ASSERT_EQ(container.GetParameterSets().GetCount(), 2u);
    for (uint32_t list = 0; list < 2; ++list)
    {
        // A parameter set is published under its list's handle with a high half of 0: 0x01200000
        // for list 0 and 0x01200001 for list 1.
        const RegistryEntry* found = registry.Find(0x01200000u | list, 0, EResourceCategory_ParameterSet);
        ASSERT_NE(found, nullptr) << "list " << list;
        EXPECT_EQ(found, container.GetParameterSets().Get(list));
        EXPECT_EQ(container.GetParameterSets().Get(list)->m_variantCount, 1u);
    }
    EXPECT_LT(container.GetFirstTextureKey(), container.GetEndTextureKey());

    ASSERT_EQ(UnloadAll(container), 1u);
    EXPECT_EQ(registry.Find(0x01200000u, 0, EResourceCategory_ParameterSet), nullptr);
    EXPECT_EQ(registry.GetNodeCount(), 0u);
}

TEST_F(ModelContainerTest, ParameterSetsStandUnderTheIdTheContainerTakes)
{
    const std::vector<uint8_t> block = Write(OneStripModel(0, 0x00000000u));
    ResourceRegistry registry;
    {
        // The spooler's id, given before the data arrive.
        ModelContainer container(m_state, &registry);
        // Given before the load, so the set is made under 300 << 16 from the start and does not
        // have to be moved.
        container.RequestId(300, -1);
        ASSERT_EQ(LoadAll(container, block, -1, -1), 1u);
        EXPECT_EQ(registry.Find(uint32_t(300) << 16, 0, EResourceCategory_ParameterSet),
                  container.GetParameterSets().Get(0));
    }
    // Unload was never called in the block above, so the container's destructor is what took its
    // entries out. The registry is declared outside to be there for it.
    EXPECT_EQ(registry.GetNodeCount(), 0u);
    // A loaded block that gave up its id makes its sets again under the next one.
    ModelContainer container(m_state, &registry);
    ASSERT_EQ(LoadAll(container, block, -1, -1), 1u);
    container.ClearPendingId();
    // False because the id was given up just before: the request is carried out at once and not
    // deferred, and the sets are remade under 301.
    EXPECT_FALSE(container.RequestId(301, -1));
    ASSERT_EQ(container.GetParameterSets().GetCount(), 1u);
    EXPECT_EQ(registry.Find(uint32_t(301) << 16, 0, EResourceCategory_ParameterSet),
              container.GetParameterSets().Get(0));
    // The block was first loaded with id 0, so its set stood under key 0; it must not linger there
    // beside the new one.
    EXPECT_EQ(registry.Find(0, 0, EResourceCategory_ParameterSet), nullptr);
}

TEST_F(ModelContainerTest, MaterialListsResolveOnlyFromReadyContainers)
{
    // The car has five submodels: one a call keeps it loading after its textures are attached.
    const std::vector<uint8_t> block = Write(DemoModelData::CarSpec());
    ModelContainer container(m_state, nullptr);
    // All textures are made in this call but just one of five submodels, which leaves the
    // container registered, with its lists in place, yet not ready.
    ASSERT_FALSE(container.Load(block.data(), uint32_t(block.size()), true, 0, -1, 1));
    const uint32_t handle = uint32_t(container.GetContainerId()) << 16;
    ASSERT_NE(container.GetMaterialList(0), nullptr);
    EXPECT_EQ(m_state.GetContainer(handle), &container);
    // The container itself already gives out the list; it is the state that holds it back until
    // loading is done.
    EXPECT_EQ(m_state.GetMaterialList(handle, false), nullptr);

    ASSERT_NE(LoadAll(container, block, -1, 1), 0u);
    EXPECT_EQ(m_state.GetMaterialList(handle, false), container.GetMaterialList(0));
    // Detached and waiting to unload: no longer lent out.
    m_state.ClearContainerReady(container);
    EXPECT_EQ(m_state.GetMaterialList(handle, false), nullptr);
    EXPECT_EQ(m_state.GetMaterial(handle, 0, false), nullptr);
}

TEST_F(ModelContainerTest, VehicleIdsGiveTheirParameterSetsVehicleEffects)
{
    struct Case
    {
        uint32_t m_id;
        uint32_t m_kind;
    };
    // The ids sit on both sides of the limits: 0x2000 to 0x63FF are vehicles, both ends included,
    // and the neighbours 0x1FFF and 0x6400 are world models.
    for (const Case& test : {Case{0x120, EEffectModelKind_World}, Case{0x1FFF, EEffectModelKind_World},
                             Case{0x2000, EEffectModelKind_Vehicle}, Case{0x63FF, EEffectModelKind_Vehicle},
                             Case{0x6400, EEffectModelKind_World}})
    {
        ModelBlockSpec spec = OneStripModel(test.m_id);
        spec.m_materials[0].m_flagByte = kMaterialFlagNormalMap;   // vehicles draw it without the normal map
        const std::vector<uint8_t> block = Write(spec);
        ResourceRegistry registry;
        ModelContainer container(m_state, &registry);
        ASSERT_EQ(LoadAll(container, block, -1, -1), 1u);
        const MaterialParameterSet* set = container.GetParameterSets().Get(0);
        ASSERT_NE(set, nullptr);
        const MaterialEffectBytes bytes = MaterialEffectBytes::From(*container.GetTextures()->GetMaterial(0));
        const EffectKey expected = SelectEffectKey(bytes, test.m_kind, 0);
        const EffectKey other =
            SelectEffectKey(bytes, test.m_kind == EEffectModelKind_World ? EEffectModelKind_Vehicle : EEffectModelKind_World, 0);
        // Were the two kinds to give the same key, the check below would pass whichever one the
        // container had chosen.
        ASSERT_FALSE(expected == other) << "the case must tell the kinds apart";
        EXPECT_TRUE(set->GetPassBlock(0, 0)->m_effectKey == expected) << std::hex << test.m_id;
    }
}

TEST_F(ModelContainerTest, AModelWhoseFirstSubmodelIsSkinnedTakesCharacterEffects)
{
    // A character's skin in bin 16 moves to bin 17 and takes the boned effects, whatever its id.
    // The effect kinds differ only once their definitions' masks are known.
    StoreEffectDefinitionMasks();
    // A failed ASSERT returns from the test early. Clearing in a destructor still runs then, so
    // the masks do not reach other tests.
    struct ClearMasks
    {
        ~ClearMasks() { ClearEffectDefinitionMasks(); }
    } clearMasks;
    // By id alone these would be a world model and a vehicle; the skinned first submodel has to
    // win over both.
    for (uint32_t id : {0x120u, 0x2000u})
    {
        ModelBlockSpec spec = OneStripModel(id);
        spec.m_submodels[0].m_type = ModelFormat::kSubmodelTypeSkinned;
        // Skinned vertices carry blend indices and weights: 64 bytes each.
        spec.m_vertexBuffers[0].m_vertices.assign(64 * 6, 0x3F);
        spec.m_vertexBuffers[0].m_stride = 64;
        const std::vector<uint8_t> block = Write(spec);
        ResourceRegistry registry;
        ModelContainer container(m_state, &registry);
        ASSERT_EQ(LoadAll(container, block, -1, -1), 1u);
        const MaterialParameterSet* set = container.GetParameterSets().Get(0);
        ASSERT_NE(set, nullptr);
        const MaterialEffectBytes bytes = MaterialEffectBytes::From(*container.GetTextures()->GetMaterial(0));
        const EffectKey character = SelectEffectKey(bytes, EEffectModelKind_Character, 0);
        // The character key has to differ from both others, or the final check could not tell
        // which kind the container used.
        ASSERT_FALSE(character == SelectEffectKey(bytes, EEffectModelKind_World, 0));
        ASSERT_FALSE(character == SelectEffectKey(bytes, EEffectModelKind_Vehicle, 0));
        EXPECT_TRUE(set->GetPassBlock(0, 0)->m_effectKey == character) << std::hex << id;
    }
}
