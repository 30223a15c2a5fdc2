#pragma once

#include "core/registry/ServiceTypes.h"
#include "world/WorldServiceIds.h"
#include "core/app/views/RendererService.h"
#include "core/time/EventListener.h"
#include "render/core/RenderView.h"

#include <cstdint>

class RendererServiceFacade;

/// The draw hook of the main render view (service 176), made by the game world at its start. It
/// binds the level's zoom settings to renderer parameters, answers the view events, draws the
/// waiting text while the world fast-forwards and otherwise the game view.
class InGameView : public RenderViewDrawHook, public EventListener
{
public:
    /// Render modes: the one the view starts with, and the one after its first frames.
    static constexpr uint32_t kStartRenderMode = ERenderMode_GameViewStart;
    static constexpr uint32_t kPlayRenderMode = ERenderMode_Normal;
    /// Frames drawn before the render mode goes back to normal.
    static constexpr uint32_t kFramesBeforePlayMode = 4;
    /// The waiting text: its id in text table slot 0.
    static constexpr int32_t kWaitingTextSlot = 0;
    static constexpr uint32_t kWaitingTextId = 3;
    /// The renderer parameters bound to the level's zoom settings, in the order they are bound.
    static constexpr int32_t kZoomParameters[6] = {24, 22, 25, 20, 21, 23};

    InGameView() = default;
    /// Stops listening, unbinds the parameters and takes the main view away.
    ~InGameView() override;
    InGameView(const InGameView&) = delete;
    InGameView& operator=(const InGameView&) = delete;

    /// `hudWord` is handed to the HUD's per-step update; `suspended` starts the view without the world.
    virtual void Initialise(uint32_t hudWord, bool suspended);
    /// Per world step.
    virtual void Update();
    /// 1: the main view draws through this view; 0: the main view has no draw hook.
    virtual void SetVisualsShown(bool shown);

    void Draw(RenderView& view, const RenderViewport& viewport, bool firstView) override;
    void OnEvent(const char* name, const char* argument) override;

    RenderView* GetView() const { return m_view; }
    bool IsMenuOpen() const { return m_menuOpen; }
    bool AreVisualsShown() const { return m_visualsShown; }
    uint32_t GetFrameCount() const { return m_frameCount; }
    /// Frames in which the view drew the waiting text, and the game view.
    uint32_t GetWaitingFrames() const { return m_waitingFrames; }
    uint32_t GetGameViewFrames() const { return m_gameViewFrames; }

private:
    void PlaceView();
    void DrawWaitingText(RenderView& view);

    RendererServiceFacade* m_renderer = nullptr;
    bool m_menuOpen = false;
    bool m_subscribed = false;
    bool m_visualsShown = false;
    uint32_t m_hudWord = 0;
    RenderView* m_view = nullptr;
    uint32_t m_frameCount = 0;
    uint32_t m_waitingFrames = 0;
    uint32_t m_gameViewFrames = 0;
};

TAMSOL_SERVICE_TYPE(EWorldService_InGameView, InGameView);
