/*
 * Follows one model from a content block to a sorted draw list entry. TwoListModel writes the
 * block, a ModelContainer loads it into the renderer state, and ResolveDrawSubmitModel turns the
 * model handle into draw lists and groups. A material set registered under the group's handle then
 * lets DrawSubmission queue the draw, and the resulting entry is compared with the group, the
 * material and the view it came from. Since the entry points into the container and at local
 * objects, these have to live until the checks are done.
 */
#include "HandlePoolsTestDevice.h"

#include "render/DrawSubmission.h"
#include "render/DrawSubmitModel.h"
#include "render/FrameArena.h"
#include "render/MaterialParameterSet.h"
#include "render/ModelContainer.h"
#include "render/RenderPacket.h"
#include "render/RenderParameters.h"
#include "render/RenderQueue.h"
#include "render/RenderTweakables.h"
#include "render/RenderView.h"
#include "render/RendererState.h"
#include "render/ResourceRegistry.h"
#include "render/ViewParameters.h"

#include "tools/content/ModelBlockWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kContainerId = 0x120;
// The upper 16 bits hold the container id and the lower 16 the submodel index, so this is submodel
// 0 of container 0x120.
constexpr uint32_t kModelHandle = kContainerId << 16;
constexpr uint32_t kOwnList0 = 0xFFFD0000u;
constexpr uint32_t kStride = 60;

/// One submodel with a strip group in draw list 0 (flags 0x03) and another in draw list 2 (0x20).
std::vector<uint8_t> TwoListModel()
{
    ModelBlockSpec spec;
    spec.m_containerId = kContainerId;
    spec.m_vertexBuffers.resize(1);
    spec.m_vertexBuffers[0].m_vertices.assign(size_t(kStride) * 6, 0x3F);
    spec.m_indices = {1, 2, 3, 4, 5};
    // Five indices from index 0; the second group reuses the first three of them.
    spec.m_groups.push_back({0, 5, kOwnList0});
    spec.m_groups.push_back({0, 3, kOwnList0});
    ModelSubmodelSpec submodel;
    // The entry starts at group 0 and covers one group. The list 2 entry below starts at group 1.
    submodel.m_drawLists[0].push_back({0, 1, 0});
    submodel.m_listMasks[0] = 3;
    submodel.m_drawLists[2].push_back({1, 1, 0});
    submodel.m_listMasks[2] = 0x20;
    spec.m_submodels.push_back(submodel);
    spec.m_textureSet = true;
    spec.m_textures.push_back(ModelBlockWriter::MakeDxt1Texture(8, 8, 0x07E0));
    ModelMaterialSpec material;
    material.m_textures = {0};
    spec.m_materials.push_back(material);
    spec.m_lists.push_back({0, 1, ModelFormat::kListFlagNotCube, 0.0f});
    std::vector<uint8_t> block;
    std::string error;
    EXPECT_TRUE(ModelBlockWriter::Write(spec, block, error)) << error;
    return block;
}

class DrawSubmitModelTest : public GpuDeviceTest
{
protected:
    RendererState m_state;
};

TEST_F(DrawSubmitModelTest, ALoadedModelIsDrawnFromItsGroupsGeometry)
{
    const std::vector<uint8_t> block = TwoListModel();
    ModelContainer container(m_state, nullptr);
    container.CreateTextureSet(1);
    bool loaded = false;
    // Load works in slices and answers false until the container is ready. The limit of 50 keeps a
    // load that gets stuck from hanging the test.
    for (uint32_t call = 0; call < 50 && !loaded; ++call)
        loaded = container.Load(block.data(), uint32_t(block.size()), true, 0, -1, -1);
    ASSERT_TRUE(loaded);

    DrawSubmitModel model;
    // The model has one submodel, so index 1 must fail, and so must the unknown container 0x777 on
    // the next line.
    EXPECT_FALSE(ResolveDrawSubmitModel(m_state, kModelHandle + 1, model));
    EXPECT_FALSE(ResolveDrawSubmitModel(m_state, 0x07770000u, model));
    ASSERT_TRUE(ResolveDrawSubmitModel(m_state, kModelHandle, model));
    EXPECT_EQ(model.m_lists[0].m_flagMask, 3u);
    EXPECT_EQ(model.m_lists[0].m_entryCount, 1u);
    EXPECT_EQ(model.m_lists[2].m_flagMask, 0x20u);
    EXPECT_EQ(model.m_lists[1].m_entryCount, 0u);
    ASSERT_EQ(model.m_groupCount, 2u);
    const PrimitiveGroup* group = container.GetGroup(0);
    ASSERT_NE(group, nullptr);

    // The group's material set, registered as the model's materials would be.
    MaterialPassBlock blocks[MaterialParameterSet::kPassCount];
    // All passes get bin 5, so the bin in the sort key can be checked whichever pass is queued.
    for (MaterialPassBlock& pass : blocks)
        pass.m_renderBin = 5;
    // Built with the group's own handle, because that is the key by which the submission finds it
    // in the registry.
    MaterialParameterSet material(group->m_materialHandle, 0);
    material.m_variantCount = 1;
    material.m_passBlocks = blocks;
    ResourceRegistry registry;
    ASSERT_TRUE(registry.Insert(EResourceCategory_ParameterSet, &material));

    FrameArena::Instance().Reset();
    RenderQueue queue;
    ASSERT_EQ(queue.Create(), 0);
    queue.ResetBuffers();
    RendererTweakableTable tweakables;
    tweakables.FillDefaults();
    RenderParameterBlock parameters;
    DrawSubmitter submitter;
    // The view id comes back as the view group of the sort key.
    submitter.SetViewId(2);
    ViewParameters view;
    view.SetCamera(Matrix44::Identity());
    DrawSubmissionServices services;
    services.m_queue = &queue;
    services.m_registry = &registry;
    services.m_tweakables = &tweakables;
    services.m_parameters = &parameters;
    services.m_state = &m_state;
    DrawSubmission submission(submitter, view, services);

    DrawRequest request{};
    request.m_world = Matrix44::Identity();
    // Moves the model 10 units along z, away from the camera at the origin.
    request.m_world.m_rows[3] = {0.0f, 0.0f, 10.0f, 1.0f};
    request.m_flags = DrawRequestFlags::kLowDetail;
    request.m_handle = kModelHandle;
    submission.BeginFrame();
    submission.DrawModel(request, nullptr, &model);
    submission.EndFrame();

    // Sorting comes after EndFrame and before the list is read.
    queue.Sort();
    DrawList& list = *queue.GetDrawList();
    ASSERT_EQ(list.GetCount(), 1u);   // list 0 only: the shadow list needs the shadow flag
    const DrawListEntry& entry = *list.begin();
    // Addresses are compared: the entry refers to the group's own record and not to a copy, so the
    // container must not be unloaded yet.
    EXPECT_EQ(entry.GetGeometry(), &group->m_geometry);
    EXPECT_EQ(GetSortKeyBin(entry.m_key), 5u);
    EXPECT_EQ(GetSortKeyViewGroup(entry.m_key), 2u);
    EXPECT_EQ(entry.m_material, &material);

    // The queue goes before the arena is reset, and the container is unloaded last, when no draw
    // entry points into it.
    queue.Destroy();
    FrameArena::Instance().Reset();
    // Unloading may take several calls too, so the empty loop repeats it until it answers true.
    for (uint32_t call = 0; call < 50 && !container.Unload(true); ++call)
    {
    }
}
} // namespace
