#pragma once

// The game run with the real renderer, its root of the game flow replaced by one that gives the
// renderer two views: view 0 into the back buffer and view 1 into a texture object. Without the
// render queue the views draw nothing, so a queue stand-in marks each view's execution on the
// device by setting the viewport of the view's target, as the queue would before drawing it.
#include "core/app/application/Application.h"
#include "core/time/EventDispatcher.h"
#include "core/app/flow/GameState.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/GraphicsDrawTypes.h"
#include "render/device/RenderDevice.h"
#include "render/core/RenderView.h"
#include "render/core/Renderer.h"
#include "render/core/RendererFrame.h"
#include "render/services/RendererServiceFacade.h"
#include "render/core/RendererTextureObject.h"

#include <cstdint>

/// Marks the execution of each view on the device: the viewport of its target.
class ViewportMarkingQueue final : public RenderFrameQueue
{
public:
    void ResetPacketIds() override {}
    void Clear() override {}
    void ExecuteCommands() override {}
    void ResetBuffers() override {}
    void Sort() override {}
    void ExecuteView(uint32_t /*viewId*/, ViewParameters& parameters) override
    {
        GetRenderDevice().SetViewport(0, 0, parameters.GetTargetWidth(), parameters.GetTargetHeight(), 0.0f, 1.0f);
    }
    void EndViews() override {}
};

/// Counts the frames the renderer draws: view 0 is rendered once in each.
class FrameCountingHook final : public RenderViewDrawHook
{
public:
    void Draw(RenderView& /*view*/, const RenderViewport& /*viewport*/, bool /*firstView*/) override { ++m_frames; }
    int m_frames = 0;
};

/// What a run with TwoViewRoot saw.
struct TwoViewRunSeen
{
    bool m_entered = false;
    RenderViewport m_viewport;   ///< the renderer's, when the game started
    int m_frames = 0;
};

/// Stands in for the root of the game flow. Entering, it paints the back buffer in a colour the
/// renderer never clears to (so a frame that was not cleared shows), makes the two views and keeps
/// the game going while the window is behind others; it asks to quit once the renderer has drawn
/// kFramesBeforeQuit frames, and takes its views away again when it is left.
class TwoViewRoot final : public GameState
{
public:
    static constexpr int kFramesBeforeQuit = 3;
    static constexpr uint32_t kPaintColour = 0xFFFF00FF;   ///< ARGB magenta
    static constexpr uint64_t kTextureTargetKey = 5;

    /// What the last run saw; reset by Reset.
    static inline TwoViewRunSeen s_seen;
    /// Called at the end of Enter, when the device exists; null for nothing.
    static inline void (*s_onEnter)() = nullptr;
    static void Reset()
    {
        s_seen = TwoViewRunSeen{};
        s_onEnter = nullptr;
    }

    void Enter() override
    {
        GetService<Application>(EService_Application)->DisablePauseInBackground();
        RendererServiceFacade* const renderer = GetRendererServiceFacade();
        if (renderer == nullptr)
            return;
        s_seen.m_entered = true;
        s_seen.m_viewport = renderer->GetRenderer().GetViewport();
        if (GraphicsDevice* device = GetRenderDevice().GetDevice())
            device->Clear(EClearFlags_Target, kPaintColour, 1.0f, 0);
        renderer->GetRenderer().SetFrameQueue(&m_queue);
        renderer->CreateBackBufferView(m_screen, &m_counter);
        TextureObject* target = &m_texture;
        renderer->CreateView(m_offScreen, nullptr, &target);
        if (s_onEnter != nullptr)
            s_onEnter();
    }
    void Update() override
    {
        s_seen.m_frames = m_counter.m_frames;
        if (m_counter.m_frames >= kFramesBeforeQuit && !m_quitPosted)
        {
            m_quitPosted = true;
            GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
        }
    }
    void Exit() override
    {
        RendererServiceFacade* const renderer = GetRendererServiceFacade();
        if (renderer == nullptr)
            return;
        s_seen.m_frames = m_counter.m_frames;
        renderer->DestroyView(m_offScreen);
        renderer->DestroyView(m_screen);
        renderer->GetRenderer().SetFrameQueue(nullptr);
    }

private:
    ViewportMarkingQueue m_queue;
    FrameCountingHook m_counter;
    TextureObject m_texture{kTextureTargetKey, 0, 0};
    RenderView* m_screen = nullptr;
    RenderView* m_offScreen = nullptr;
    bool m_quitPosted = false;
};

/// Makes the game flow start with TwoViewRoot.
inline void RegisterTwoViewRoot()
{
    TwoViewRoot::Reset();
    RegisterService(&CreateOnHeap<TwoViewRoot, GameState>, EService_RootGameState);
}
