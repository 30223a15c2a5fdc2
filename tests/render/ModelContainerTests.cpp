/*
 * Loads model blocks into ModelContainer and checks what they leave in the renderer state, the
 * device pools and the resource registry. Most tests change the spec from OneStripModel, let Write
 * turn it into a block and call LoadAll, which repeats Load until the container is ready and
 * returns the number of calls. That number matters, since loading and unloading are cut into
 * slices by budgets. Other cases cover ids given before or after loading, handles that name lists
 * of other containers, and blocks that are refused or copied. The block is declared before its
 * container, so it outlives it.
 */
#include "HandlePoolsTestDevice.h"

#include "core/ChunkArchive.h"
#include "core/ChunkKinds.h"
#include "render/ModelContainer.h"
#include "render/RendererState.h"
#include "render/ResourceRegistry.h"

#include "platform/DeviceTexture.h"
#include "tools/content/DemoModelData.h"
#include "tools/content/ModelBlockWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr uint32_t kStaticStride = 60;
// A material list handle that stands for list 0 of the block's own container; loading replaces it
// with the real id.
constexpr uint32_t kOwnList0 = 0xFFFD0000u;

/// One submodel drawing one strip group from a format-4 buffer of `vertices` vertices, one
/// material list of one material with one DXT1 texture.
ModelBlockSpec OneStripModel(uint32_t containerId = 0x120, uint32_t handle = kOwnList0, uint32_t vertices = 6)
{
    // The strip uses vertices 1 to 5 of the default six, so its smallest index is 1 and not 0,
    // which the geometry checks rely on.
    ModelBlockSpec spec;
    spec.m_containerId = containerId;
    spec.m_vertexBuffers.resize(1);
    spec.m_vertexBuffers[0].m_vertices.assign(size_t(kStaticStride) * vertices, 0x3F);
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
    // The list starts at material 0 and has one entry. The flag keeps it from being taken for the
    // faces of a cube texture.
    spec.m_lists.push_back({0, 1, ModelFormat::kListFlagNotCube, 0.0f});
    return spec;
}

std::vector<uint8_t> Write(const ModelBlockSpec& spec)
{
    std::vector<uint8_t> block;
    std::string error;
    // A writer failure is only recorded here, because an ASSERT cannot be used in a function that
    // returns a value; the load that follows then fails as well.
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
        for (uint32_t call = 1; call <= calls; ++call)
        {
            if (container.Load(block.data(), uint32_t(block.size()), true, 0, textures, submodels))
                return call;
        }
        return 0;
    }
    // The counterpart of LoadAll: unloads in slices until done, at most 50 calls, and answers the
    // calls it took or 0 when it did not finish.
    uint32_t UnloadAll(ModelContainer& container)
    {
        for (uint32_t call = 1; call <= 50; ++call)
        {
            if (container.Unload(true))
                return call;
        }
        return 0;
    }

    // Belongs to the fixture and so outlives the containers, which are locals of the tests and
    // register themselves here.
    RendererState m_state;
};

TEST_F(ModelContainerTest, AContentModelGivesTheBuffersIndicesGroupAndTextureItNames)
{
    const std::vector<uint8_t> block = Write(OneStripModel());
    ModelContainer container(m_state, nullptr);
    container.CreateTextureSet(1);
    // With -1 for both budgets neither textures nor submodels are held back, and one call is
    // enough.
    ASSERT_EQ(LoadAll(container, block, -1, -1), 1u);

    EXPECT_TRUE(container.IsReady());
    EXPECT_EQ(container.GetContainerId(), 0x120);
    // State handles carry the container id in the upper 16 bits: 0x120 becomes 0x01200000, and the
    // low half picks the submodel or list.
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
    // Five indices of two bytes each.
    EXPECT_EQ(indices->GetSize(), 10u);
    EXPECT_NE(indices->GetDeviceBuffer(), nullptr);
    // A slot the block does not fill answers kNoHandle.
    EXPECT_EQ(container.GetVertexBuffer(1), kNoHandle);

    const PrimitiveGroup* group = container.GetGroup(0);
    ASSERT_NE(group, nullptr);
    const GeometryRecord geometry = group->m_geometry;
    // The unary plus hands the macro a plain value in place of a reference to the field.
    EXPECT_EQ(+geometry.m_primitiveType, uint32_t(EPrimitiveType_TriangleStrip));
    // A strip of n indices makes n - 2 triangles, so five make three.
    EXPECT_EQ(+geometry.m_primitiveCount, 3u);
    // The indices run from 1 to 5, so the vertex range starts at 1 and is 5 long.
    EXPECT_EQ(+geometry.m_minIndex, 1u);
    EXPECT_EQ(+geometry.m_vertexCount, 5u);
    EXPECT_EQ(+geometry.m_startIndex, 0u);
    EXPECT_EQ(+geometry.m_vertexBuffer, container.GetVertexBuffer(0));
    EXPECT_EQ(+geometry.m_indexBuffer, container.GetIndexBuffer());
    // The block stored kOwnList0; loading has put the container's own id in its place.
    EXPECT_EQ(group->m_materialHandle, 0x01200000u);

    RenderMaterialList* list = m_state.GetMaterialList(0x01200000u, false);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(group->m_materialList, list);
    ASSERT_EQ(list->m_count, 1u);
    GpuTexture* texture = Pools().GetTexture(PoolHandle(list->GetEntry(0)->m_texture));
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->GetTexture(), nullptr);
    EXPECT_EQ(texture->GetWidth(), 8u);
    EXPECT_EQ(list->GetEntry(0)->m_renderBin, 0);
    EXPECT_EQ(m_state.GetMaterialList(0x01200001u, false), nullptr);

    // The count is taken while everything is loaded. Unloading must free three device objects: the
    // vertex buffer, the index buffer and the texture.
    const size_t live = Graphics().GetLiveObjectCount();
    ASSERT_EQ(UnloadAll(container), 1u);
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
    // One of the two textures is made and the budget is spent, so the call ends before any
    // submodel is built.
    ASSERT_FALSE(container.Load(block.data(), uint32_t(block.size()), true, 0, 1, 2));
    EXPECT_EQ(container.GetStage(), uint32_t(ModelContainer::EStage_Buffers));
    EXPECT_EQ(container.GetTextures()->GetCreatedCount(), 1u);
    EXPECT_FALSE(container.IsReady());
    EXPECT_EQ(m_state.GetSubmodel(0x02000000u), nullptr);   // registered, not ready
    // The second texture completes the set, and the same call goes on to the first two submodels.
    ASSERT_FALSE(container.Load(block.data(), uint32_t(block.size()), true, 0, 1, 2));
    EXPECT_EQ(container.GetBuiltSubmodelCount(), 2u);
    ASSERT_FALSE(container.Load(block.data(), uint32_t(block.size()), true, 0, 1, 2));
    EXPECT_EQ(container.GetBuiltSubmodelCount(), 4u);
    // Only the fifth submodel is left, which fits the budget of two and finishes the load.
    ASSERT_TRUE(container.Load(block.data(), uint32_t(block.size()), true, 0, 1, 2));
    EXPECT_TRUE(container.IsReady());
    EXPECT_NE(m_state.GetSubmodel(0x02000004u), nullptr);

    // At the normal budget of 5 and 5 the car needs one call; the wheels draw with list 1.
    ModelContainer again(m_state, nullptr);
    again.RequestId(0x201, -1);
    ASSERT_EQ(LoadAll(again, block, 5, 5), 1u);
    // Group 6 belongs to a wheel. Its handle ends in 1 for list 1, while group 0 uses another
    // list.
    EXPECT_EQ(again.GetGroup(6)->m_materialList, m_state.GetMaterialList(0x02010001u, false));
    EXPECT_NE(again.GetGroup(6)->m_materialList, again.GetGroup(0)->m_materialList);
}

TEST_F(ModelContainerTest, APendingIdNamesABlockStoredWithoutOne)
{
    // Both the container id and the group's list handle are stored as zero, so the id has to come
    // from the request.
    const std::vector<uint8_t> block = Write(OneStripModel(0, 0x00000000u));
    ModelContainer container(m_state, nullptr);
    // The false answer does not lose the request: the id is kept and applied when the block is
    // loaded.
    EXPECT_FALSE(container.RequestId(300, -1));   // no data yet
    ASSERT_EQ(LoadAll(container, block, -1, -1), 1u);
    EXPECT_EQ(container.GetContainerId(), 300);
    EXPECT_EQ(m_state.GetContainer(300u << 16), &container);
    // The stored handle 0 has become list 0 of container 300.
    EXPECT_EQ(container.GetGroup(0)->m_materialHandle, 300u << 16);
    EXPECT_NE(container.GetGroup(0)->m_materialList, nullptr);

    // A loaded block that already has an id: the request is deferred and the container not ready.
    EXPECT_TRUE(container.RequestId(301, -1));
    EXPECT_FALSE(container.IsReady());
    // After this the block carries the new id 301, and the state no longer finds the container
    // under 300.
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
    // The owner is loaded first, so its list is in the state when the second block resolves its
    // handles.
    ASSERT_EQ(LoadAll(owner, first, -1, -1), 1u);

    ModelBlockSpec spec = OneStripModel(0);
    // Three ways to name a list: by container id 0x150, by the second pending id (0xFFFB in the
    // upper half), and by a handle that leads to no list.
    spec.m_groups = {{0, 5, 0x01500000u}, {0, 3, 0xFFFB0000u}, {0, 3, 0xCCCCCCCCu}};
    // One draw list entry that covers all three groups, so each of them is built.
    spec.m_submodels[0].m_drawLists[0] = {{0, 3, 0}};
    const std::vector<uint8_t> second = Write(spec);
    ModelContainer user(m_state, nullptr);
    // The first id names this container itself, the second is the one that 0xFFFB handles stand
    // for.
    user.RequestId(0x160, 0x150);
    ASSERT_EQ(LoadAll(user, second, -1, -1), 1u);
    RenderMaterialList* ownerList = owner.GetMaterialList(0);
    EXPECT_EQ(user.GetGroup(0)->m_materialList, ownerList);
    EXPECT_EQ(user.GetGroup(1)->m_materialList, ownerList);
    // The placeholder has been rewritten to the owner's id, not just resolved to a pointer.
    EXPECT_EQ(user.GetGroup(1)->m_materialHandle, 0x01500000u);
    // An unresolved handle leaves the list null and does not stop the load.
    EXPECT_EQ(user.GetGroup(2)->m_materialList, nullptr);
}

TEST_F(ModelContainerTest, ShadowListsTakeTheirMasksAndTheShadowMaterial)
{
    ModelBlockSpec spec = OneStripModel();
    // Three more indices, at positions 5 to 7, make a second strip for the shadow lists.
    spec.m_indices = {1, 2, 3, 4, 5, 1, 2, 3};
    spec.m_groups.push_back({5, 3, kOwnList0});
    // Copied before lists 5 and 6 are filled in, so the second submodel ends up with list 6 alone.
    ModelSubmodelSpec onlyFallback = spec.m_submodels[0];
    spec.m_submodels[0].m_drawLists[5] = {{1, 1, 0}};
    spec.m_submodels[0].m_drawLists[6] = {{1, 1, 0}};
    onlyFallback.m_drawLists[6] = {{1, 1, 0}};
    spec.m_submodels.push_back(onlyFallback);
    const std::vector<uint8_t> block = Write(spec);
    ModelContainer container(m_state, nullptr);
    ASSERT_EQ(LoadAll(container, block, -1, -1), 1u);

    // With both lists present, list 5 gets the mask 0x20 and list 6 is switched off. The second
    // submodel has no list 5, so list 6 takes the mask there.
    EXPECT_EQ(container.GetModelSubmodel(0)->m_listMasks[5], 0x20u);
    EXPECT_EQ(container.GetModelSubmodel(0)->m_listMasks[6], 0u);
    EXPECT_EQ(container.GetModelSubmodel(1)->m_listMasks[5], 0u);
    EXPECT_EQ(container.GetModelSubmodel(1)->m_listMasks[6], 0x20u);
    // Group 1 was stored with kOwnList0 like group 0, but being drawn by the shadow lists it gets
    // the shadow material handle.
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
    // The spec leaves the submodel type alone, so this value comes from the scan over its
    // materials during loading.
    EXPECT_EQ(container.GetModelSubmodel(0)->m_type, ModelFormat::kSubmodelTypeScannedBins);
}

TEST_F(ModelContainerTest, ASixMaterialListMakesOneCubeTexture)
{
    ModelBlockSpec spec = OneStripModel();
    // One texture with six faces, each filled with its own value.
    spec.m_textures = {ModelBlockWriter::MakeArgbCubeTexture(4, {1, 2, 3, 4, 5, 6})};
    const ModelMaterialSpec face = spec.m_materials[0];
    // Six equal materials, all naming texture 0.
    spec.m_materials.assign(6, face);
    // Six entries without the kListFlagNotCube flag make the list a cube.
    spec.m_lists = {{0, 6, 0, 0.0f}};
    const std::vector<uint8_t> block = Write(spec);
    ModelContainer container(m_state, nullptr);
    ASSERT_EQ(LoadAll(container, block, -1, -1), 1u);
    // Six materials must not lead to six textures; the first and last entries are compared further
    // down to show that they share one.
    EXPECT_EQ(container.GetTextures()->GetCreatedCount(), 1u);
    RenderMaterialList* list = container.GetMaterialList(0);
    ASSERT_NE(list, nullptr);
    GpuTexture* texture = Pools().GetTexture(PoolHandle(list->GetEntry(0)->m_texture));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDesc().m_kind, ETextureKind_CubeImage);
    ASSERT_NE(texture->GetTexture(), nullptr);
    EXPECT_EQ(texture->GetTexture()->GetKind(), EResourceType_CubeTexture);
    EXPECT_EQ(list->GetEntry(5)->m_texture, list->GetEntry(0)->m_texture);
}

TEST_F(ModelContainerTest, ReleasingTwentyThreeTexturesTakesThreeCalls)
{
    ModelBlockSpec spec = OneStripModel();
    spec.m_textures.clear();
    spec.m_materials.clear();
    // One material for each texture, so none of the 23 is shared.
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
    // This container gets a registry, and so registers a reference for each texture it creates.
    ModelContainer container(m_state, &registry);
    // Five textures a call gives 5, 5, 5, 5 and 3, so the fifth call finishes.
    ASSERT_EQ(LoadAll(container, block, 5, 5), 5u);   // five textures a call
    EXPECT_EQ(container.GetTextures()->GetCreatedCount(), 23u);
    // The end key is one past the last, so the difference is the number of textures.
    EXPECT_EQ(container.GetEndTextureKey() - container.GetFirstTextureKey(), 23u);
    // The key has 64 bits and the registry takes it as a low and a high half.
    EXPECT_NE(registry.Find(uint32_t(container.GetFirstTextureKey()), uint32_t(container.GetFirstTextureKey() >> 32),
                            EResourceCategory_TextureReference),
              nullptr);
    EXPECT_EQ(registry.GetNodeCount(), 23u);

    // A sliced unload frees ten textures a call: 23 go down to 13, then to 3, and the third call
    // frees the rest.
    EXPECT_FALSE(container.Unload(true));
    EXPECT_EQ(container.GetTextures()->GetCreatedCount(), 13u);
    EXPECT_FALSE(container.Unload(true));
    EXPECT_TRUE(container.Unload(true));
    EXPECT_EQ(registry.GetNodeCount(), 0u);
    for (PoolHandle handle = 0; handle < 23; ++handle)
        EXPECT_EQ(Pools().GetTexture(handle), nullptr);
}

TEST_F(ModelContainerTest, LongGroupsOfASkinnedModelBuildOnlyThosePending)
{
    ModelBlockSpec spec;
    // Two buffers with the same stride of 64 bytes, holding six and four vertices.
    spec.m_vertexBuffers.resize(2);
    spec.m_vertexBuffers[0].m_vertices.assign(64 * 6, 1);
    spec.m_vertexBuffers[0].m_stride = 64;
    spec.m_vertexBuffers[1].m_vertices.assign(64 * 4, 2);
    spec.m_vertexBuffers[1].m_stride = 64;
    spec.m_indices = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3};
    spec.m_longGroups = true;
    // Each long group gives its first index, index count and list handle, then two further values.
    // The last one is 1 for a group still to be built and 0 for the third group.
    spec.m_groups = {{0, 6, kOwnList0, 5, 1}, {6, 4, kOwnList0, 6, 1}, {6, 3, kOwnList0, 5, 0}};
    ModelSubmodelSpec skinned;
    skinned.m_type = ModelFormat::kSubmodelTypeSkinned;
    // Names groups 0 and 2, so the group that is not pending is reached by a draw list and still
    // has to be left alone.
    skinned.m_drawLists[0] = {{0, 1, 3}, {2, 1, 0}};
    ModelSubmodelSpec second;
    // Makes the groups of this submodel draw from the second vertex buffer.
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
    EXPECT_EQ(+container.GetGroup(1)->m_geometry.m_vertexBuffer, container.GetVertexBuffer(1));
    // Four indices of a strip make two triangles.
    EXPECT_EQ(+container.GetGroup(1)->m_geometry.m_primitiveCount, 2u);
    // Being named in a draw list is not enough: a group whose last value is 0 stays as it was
    // stored.
    EXPECT_FALSE(container.GetGroup(2)->m_built);
    // No texture set: the groups name a list that is not there.
    EXPECT_EQ(container.GetGroup(0)->m_materialList, nullptr);
}

TEST_F(ModelContainerTest, TheDemoArchiveModelsLoad)
{
    std::vector<uint8_t> archiveBytes;
    std::string error;
    // The archive is built in memory, so the test needs no content files.
    ASSERT_TRUE(DemoModelData::BuildArchive(archiveBytes, error)) << error;
    ChunkArchive archive;
    ASSERT_TRUE(archive.AttachImage(archiveBytes.data(), archiveBytes.size()));
    ASSERT_EQ(archive.EntryCount(), 3u);
    for (uint32_t i = 0; i < archive.EntryCount(); ++i)
    {
        EXPECT_EQ(archive.EntryTag(i), ChunkKind::kModelDataN);
        EXPECT_EQ(archive.EntryVersion(i), ModelFormat::kModelDataNVersion);
        ModelContainer container(m_state, nullptr);
        // Each model gets its own id, 0x500 to 0x502.
        container.RequestId(int32_t(0x500 + i), -1);
        EXPECT_TRUE(container.Load(archive.EntryData(i), archive.EntrySize(i), true, 0, -1, -1)) << archive.EntryName(i);
        ASSERT_NE(container.GetMaterialList(0), nullptr);
        EXPECT_NE(Pools().GetTexture(PoolHandle(container.GetMaterialList(0)->GetEntry(0)->m_texture)), nullptr);
        // Passing false completes the unload in this one call, so the container is empty when it
        // goes out of scope at the end of the round.
        EXPECT_TRUE(container.Unload(false));
    }
    EXPECT_EQ(archive.EntryName(2), DemoModelData::kCarName);
}

TEST_F(ModelContainerTest, ScreenVerticesWithoutSubmodelsMakeKindThree)
{
    ModelBlockSpec spec;
    spec.m_vertexBuffers.resize(1);
    // Four vertices of 24 bytes, with no indices, groups or submodels.
    spec.m_vertexBuffers[0].m_vertices.assign(24 * 4, 3);
    spec.m_vertexBuffers[0].m_stride = 24;
    const std::vector<uint8_t> block = Write(spec);
    ModelContainer container(m_state, nullptr);
    container.RequestId(0x600, -1);
    ASSERT_EQ(LoadAll(container, block, -1, -1), 1u);
    // A block with vertices and no submodels still loads, and its kind tells it apart from a
    // model.
    EXPECT_EQ(container.GetKind(), ModelContainer::kKindScreen);
    EXPECT_EQ(container.GetSubmodelCount(), 0u);
    ASSERT_NE(Pools().GetVertexBuffer(container.GetVertexBuffer(0)), nullptr);
    EXPECT_EQ(Pools().GetVertexBuffer(container.GetVertexBuffer(0))->GetFormatId(), 0u);
}

TEST_F(ModelContainerTest, ADamagedBlockIsRefusedAndNeverLoads)
{
    std::vector<uint8_t> block = Write(OneStripModel());
    // Byte 0x3C of the block holds the number of vertex buffers; eleven is more than the loader
    // accepts.
    block[0x3C] = 11;   // eleven vertex buffers
    ModelContainer container(m_state, nullptr);
    const size_t live = Graphics().GetLiveObjectCount();
    EXPECT_FALSE(container.Load(block.data(), uint32_t(block.size()), true, 0, -1, -1));
    // The second call shows that the refusal lasts: offering the same block again does not start a
    // new load.
    EXPECT_FALSE(container.Load(block.data(), uint32_t(block.size()), true, 0, -1, -1));
    EXPECT_EQ(container.GetRefusal(), EModelDataResult_TooManyVertexBuffers);
    EXPECT_FALSE(container.IsReady());
    EXPECT_EQ(m_state.GetContainer(0x01200000u), nullptr);
    // The block was refused before any device object was made.
    EXPECT_EQ(Graphics().GetLiveObjectCount(), live);
    // Unloading also clears the refusal, so the container is back to Ok.
    EXPECT_TRUE(container.Unload(false));
    EXPECT_EQ(container.GetRefusal(), EModelDataResult_Ok);
}

TEST_F(ModelContainerTest, AnUnkeptBlockIsCopiedAndItsBufferMayGo)
{
    // Held by pointer so that the test can free the bytes in the middle of the load.
    auto block = std::make_unique<std::vector<uint8_t>>(Write(OneStripModel()));
    ModelContainer container(m_state, nullptr);
    // The false after the size says the buffer will not be kept. A texture budget of 0 stops the
    // load after the data has been taken in, leaving it half done when the buffer goes.
    ASSERT_FALSE(container.Load(block->data(), uint32_t(block->size()), false, 0, 0, -1));   // no textures yet
    block.reset();
    // No data is passed this time, so the load can finish only from the container's own copy.
    ASSERT_TRUE(container.Load(nullptr, 0, false, 0, -1, -1));
    EXPECT_TRUE(container.IsReady());
    EXPECT_EQ(container.GetTextures()->GetCreatedCount(), 1u);
}
}
