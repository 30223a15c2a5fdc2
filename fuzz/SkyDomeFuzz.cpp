// Fuzz target: one "SPDT" entry attached to the sky, built and drawn on the null backend through
// a mood that names colour sets from the input. The sky takes its dynamic buffers from the buffer
// table, as in the game, and they make their render resources on the null device. A refused entry
// leaves no sky and no buffers; an accepted one places every cloud on its rectangles, draws its
// whole dome, its 34 clouds and the sun with its halo or the moon, each from a buffer of its own
// picture, and gives every buffer back
// when it is detached.
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/time/JobQueue.h"
#include "effects/world/DomeSkyRenderer.h"
#include "fuzz/FuzzCheck.h"
#include "platform/PlatformBackends.h"
#include "platform/null/NullParts.h"
#include "render/core/RenderView.h"
#include "render/device/HandlePools.h"
#include "render/device/RenderDevice.h"
#include "render/services/DynamicBufferTable.h"
#include "render/services/DynamicVertexBuffer.h"
#include "render/services/RendererServiceFacade.h"

#include <cstring>

namespace
{
constexpr int32_t kSkyBuffers = 8;

/// The render device made on the null backend, the renderer service, the job queue the buffers'
/// resources are released through and the buffer table: made once for the whole run.
struct SkyFuzzRenderer
{
    SkyFuzzRenderer() : m_backends(MakeNullParts())
    {
        InstallPlatform(&m_backends);
        AttachGpuResourcesToDevice(GetRenderDevice());
        Check(GpuHandlePools::Instance().Reserve());
        static int s_window;
        Check(GetRenderDevice().Initialise(reinterpret_cast<WindowHandle>(&s_window)) == kDeviceOk);
        Check(GetRenderDevice().CreateDevice(0, 0, true) == kDeviceOk);
        m_facade = new RendererServiceFacade();
        SetService<RendererService>(EService_RendererService, m_facade);
        SetService<JobQueue>(EService_JobQueue, &m_queue);
        SetService<DynamicBufferTable>(EService_DynamicBufferTable, &m_table);
    }

    /// The table's buffers in use.
    int32_t BuffersHeld() const
    {
        int32_t held = 0;
        for (uint32_t slot = 0; slot < DynamicBufferTable::kSlotCount; ++slot)
            held += m_table.GetSlot(slot) != nullptr ? 1 : 0;
        return held;
    }

    PlatformBackends m_backends;
    RendererServiceFacade* m_facade = nullptr;
    JobQueue m_queue;
    DynamicBufferTable m_table;
};

SkyFuzzRenderer& TheSkyFuzzRenderer()
{
    static SkyFuzzRenderer* s_renderer = new SkyFuzzRenderer();
    return *s_renderer;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    SkyFuzzRenderer& renderer = TheSkyFuzzRenderer();
    const uint8_t version = data[0] & 3;
    {
        DomeSkyRenderer sky;
        const bool attached = sky.AttachData(data + 1, size - 1, version);
        Check(attached == sky.GetData().IsLoaded());
        sky.Build();
        Check(sky.IsBuilt() == attached);
        // The dome, the clouds, the sun, its halo, the moon, the flare by day and by night and the
        // body's unseen quad for the occlusion query: eight buffers of an accepted entry.
        Check(renderer.BuffersHeld() == (attached ? kSkyBuffers : 0));
        if (attached)
        {
            int32_t sets[2] = {0, 0};
            if (size >= 9)
                std::memcpy(sets, data + size - 8, sizeof(sets));
            LightingSettings mood;
            mood.m_sunDirection = Vector4{0.3f, -0.8f, 0.5f, 0.0f};
            mood.m_dynamicSunOn = data[0] >> 7;
            mood.m_sunMoonSizeModifier = 1.0f;
            RenderView view(RenderView::kTypeMain);
            for (int32_t step = 0; step < 2 * DomeSkyRenderer::kStepsPerMood; ++step)
                sky.UpdateMood(mood, sets[0], sets[1], 0.5f);
            Check(sky.HasMood());
            for (int32_t c = 0; c < DomeSkyRenderer::kClouds; ++c)
                Check(sky.GetCloud(c).m_rectangle >= 0 && sky.GetCloud(c).m_rectangle < sky.GetData().GetCloudCount());
            sky.PrepareView(view);
            // Every buffer holds a render resource on the device, and what the sky drew is whole.
            const DynamicVertexBuffer* buffers[kSkyBuffers] = {};
            int32_t found = 0;
            for (uint32_t slot = 0; slot < DynamicBufferTable::kSlotCount && found < kSkyBuffers; ++slot)
                if (const DynamicVertexBuffer* buffer = renderer.m_table.GetSlot(slot))
                    buffers[found++] = buffer;
            for (const DynamicVertexBuffer* buffer : buffers)
                Check(buffer->GetResource() != nullptr);
            Check(buffers[0]->GetVertexCount(0) == uint32_t(sky.GetData().GetVertexCount()));
            Check(buffers[1]->GetVertexCount(0) == uint32_t(DomeSkyRenderer::kClouds * 4));
            const bool sunOn = mood.m_dynamicSunOn != 0;
            Check(buffers[2]->GetVertexCount(0) == (sunOn ? 4u : 0u));
            Check(buffers[3]->GetVertexCount(0) == (sunOn ? 4u : 0u));
            Check(buffers[4]->GetVertexCount(0) == (sunOn ? 0u : 4u));
            Check(buffers[7]->GetVertexCount(0) == 4u);
            sky.Refresh();
            sky.PrepareView(view);
        }
        sky.DetachChunk();
        Check(!sky.GetData().IsLoaded());
        Check(renderer.BuffersHeld() == 0);
    }
    // The buffers' resources are released through the job queue.
    for (int run = 0; run < 10 && !renderer.m_queue.IsIdle(); ++run)
        renderer.m_queue.Run();
    Check(renderer.m_queue.IsIdle());
    return 0;
}
