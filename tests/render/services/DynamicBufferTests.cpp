// Dynamic vertex buffers on a renderer of the null backend: the render resource each one makes,
// commits from the staging area, what its draws hand the view, the listener and the deferred
// release of the resource.
#include "tests/render/device/HandlePoolsTestDevice.h"

#include "core/time/JobQueue.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "render/services/DrawRequest.h"
#include "render/queue/DrawSubmission.h"
#include "render/services/DynamicBufferTable.h"
#include "render/services/DynamicVertexBuffer.h"
#include "render/resources/RenderContainerBuffer.h"
#include "render/core/RenderView.h"
#include "render/core/Renderer.h"
#include "render/services/RendererServiceFacade.h"
#include "render/core/RendererState.h"
#include "tests/render/RecordingGeometrySource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr uint32_t kBufferSubBuffers = 3;
constexpr uint32_t kBufferVertices = 8;
constexpr uint32_t kBufferTexture = 0xFFFF0000u;
// The handle of sub-buffer 0 of the first buffer: id 1024 in the upper 16 bits, the sub-buffer's
// index in the lower ones.
constexpr uint32_t kFirstHandle = 1024u << 16;

/// The renderer service (a facade on the null device), a job queue as service 9, the buffer table
/// as service 6 and a view whose dynamic draws are recorded.
class DynamicBufferTest : public GpuDeviceTest
{
protected:
    // The facade and the queue are members and are registered by address. They are fully
    // constructed when this body runs, and the destructor takes them out of the registry before
    // they end.
    DynamicBufferTest()
        : m_previousRenderer(GetService<RendererService>(EService_RendererService)),
          m_previousQueue(GetService<JobQueue>(EService_JobQueue)),
          m_previousTable(GetService<DynamicBufferTable>(EService_DynamicBufferTable))
    {
        SetService<RendererService>(EService_RendererService, &m_facade);
        SetService<JobQueue>(EService_JobQueue, &m_queue);
        SetService<DynamicBufferTable>(EService_DynamicBufferTable, nullptr);
        m_table = StoreCreatedService<DynamicBufferTable>(EService_DynamicBufferTable);
        m_geometry.RecordFor(m_view);
    }
    ~DynamicBufferTest() override
    {
        // Releasing the buffer can put a job into the queue for its resource, so this comes before
        // the runs below.
        if (m_table != nullptr)
            m_table->Release(m_buffer);
        // The limit of ten turns a job that never finishes into a failed check instead of an
        // endless loop.
        for (int run = 0; run < 10 && !m_queue.IsIdle(); ++run)
            m_queue.Run();
        EXPECT_TRUE(m_queue.IsIdle());
        DestroyService<DynamicBufferTable>(EService_DynamicBufferTable);
        SetService<DynamicBufferTable>(EService_DynamicBufferTable, m_previousTable);
        SetService<JobQueue>(EService_JobQueue, m_previousQueue);
        SetService<RendererService>(EService_RendererService, m_previousRenderer);
    }

    // Callers keep the result in m_buffer, because that is the one buffer the destructor releases.
    DynamicVertexBuffer* Make()
    {
        return m_table != nullptr ? m_table->Create(EBufferTopology_QuadList, kBufferSubBuffers, kBufferVertices, kBufferTexture)
                                  : nullptr;
    }
    // Null when no container is registered for the handle, and also when the one found is of
    // another kind.
    BufferContainer* ContainerOf(uint32_t handle) const
    {
        return dynamic_cast<BufferContainer*>(GetRendererState().GetContainer(handle));
    }
    // Compares addresses and never looks into the resource, so it may be asked about one that has
    // already been deleted.
    bool RendererHolds(const SpoolableRenderResource* resource)
    {
        for (uint32_t entry = 0; entry < Renderer::kResourceCount; ++entry)
            if (m_facade.GetRenderer().GetResourceEntry(entry) == resource)
                return true;
        return false;
    }
    /// Stages `count` vertices whose x is their index.
    static void Stage(DynamicVertexBuffer& buffer, uint32_t count)
    {
        DynamicVertex* const staging = buffer.GetStagingArea();
        for (uint32_t v = 0; v < count; ++v)
            staging[v] =
                DynamicVertex{{float(v), 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.0f, 0.0f, {1.0f, 1.0f, 1.0f, 1.0f}};
    }

    RendererServiceFacade m_facade;
    JobQueue m_queue;
    RecordingGeometry m_geometry;
    RenderView m_view{RenderView::kTypeMain};
    RendererService* m_previousRenderer;
    JobQueue* m_previousQueue;
    DynamicBufferTable* m_previousTable;
    DynamicBufferTable* m_table = nullptr;
    DynamicVertexBuffer* m_buffer = nullptr;
};

/// A listener that counts the notifications of one buffer.
class CountingListener final : public DynamicVertexBufferListener
{
public:
    void OnDynamicBufferNotify(DynamicVertexBuffer& buffer) override
    {
        m_last = &buffer;
        ++m_calls;
    }
    DynamicVertexBuffer* m_last = nullptr;
    int m_calls = 0;
};
} // namespace

TEST_F(DynamicBufferTest, TheBufferMakesAKindOneResourceFromItsParameterBlock)
{
    m_buffer = Make();
    ASSERT_NE(m_buffer, nullptr);
    SpoolableRenderResource* const resource = m_buffer->GetResource();
    ASSERT_NE(resource, nullptr);
    EXPECT_TRUE(RendererHolds(resource));
    EXPECT_EQ(resource->GetType(), SpoolableRenderResource::kTypeDynamicVertices);
    BufferContainer* const container = ContainerOf(kFirstHandle);
    ASSERT_NE(container, nullptr);
    // The container found through the handle is the resource's own, so the draw handle leads to
    // the buffer's vertices.
    EXPECT_EQ(container, resource->GetContainer());
    EXPECT_EQ(container->GetSubmodelCount(), kBufferSubBuffers);
    // One container holds all sub-buffers: 3 × 8 = 24 vertices.
    EXPECT_EQ(container->GetElementCount(), kBufferSubBuffers * kBufferVertices);
    EXPECT_EQ(container->GetTopology(), uint32_t(EBufferTopology_QuadList));
    EXPECT_EQ(container->GetHandleKey(), kBufferTexture);
    EXPECT_GE(DynamicVertexBuffer::kStagingVertexCount, 506u);
}

TEST_F(DynamicBufferTest, ACommitReplacesTheSubBufferAndIsHeldToItsCapacity)
{
    m_buffer = Make();
    ASSERT_NE(m_buffer, nullptr);
    BufferContainer* const container = ContainerOf(kFirstHandle);
    ASSERT_NE(container, nullptr);
    // Staged once for all the steps below, since a commit leaves the staging area as it was.
    Stage(*m_buffer, kBufferVertices);

    struct Step
    {
        uint32_t m_subBuffer;
        uint32_t m_count;
        uint32_t m_expected;   ///< count held and vertices in the sub-buffer afterwards
    };
    // The order counts: the second and third steps write to a sub-buffer that already holds
    // vertices, so they show that a commit replaces and does not append.
    const Step steps[] = {
        {1, 8, 8},
        {1, 4, 4},      // a second commit replaces the first
        {1, 100, 8},    // held to the sub-buffer's capacity
        {2, 0, 0},      // an empty commit uploads nothing
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "commit " << step.m_subBuffer << ", " << step.m_count);
        // In the third step 100 is cut to 8, which is also the number of vertices staged above.
        m_buffer->Commit(step.m_subBuffer, step.m_count);
        EXPECT_EQ(m_buffer->GetVertexCount(step.m_subBuffer), step.m_expected);
        // The buffer's own count and the container's write position are kept apart and have to
        // agree after each commit.
        EXPECT_EQ(container->GetWritePosition(step.m_subBuffer), step.m_expected);
    }
    EXPECT_EQ(container->GetWritePosition(0), 0u) << "other sub-buffers are untouched";

    // Valid indices are 0 to 2. A commit to 3 is ignored, and asking for its count answers 0.
    m_buffer->Commit(kBufferSubBuffers, 4);
    EXPECT_EQ(m_buffer->GetVertexCount(kBufferSubBuffers), 0u) << "no sub-buffer past the last";
    // Sub-buffer 1 keeps the 8 vertices of the third step, so the refused commit did not land
    // elsewhere.
    EXPECT_EQ(m_buffer->GetVertexCount(1), 8u);
}

TEST_F(DynamicBufferTest, DrawsHandTheViewTheSubBufferAndEmptyOnesAreIgnored)
{
    m_buffer = Make();
    ASSERT_NE(m_buffer, nullptr);
    Stage(*m_buffer, 6);
    m_buffer->Commit(1, 6);
    // Sub-buffer 2 is committed with nothing while 0 is never committed at all, which gives the
    // two empty cases below.
    m_buffer->Commit(2, 0);
    const Matrix44 world = Matrix44::Identity();
    const Vector4 tint{0.5f, 0.5f, 0.5f, 1.0f};
    DrawLightInstance light;
    light.m_ambientColour = {1.0f, 1.0f, 1.0f, 1.0f};
    light.m_direction = {0.0f, -1.0f, 0.0f, 0.0f};
    light.m_colour = {1.0f, 1.0f, 1.0f, 1.0f};

    struct DrawCase
    {
        const char* m_name;
        uint32_t m_subBuffer;
        bool m_lit;
        // Whether the view should receive a draw at all.
        bool m_reaches;
    };
    const DrawCase cases[] = {
        {"committed, unlit", 1, false, true},
        {"committed, lit", 1, true, true},
        {"committed with no vertices", 2, false, false},
        {"committed with no vertices, lit", 2, true, false},
        {"never committed", 0, false, false},
        {"past the last sub-buffer", kBufferSubBuffers, true, false},
    };
    for (const DrawCase& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        // The recorder keeps adding handles, so a draw from the case before would otherwise count
        // for this one.
        m_geometry.m_handles.clear();
        if (c.m_lit)
            m_buffer->DrawLit(c.m_subBuffer, world, m_view, tint, light, 0);
        else
            m_buffer->Draw(c.m_subBuffer, world, m_view, 0);
        // For sub-buffer 1 the handle is 0x04000001. It is the same for lit and unlit draws.
        const std::vector<uint32_t> expected =
            c.m_reaches ? std::vector<uint32_t>{kFirstHandle | c.m_subBuffer} : std::vector<uint32_t>{};
        EXPECT_EQ(m_geometry.m_handles, expected);
    }
}

TEST_F(DynamicBufferTest, TheListenerHearsTheResourcesNotificationsWithTheBuffer)
{
    m_buffer = Make();
    ASSERT_NE(m_buffer, nullptr);
    SpoolableRenderResource* const resource = m_buffer->GetResource();
    ASSERT_NE(resource, nullptr);
    CountingListener listener;
    // Without a listener the notification must end in the buffer.
    resource->NotifyFrame();
    EXPECT_EQ(listener.m_calls, 0);
    m_buffer->SetListener(&listener);
    resource->NotifyFrame();
    resource->NotifyFrame();
    EXPECT_EQ(listener.m_calls, 2);
    // The listener is given the buffer and not the resource that raised the notification.
    EXPECT_EQ(listener.m_last, m_buffer);
}

TEST_F(DynamicBufferTest, ReleaseUnhooksAtOnceAndTheQueueReleasesTheResourceLater)
{
    m_buffer = Make();
    ASSERT_NE(m_buffer, nullptr);
    // Kept in a local, because the buffer that could answer for it is deleted by the release
    // below.
    SpoolableRenderResource* const resource = m_buffer->GetResource();
    ASSERT_NE(resource, nullptr);
    CountingListener listener;
    m_buffer->SetListener(&listener);

    m_table->Release(m_buffer);
    EXPECT_EQ(m_buffer, nullptr);
    ASSERT_TRUE(RendererHolds(resource)) << "the buffer does not wait for its resource";
    // The resource may still be called here because its release waits in the queue. After the run
    // further down the pointer is good for comparing only.
    resource->NotifyFrame();
    EXPECT_EQ(listener.m_calls, 0) << "the resource no longer calls the deleted buffer";
    EXPECT_EQ(m_queue.PendingCount(), 1u);

    // The next buffer takes id 1024 again while the old resource is still pending.
    m_buffer = Make();
    ASSERT_NE(m_buffer, nullptr);
    EXPECT_EQ(m_buffer->GetId(), 1024);
    BufferContainer* const fresh = ContainerOf(kFirstHandle);
    EXPECT_EQ(fresh, m_buffer->GetResource()->GetContainer());

    // One run is enough for this resource to finish its unload and be released.
    m_queue.Run();
    EXPECT_TRUE(m_queue.IsIdle());
    EXPECT_FALSE(RendererHolds(resource));
    // If the old container took the shared handle with it, the new buffer's draws would no longer
    // find their vertices.
    EXPECT_EQ(ContainerOf(kFirstHandle), fresh) << "the old resource leaves the new one registered";
}

TEST_F(DynamicBufferTest, WithoutAJobQueueTheResourceIsReleasedAtOnce)
{
    // Taken away before the release, which then has no queue to hand the resource to. The
    // destructor later restores the previous queue as usual.
    SetService<JobQueue>(EService_JobQueue, nullptr);
    m_buffer = Make();
    ASSERT_NE(m_buffer, nullptr);
    SpoolableRenderResource* const resource = m_buffer->GetResource();
    m_table->Release(m_buffer);
    EXPECT_FALSE(RendererHolds(resource));
    EXPECT_EQ(ContainerOf(kFirstHandle), nullptr);
}
