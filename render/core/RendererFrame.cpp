/*
 * Runs one frame in two halves. RenderFrame lets the views record their draws, has the queue turn
 * them into entries, flips the frame memory and resets the device state; ExecuteViews then sorts
 * the entries and draws them view by view, before Present shows the result. Both halves find views
 * through m_state, by view id. The queue is optional: without it scenes are still opened, cleared
 * and closed.
 */
#include "render/core/RendererFrame.h"

#include "render/device/FrameArena.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderStateCache.h"
#include "render/core/Renderer.h"
#include "render/core/RendererState.h"
#include "render/core/ViewParameters.h"
#include "render/queue/RenderPass.h"

namespace
{
constexpr uint32_t kClearColour = 0;
}

void Renderer::RenderFrame()
{
    // 1-2: a fresh frame.
    if (m_queue != nullptr)
        m_queue->ResetPacketIds();
    BeginFreshFrame();
    for (uint32_t id = 0; id < RendererState::kMaxViews; ++id)
        if (ViewParameters* record = m_state.GetViewRecord(id))
            record->BeginFrame();

    // 3-4: notifications.
    if (m_renderMode == ERenderMode_ScreenCapture)
        m_capture.Notify();
    for (SpoolableRenderResource* resource : m_resources)
        if (resource != nullptr)
            resource->NotifyFrame();

    // 5: views queue their draws, lowest slot first.
    bool first = true;
    for (RenderView* view : m_views)
    {
        // Empty slots are skipped before the flag changes, so the first view that exists gets
        // first = true even when slot 0 is empty.
        if (view == nullptr)
            continue;
        view->BeginFrame();
        view->Render(m_viewport, first);
        view->EndFrame();
        first = false;
    }

    // 6: close the queued work.
    RenderStateCache::Instance().SetPassMode(ERenderPassId_Main);   // closes the queued work
    // The test runs before the decrement, so the unsigned id goes 255 down to 0 and stops without
    // wrapping. ExecuteViews walks the same way.
    for (uint32_t id = RendererState::kMaxViews; id-- > 0;)
    {
        DrawSubmitter* submitter = m_state.GetSubmitter(id);
        ViewParameters* record = m_state.GetViewRecord(id);
        if (submitter != nullptr && record != nullptr)
            submitter->PrepareFrame(*record);
    }
    if (m_queue != nullptr)
        m_queue->ExecuteCommands();

    // 7: hand the frame's memory over and start the device state afresh.
    FrameArena::Instance().Flip();
    if (m_queue != nullptr)
        m_queue->ResetBuffers();
    RenderStateCache::Instance().ResetToDefaults();

    // 8-9.
    ExecuteViews();
    m_device.Present();
}

void Renderer::ExecuteViews()
{
    if (m_queue != nullptr)
        m_queue->Sort();
    uint64_t currentKey = 0;
    bool sceneOpen = false;
    // At most one target per view, so the cleared set never grows beyond 256 keys.
    uint64_t cleared[RendererState::kMaxViews];
    uint32_t clearedCount = 0;
    for (uint32_t id = RendererState::kMaxViews; id-- > 0;)
    {
        ViewParameters* record = m_state.GetViewRecord(id);
        if (record == nullptr || m_state.GetSubmitter(id) == nullptr)
            continue;
        const uint64_t key = record->GetRenderTargetKey();
        // The sceneOpen test matters for the first view: its key may be 0, the starting value of
        // currentKey, and must still open a scene.
        if (key != currentKey || !sceneOpen)
        {
            if (sceneOpen)
                m_device.EndScene();
            PoolHandle colour = kNoHandle;
            PoolHandle depth = kNoHandle;
            if (m_targetResolver != nullptr)
                m_targetResolver->Resolve(key, colour, depth);
            m_device.BeginScene(colour, depth);
            sceneOpen = true;
            currentKey = key;
            bool seen = false;
            for (uint32_t i = 0; i < clearedCount && !seen; ++i)
                seen = cleared[i] == key;
            // A target is cleared only on its first scene of the frame. With keys A, B, A three
            // scenes open, but the third keeps what the first drew.
            if (!seen)
            {
                cleared[clearedCount++] = key;
                m_device.Clear(true, true, true, kClearColour, 0, 0);
            }
        }
        record->ApplyViewportAndFog();
        if (m_queue != nullptr)
            m_queue->ExecuteView(id, *record);
    }
    if (sceneOpen)
        m_device.EndScene();
    if (m_queue != nullptr)
        m_queue->EndViews();
    RenderStateCache::Instance().SetPassMode(ERenderPassId_Unchanged);
    // Advances even when no view drew; HasFramesPassedSince measures its delay against this
    // counter.
    m_state.AdvanceFrameCounter();
}
