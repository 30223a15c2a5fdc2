/*
 * Loads model blocks built in memory into a ModelContainer and checks what ResolveDrawSubmitModel
 * finds for them through the shared renderer state. One test carries the resolved model on through
 * DrawSubmission into a RenderQueue and reads the sorted draw list; the other looks only at the
 * lighting kind and vertex scale. The container has to report itself loaded before its handle is
 * resolved, and it has to stay loaded while draw entries point into it.
 */
#include "tests/render/device/HandlePoolsTestDevice.h"

#include "render/queue/DrawSubmission.h"
#include "render/queue/DrawSubmitModel.h"
#include "render/device/FrameArena.h"
#include "render/effects/MaterialParameterSet.h"
#include "render/resources/ModelContainer.h"
#include "render/effects/RenderPacket.h"
#include "render/core/RenderParameters.h"
#include "render/queue/RenderQueue.h"
#include "render/core/RenderTweakables.h"
#include "render/core/RenderView.h"
#include "render/core/RendererState.h"
#include "render/effects/ResourceRegistry.h"
#include "render/core/ViewParameters.h"

#include "tests/render/TwoListModelBlock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kContainerId = 0x120;
// The container id sits in the upper 16 bits, giving 0x01200000. The low half stays 0; the first
// test adds 1 there to get a handle that must not resolve.
constexpr uint32_t kModelHandle = kContainerId << 16;

class DrawSubmitModelTest : public GpuDeviceTest
{
protected:
    /// Loads the block with its textures, all at once; false when it never becomes ready.
    static bool LoadModel(ModelContainer& container, const std::vector<uint8_t>& block)
    {
        container.CreateTextureSet(1);
        bool loaded = false;
        // Loading may take several calls, so Load is repeated until it returns true. The limit of
        // 50 turns a model that never gets ready into a failed assertion instead of an endless
        // loop.
        for (uint32_t call = 0; call < 50 && !loaded; ++call)
            loaded = container.Load(block.data(), uint32_t(block.size()), true, 0, -1, -1);
        return loaded;
    }

    // Containers and ResolveDrawSubmitModel must be given this same state, or the handle is not
    // found. As a fixture member it outlives the containers, which are locals of the tests.
    RendererState m_state;
};

TEST_F(DrawSubmitModelTest, ALoadedModelIsDrawnFromItsGroupsGeometry)
{
    const std::vector<uint8_t> block = TwoListModel(kContainerId);
    ModelContainer container(m_state, nullptr);
    ASSERT_TRUE(LoadModel(container, block));

    DrawSubmitModel model;
    // Two ways to miss: a wrong low half in a container that is loaded, and a container id
    // (0x0777) under which nothing was loaded.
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
    // Each pass gets the same bin, so the bin check on the sort key holds whichever pass the entry
    // is made from.
    for (MaterialPassBlock& pass : blocks)
        pass.m_renderBin = 5;
    // The set takes the handle that the group names, which is how the submission finds it in the
    // registry. The entry later points at this very object, so it must outlive the queue's use of
    // it.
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
    // This id comes back as the view group in the entry's sort key.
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
    // Row 3 of the matrix is the translation: the model stands at z = 10 while the camera stays at
    // the identity.
    request.m_world.m_rows[3] = {0.0f, 0.0f, 10.0f, 1.0f};
    request.m_flags = DrawRequestFlags::kLowDetail;
    request.m_handle = kModelHandle;
    submission.BeginFrame();
    submission.DrawModel(request, nullptr, &model);
    submission.EndFrame();

    queue.Sort();
    DrawList& list = *queue.GetDrawList();
    ASSERT_EQ(list.GetCount(), 1u);   // list 0 only: the shadow list needs the shadow flag
    const DrawListEntry& entry = *list.begin();
    EXPECT_EQ(entry.GetGeometry(), &group->m_geometry);
    EXPECT_EQ(GetSortKeyBin(entry.m_key), 5u);
    EXPECT_EQ(GetSortKeyViewGroup(entry.m_key), 2u);
    EXPECT_EQ(entry.m_material, &material);

    // The entry points at geometry inside the container's group, so the queue goes first and the
    // container is unloaded after it.
    queue.Destroy();
    FrameArena::Instance().Reset();
    for (uint32_t call = 0; call < 50 && !container.Unload(true); ++call)
    {
    }
}

TEST_F(DrawSubmitModelTest, TheLightingKindAndVertexScaleComeFromTheSubmodelRecord)
{
    ModelBlockSpec spec = TwoListModelSpec(kContainerId);
    spec.m_submodels[0].m_lightingKind = DrawSubmitModel::kLightingNightEmissive;
    // Three different factors, so that swapped axes would show.
    spec.m_submodels[0].m_vertexScale[0] = 2.0f;
    spec.m_submodels[0].m_vertexScale[1] = 3.0f;
    spec.m_submodels[0].m_vertexScale[2] = 4.0f;
    const std::vector<uint8_t> block = WriteModelBlock(spec);
    ModelContainer container(m_state, nullptr);
    ASSERT_TRUE(LoadModel(container, block));
    DrawSubmitModel model;
    ASSERT_TRUE(ResolveDrawSubmitModel(m_state, kModelHandle, model));
    EXPECT_EQ(model.m_lightingKind, DrawSubmitModel::kLightingNightEmissive);
    EXPECT_EQ(model.m_vertexScale.x, 2.0f);
    EXPECT_EQ(model.m_vertexScale.y, 3.0f);
    EXPECT_EQ(model.m_vertexScale.z, 4.0f);
    // The next container uses the same id, so this one must be fully unloaded before that one is
    // loaded.
    while (!container.Unload(false))
    {
    }

    // Data that carry no scale draw unscaled.
    const std::vector<uint8_t> plain = TwoListModel(kContainerId);
    ModelContainer plainContainer(m_state, nullptr);
    ASSERT_TRUE(LoadModel(plainContainer, plain));
    // The model still holds the values of the first block, so these checks also prove that
    // resolving overwrites them with 0 and 1.
    ASSERT_TRUE(ResolveDrawSubmitModel(m_state, kModelHandle, model));
    EXPECT_EQ(model.m_lightingKind, 0u);
    EXPECT_EQ(model.m_vertexScale.x, 1.0f);
    EXPECT_EQ(model.m_vertexScale.z, 1.0f);
}
} // namespace
