// The vehicle system's crack mark batches on the renderer service of the null backend: each group's
// batches share a dynamic vertex resource the renderer made, a crack laid in a batch reaches the
// batch's sub-buffer, the system's end hands the resources back, and a group whose resource the
// renderer refuses lends no batch.
#include "tests/render/device/HandlePoolsTestDevice.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/time/JobQueue.h"
#include "render/core/Renderer.h"
#include "render/core/RendererState.h"
#include "render/resources/RenderContainerBuffer.h"
#include "render/services/QuadBatch.h"
#include "render/services/RendererServiceFacade.h"
#include "vehicles/system/MarkBatchResources.h"
#include "vehicles/system/VehicleSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
/// The renderer service (a facade on the null device) and a job queue in their service slots, and a
/// vehicle system made after them.
class MarkResourceFixture : public GpuDeviceTest
{
protected:
    // The old slot values are read in the initialiser list, before the body overwrites both slots,
    // so the destructor can put them back.
    MarkResourceFixture()
        : m_previousRenderer(GetService<RendererService>(EService_RendererService)),
          m_previousQueue(GetService<JobQueue>(EService_JobQueue))
    {
        SetService<RendererService>(EService_RendererService, &m_facade);
        SetService<JobQueue>(EService_JobQueue, &m_queue);
    }
    ~MarkResourceFixture() override
    {
        // The vehicle system has to end while the facade and the queue still fill their slots. The
        // queue runs next, so that jobs left by that end are done before the facade goes.
        m_system.reset();
        RunQueue();
        for (SpoolableRenderResource*& resource : m_fillers)
            m_facade.ReleaseRenderResource(resource);
        // Members are destroyed after this body, so the slots must stop pointing at the facade and
        // the queue here.
        SetService<JobQueue>(EService_JobQueue, m_previousQueue);
        SetService<RendererService>(EService_RendererService, m_previousRenderer);
    }

    // Kept out of the constructor so that a test can prepare the renderer first, as the full-table
    // test does.
    void MakeSystem()
    {
        m_system = std::make_unique<VehicleSystem>();
        m_system->Reset();
    }
    void RunQueue()
    {
        // An idle queue is not run at all. The bound of ten keeps a job that never finishes from
        // hanging the test program; a test that depends on the queue being empty checks IsIdle
        // afterwards.
        for (int run = 0; run < 10 && !m_queue.IsIdle(); ++run)
            m_queue.Run();
    }
    // Compares addresses and never follows the pointer, so it may be asked about a resource that
    // has already been released.
    bool RendererHolds(const SpoolableRenderResource* resource)
    {
        for (uint32_t entry = 0; entry < Renderer::kResourceCount; ++entry)
            if (m_facade.GetRenderer().GetResourceEntry(entry) == resource)
                return true;
        return false;
    }
    // Looks the container up through batch 0, which serves for the whole group because its batches
    // share one resource. The cast gives null for a missing container or one of another kind, so
    // callers assert on the answer first.
    static BufferContainer* MarkContainer(int32_t group)
    {
        return dynamic_cast<BufferContainer*>(
            GetRendererState().GetContainer(MarkBatchResources::DrawHandle(group, 0)));
    }

    RendererServiceFacade m_facade;
    JobQueue m_queue;
    RendererService* m_previousRenderer;
    JobQueue* m_previousQueue;
    std::unique_ptr<VehicleSystem> m_system;
    // Filled by the full-table test alone; for the other tests the destructor's loop has nothing
    // to release.
    std::vector<SpoolableRenderResource*> m_fillers;
};

DynamicVertex MarkResourceCorner(float x, float y)
{
    return DynamicVertex{{x, y, 0.0f}, {0.0f, 0.0f, 1.0f}, x, y, {1.0f, 1.0f, 1.0f, 1.0f}};
}
} // namespace

TEST_F(MarkResourceFixture, EachGroupsBatchesShareARendererResourceWithASubBufferEach)
{
    MakeSystem();
    const struct
    {
        int32_t m_group;
        // Expected in the upper 16 bits of a draw handle, with the sub-buffer in the lower 16:
        // sub-buffer 3 of group 0 would be 1085 * 65536 + 3 = 71106563.
        uint32_t m_id;
        uint32_t m_batches;
        uint32_t m_format;
    } groups[] = {{0, 1085u, 16u, 3866634u}, {1, 1086u, 4u, 3866636u}};
    for (const auto& group : groups)
    {
        SCOPED_TRACE(group.m_group);
        EXPECT_EQ(m_system->GetFreeMarkBatches(group.m_group), int32_t(group.m_batches));
        BufferContainer* const container = MarkContainer(group.m_group);
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->GetSubmodelCount(), group.m_batches);
        // A batch holds 16 quads of four vertices, hence 64: 16 * 64 = 1024 elements for group 0
        // and 4 * 64 = 256 for group 1.
        EXPECT_EQ(container->GetElementCount(), group.m_batches * 64u);
        EXPECT_EQ(container->GetTopology(), uint32_t(EBufferTopology_QuadList));
        EXPECT_EQ(container->GetHandleKey(), group.m_format);

        // Every batch of the group draws under its own sub-buffer of the one resource.
        std::vector<QuadBatch*> taken;
        for (uint32_t i = 0; i < group.m_batches; ++i)
        {
            // Nothing is returned inside the loop, so the group is emptied and each pass must
            // yield another batch.
            QuadBatch* const batch = m_system->TakeMarkBatch(nullptr, group.m_group, {0.0f, 0.0f, 0.0f, 1.0f});
            ASSERT_NE(batch, nullptr);
            EXPECT_TRUE(RendererHolds(batch->GetResource()));
            EXPECT_EQ(batch->GetResource()->GetType(), SpoolableRenderResource::kTypeDynamicVertices);
            EXPECT_EQ(batch->GetDrawHandle() >> 16, group.m_id);
            EXPECT_EQ(batch->GetTextureHandle(), group.m_format);
            EXPECT_EQ(batch->GetCapacity(), 16u);
            taken.push_back(batch);
        }
        for (size_t i = 1; i < taken.size(); ++i)
        {
            EXPECT_EQ(taken[i]->GetResource(), taken[0]->GetResource());
            // The upper halves were found equal above, so a difference from the first handle can
            // only lie in the sub-buffer half.
            EXPECT_NE(taken[i]->GetDrawHandle(), taken[0]->GetDrawHandle());
        }
        for (QuadBatch*& batch : taken)
            m_system->ReturnMarkBatch(batch, group.m_group);
    }
}

TEST_F(MarkResourceFixture, ACrackReachesItsBatchsSubBufferAndTheSystemsEndGivesTheResourcesBack)
{
    MakeSystem();
    QuadBatch* batch = m_system->TakeMarkBatch(nullptr, 1, {0.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(batch, nullptr);
    BufferContainer* const container = MarkContainer(1);
    ASSERT_NE(container, nullptr);
    const uint32_t subBuffer = batch->GetDrawHandle() & 0xFFFFu;
    EXPECT_EQ(container->GetWritePosition(subBuffer), 0u);
    batch->AddQuadAndUpload(MarkResourceCorner(0.0f, 0.0f), MarkResourceCorner(1.0f, 0.0f),
                            MarkResourceCorner(1.0f, 1.0f), MarkResourceCorner(0.0f, 1.0f));
    EXPECT_EQ(container->GetWritePosition(subBuffer), 4u);
    // The batch now holds two quads and sends both. The position ends at 8 because writing starts
    // over; sending both behind the first upload would give 4 + 8 = 12.
    batch->AddQuadAndUpload(MarkResourceCorner(0.0f, 0.0f), MarkResourceCorner(1.0f, 0.0f),
                            MarkResourceCorner(1.0f, 1.0f), MarkResourceCorner(0.0f, 1.0f));
    EXPECT_EQ(container->GetWritePosition(subBuffer), 8u) << "an upload replaces the sub-buffer with the batch";
    // The addresses are noted while the batches still exist. Group 0's batch is taken just for its
    // resource and stays out, so the system also ends with a batch on loan.
    const SpoolableRenderResource* const resources[2] = {m_system->TakeMarkBatch(nullptr, 0, {})->GetResource(),
                                                         batch->GetResource()};
    m_system->ReturnMarkBatch(batch, 1);

    m_system.reset();
    RunQueue();
    EXPECT_TRUE(m_queue.IsIdle());
    EXPECT_FALSE(RendererHolds(resources[0]));
    EXPECT_FALSE(RendererHolds(resources[1]));
}

TEST_F(MarkResourceFixture, AGroupWhoseResourceTheRendererRefusesLendsNoBatch)
{
    // The renderer's resource table full: it refuses every further resource.
    for (uint32_t i = 0; i < Renderer::kResourceCount; ++i)
    {
        SpoolableRenderResource* resource = nullptr;
        // Entries already in use make the refusal come before the loop's bound, so a null answer
        // ends the filling.
        if (m_facade.CreateDefaultRenderResource(resource) == nullptr)
            break;
        m_fillers.push_back(resource);
    }
    // Made only after the table is full: with an entry left, a group could still get its resource.
    MakeSystem();
    for (int32_t group = 0; group < 2; ++group)
    {
        EXPECT_EQ(m_system->GetFreeMarkBatches(group), 0) << group;
        EXPECT_EQ(m_system->TakeMarkBatch(nullptr, group, {0.0f, 0.0f, 0.0f, 1.0f}), nullptr) << group;
    }
}

TEST(MarkResourceWithoutRenderer, WithoutARendererTheBatchesHoldTheirQuadsWithNoResource)
{
    // There is no fixture here, so the test relies on an empty renderer slot; a renderer left
    // behind by an earlier test stops it at this line.
    ASSERT_EQ(GetRendererServiceFacade(), nullptr);
    VehicleSystem system;
    system.Reset();
    // A missing renderer differs from one that refuses: the group still lends its batches.
    QuadBatch* batch = system.TakeMarkBatch(nullptr, 0, {0.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->GetResource(), nullptr);
    batch->AddQuadAndUpload(MarkResourceCorner(0.0f, 0.0f), MarkResourceCorner(1.0f, 0.0f),
                            MarkResourceCorner(1.0f, 1.0f), MarkResourceCorner(0.0f, 1.0f));
    // Counts quads, whereas the container's write position counts vertices and would move by 4.
    EXPECT_EQ(batch->GetUsed(), 1u);
    system.ReturnMarkBatch(batch, 0);
}
