#pragma once

#include <cstdint>

class RendererState;
class RenderView;

/// The full-target rectangle the renderer hands to every view, pixels, with its depth range.
struct RenderViewport
{
    uint32_t m_x = 0;
    uint32_t m_y = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    float m_minZ = 0.0f;
    float m_maxZ = 1.0f;
};

/// What a view draws each frame: called from the view's Render with the renderer's viewport and
/// whether the view is the first one the frame met.
class RenderViewDrawHook
{
public:
    virtual ~RenderViewDrawHook() = default;
    virtual void Draw(RenderView& view, const RenderViewport& viewport, bool firstView) = 0;
};

/// The per-view record the frame reads: the render target the view draws into and its size.
/// Camera, fog and projector data join it with the view parameters proper.
class ViewParameters
{
public:
    virtual ~ViewParameters() = default;

    /// Points the view at the render-target pair registered under the key, with the target's size.
    void SetRenderTarget(uint64_t targetKey, uint32_t width, uint32_t height)
    {
        m_targetKey = targetKey;
        m_targetWidth = width;
        m_targetHeight = height;
    }
    uint64_t GetRenderTargetKey() const { return m_targetKey; }
    uint32_t GetTargetWidth() const { return m_targetWidth; }
    uint32_t GetTargetHeight() const { return m_targetHeight; }

    /// Sets the view's viewport and fog on the device before its queue executes.
    virtual void ApplyViewportAndFog() {}

private:
    uint64_t m_targetKey = 0;
    uint32_t m_targetWidth = 0;
    uint32_t m_targetHeight = 0;
};

/// The part of a view that collects its draw requests during a frame.
class DrawSubmitter
{
public:
    /// The id of a submitter that holds no view id.
    static constexpr uint32_t kNoViewId = 0xFFFFFFFFu;

    virtual ~DrawSubmitter() = default;

    virtual void BeginFrame() {}
    virtual void EndFrame() {}
    /// Closes the frame's requests of the view before the queue turns them into entries.
    virtual void PrepareFrame(ViewParameters& /*parameters*/) {}
    /// Forgets what the previous frame drew (the drew flag).
    void Reset() { m_drew = false; }

    uint32_t GetViewId() const { return m_viewId; }
    void SetViewId(uint32_t id) { m_viewId = id; }
    uint32_t GetViewType() const { return m_viewType; }
    void SetViewType(uint32_t type) { m_viewType = type; }
    bool GetDrew() const { return m_drew; }
    void SetDrew(bool drew) { m_drew = drew; }

private:
    uint32_t m_viewId = kNoViewId;
    uint32_t m_viewType = 0;
    bool m_drew = false;
};

/// A camera's view of the world: registered with the renderer state under a view id (0-255) while
/// initialised; it draws through its hook when the frame renders it. Culling and the draw walk
/// belong to the full view; this holds what the renderer object and the frame rely on.
class RenderView
{
public:
    /// View types: 0 a main (world) view, 1 a screen view.
    static constexpr uint32_t kTypeMain = 0;
    static constexpr uint32_t kTypeScreen = 1;

    explicit RenderView(uint32_t type) : m_type(type) {}
    virtual ~RenderView() = default;
    RenderView(const RenderView&) = delete;
    RenderView& operator=(const RenderView&) = delete;

    /// Registers the view with the state; the view keeps no id when all 256 are taken.
    virtual void Initialise(RendererState& state);
    /// Unregisters the view.
    virtual void Release();
    /// Draws the view's frame through its hook (nothing without one).
    virtual void Render(const RenderViewport& viewport, bool firstView);

    void SetSize(uint32_t width, uint32_t height)
    {
        m_width = width;
        m_height = height;
    }
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    void SetDrawHook(RenderViewDrawHook* hook) { m_drawHook = hook; }
    RenderViewDrawHook* GetDrawHook() const { return m_drawHook; }
    uint32_t GetType() const { return m_type; }
    /// The view id, or DrawSubmitter::kNoViewId while unregistered.
    uint32_t GetId() const { return m_submitter.GetViewId(); }
    DrawSubmitter& GetSubmitter() { return m_submitter; }
    ViewParameters& GetParameters() { return m_parameters; }

private:
    uint32_t m_type;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    RenderViewDrawHook* m_drawHook = nullptr;
    RendererState* m_state = nullptr;
    DrawSubmitter m_submitter;
    ViewParameters m_parameters;
};
