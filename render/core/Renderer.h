#pragma once

#include "platform/host/WindowSystem.h"
#include "render/core/RenderModes.h"
#include "render/core/RenderResource.h"
#include "render/core/RenderView.h"
#include "render/core/RendererTextureObject.h"
#include "render/core/ScreenCapture.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class RenderDevice;
class RenderFrameQueue;
class RenderTargetResolver;
class RendererState;

/// The window the start-up code registers before the device exists; CreateDevice takes it.
void SetRendererWindow(WindowHandle window);
WindowHandle GetRendererWindow();
/// The occluder switch ("ToggleOccluders"), on at start; the view culling reads it.
bool GetOccluderSwitch();
void SetOccluderSwitch(bool on);

/// The one object behind the renderer service: device creation, the 256 view slots, the render
/// resources notified each frame, the render mode, the screen capture and the back buffer, and the
/// frame itself (RenderFrame). Main thread only.
class Renderer
{
public:
    static constexpr uint32_t kViewSlotCount = 256;
    /// Entries of the resource table that are used.
    static constexpr uint32_t kResourceCount = 1000;
    /// The size of a view that draws into a texture object, pixels.
    static constexpr uint32_t kTextureTargetSize = 256;
    /// The mode device creation looks for, and the bounds of the mode list it builds, pixels / Hz.
    static constexpr uint32_t kPreferredWidth = 1024;
    static constexpr uint32_t kPreferredHeight = 768;
    static constexpr uint32_t kPreferredRefresh = 60;
    static constexpr uint32_t kModeMinWidth = 640;
    static constexpr uint32_t kModeMinHeight = 480;
    static constexpr uint32_t kModeMaxWidth = 2560;
    static constexpr uint32_t kModeMaxHeight = 1600;
    /// The client size assumed when the window cannot tell its own, pixels.
    static constexpr uint32_t kFallbackWidth = 640;
    static constexpr uint32_t kFallbackHeight = 480;
    /// Filter level, antialiasing and vertical sync after construction.
    static constexpr uint32_t kInitialTextureFilterLevel = 1;

    /// A renderer on the process's device layer and renderer state.
    Renderer();
    Renderer(RenderDevice& device, RendererState& state);
    /// Shuts down, then destroys the capture.
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // ---- Device -----------------------------------------------------------------------------
    /// Makes the device for the registered window; every failure shows its message box and
    /// answers false.
    [[nodiscard]] bool CreateDevice();
    /// Releases the back buffer object, the state and the device; answers the device's result.
    int32_t Shutdown();
    /// The window is being destroyed: fresh frame, no window, and the device released with it.
    void Detach();
    /// Ignored (0) full screen once sized; else stores the size and answers 1.
    int32_t Resize(int width, int height);
    void SetDisplayMode(uint32_t width, uint32_t height, uint32_t modeIndex);
    bool SetAntialiasing(const uint8_t* on);
    bool SetVerticalSync(const uint8_t* on);
    bool SetTextureFilterLevel(const uint32_t* level);
    bool SetGamma(float gamma);
    WindowHandle GetWindowHandle() const { return m_window; }

    // ---- Modes and frame --------------------------------------------------------------------
    bool SetRenderMode(uint32_t mode);
    uint32_t GetRenderMode() const { return m_renderMode; }
    /// One frame: notifications, views rendered 0 to 255, executed 255 to 0, present.
    void RenderFrame();
    void SetShaderTime(float seconds);

    // ---- Resources --------------------------------------------------------------------------
    SpoolableRenderResource* CreateRenderResource(SpoolableRenderResource*& out, uint32_t type, uintptr_t parameter);
    SpoolableRenderResource* CreateDefaultRenderResource(SpoolableRenderResource*& out);
    /// Releases and deletes the resource and clears the caller's variable.
    void ReleaseRenderResource(SpoolableRenderResource*& resource);
    void ReleaseRenderResourceRef(SpoolableRenderResource*& resource) { ReleaseRenderResource(resource); }

    // ---- Views ------------------------------------------------------------------------------
    RenderView* CreateView(RenderView*& out, RenderViewDrawHook* hook, TextureObject* const* target);
    RenderView* CreateBackBufferView(RenderView*& out, RenderViewDrawHook* hook);
    RenderView* CreateScreenView(RenderView*& out, RenderViewDrawHook* hook);
    /// Releases and deletes the view and clears the caller's variable.
    void DestroyView(RenderView*& view);
    void DestroyViewAlias(RenderView*& view) { DestroyView(view); }
    RenderView* SetMainViewHook(RenderView*& out, RenderViewDrawHook* hook);
    RenderView* GetView(uint32_t slot) const { return slot < kViewSlotCount ? m_views[slot] : nullptr; }

    // ---- Models -----------------------------------------------------------------------------
    /// The model's eight bounding-box corners (32 floats); a handle that resolves to nothing gives
    /// the box of +-kUnknownModelExtent.
    void CopyModelData(uint32_t handle, float (&corners)[8][4]) const;
    uint8_t GetModelWord(uint32_t handle) const;
    void SetModelWord(uint32_t handle, uint8_t word);
    /// Half the edge of the box an unknown model is given, metres.
    static constexpr float kUnknownModelExtent = 1000000.0f;

    // ---- Capture, texture objects, console ----------------------------------------------------
    ScreenCapture* GetScreenCapture(ScreenCapture*& out, ScreenCaptureListener* listener);
    /// A colour target of the descriptor's size and format with its depth-stencil surface: the two
    /// textures are registered under the descriptor's keys, the pair under a fresh key that views
    /// drawing into the object name. Null (and `out` null) when the device objects or the registry
    /// entries cannot be made.
    TextureObject* CreateTextureObject(TextureObject*& out, const TextureObjectDescriptor& descriptor);
    /// Removes the object's registry entries, releases its textures, deletes it and clears the
    /// variable; null is ignored.
    void DestroyTextureObject(TextureObject*& object);
    /// Appends a record for every view, in slot order.
    void CollectViewStatistics(std::vector<ViewStatistics>& list) const;
    uint32_t GetNullTextureHandle(uint32_t& out) const { return out = 0; }
    TextureObject& GetBackBuffer() { return m_backBuffer; }
    /// "ToggleOccluders" in any case flips the occluder switch and answers 0; other text answers
    /// the non-zero comparison result.
    int OnCommand(std::string_view text, int argument);
    bool QueryFalse() const { return false; }
    bool QueryTrue() const { return true; }

    // ---- Wiring (the queue and the registry join here) ------------------------------------------
    void SetFrameQueue(RenderFrameQueue* queue) { m_queue = queue; }
    /// Replaces where the frame finds the targets of the views' keys; null restores the registry.
    void SetTargetResolver(RenderTargetResolver* resolver);
    const RenderViewport& GetViewport() const { return m_viewport; }
    uint32_t GetDisplayModeIndex() const { return m_displayMode; }
    uint32_t GetTextureFilterLevel() const { return m_textureFilterLevel; }
    SpoolableRenderResource* GetResourceEntry(uint32_t index) const { return index < kResourceCount ? m_resources[index] : nullptr; }

private:
    bool FailCreation(std::string_view reason, bool owned);
    void BeginFreshFrame();
    RenderView* AddView(RenderView* view, RenderViewDrawHook* hook, const TextureObject* target);
    void ExecuteViews();

    RenderDevice& m_device;
    RendererState& m_state;
    RenderFrameQueue* m_queue = nullptr;
    /// The registry's render-target pairs; the one the frame uses unless replaced.
    std::unique_ptr<RenderTargetResolver> m_registryTargets;
    RenderTargetResolver* m_targetResolver = nullptr;
    WindowHandle m_window = nullptr;
    RenderView* m_views[kViewSlotCount] = {};
    SpoolableRenderResource* m_resources[kResourceCount] = {};
    ScreenCapture m_capture;
    uint32_t m_renderMode = ERenderMode_Initial;
    RenderViewport m_viewport;
    bool m_viewportSized = false;
    uint8_t m_antialiasing = 0;
    uint8_t m_verticalSync = 0;
    uint32_t m_textureFilterLevel = kInitialTextureFilterLevel;
    uint32_t m_displayMode = 0;
    TextureObject m_backBuffer;
};
