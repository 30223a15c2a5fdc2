#pragma once

#include "core/app/views/RendererService.h"
#include "core/app/views/ScreenRectangleRenderer.h"
#include "core/app/views/ViewportUpdaterRenderer.h"
#include "platform/host/WindowSystem.h"
#include "render/core/RenderTweakables.h"

#include <cstdint>
#include <map>
#include <memory>

class Renderer;
class RenderView;
class RenderViewDrawHook;
class ScreenCapture;
class ScreenCaptureListener;
class SpoolableRenderResource;
struct TextureObject;
struct TextureObjectDescriptor;

/// Service 4: the one object through which the game reaches the renderer. It owns the Renderer and
/// forwards each operation to it unchanged; its second face lists and edits the renderer's named
/// settings, its third makes and places the framework's screen views, its fourth draws plain
/// rectangles into them. Callers that need more than the framework's operations reach it through
/// GetRendererServiceFacade.
class RendererServiceFacade : public RendererService,
                              public RendererTweakables,
                              public ScreenViewRenderer,
                              public ScreenRectangleRenderer
{
public:
    /// Makes the Renderer on the process's device layer and renderer state.
    RendererServiceFacade();
    /// Deletes the Renderer.
    ~RendererServiceFacade() override;
    RendererServiceFacade(const RendererServiceFacade&) = delete;
    RendererServiceFacade& operator=(const RendererServiceFacade&) = delete;

    // ---- The framework's operations -----------------------------------------------------------
    [[nodiscard]] bool CreateDevice() override;
    void RenderFrame() override;
    void Detach() override;
    int32_t Resize(int width, int height) override;
    uint32_t GetFrameCounter() const override;

    // ---- Device and modes -------------------------------------------------------------------
    int32_t Shutdown();
    bool SetRenderMode(uint32_t mode) override;
    uint32_t GetRenderMode() const override;
    void SetDisplayMode(uint32_t width, uint32_t height, uint32_t modeIndex);
    bool SetAntialiasing(const uint8_t* on);
    bool SetVerticalSync(const uint8_t* on);
    bool SetTextureFilterLevel(const uint32_t* level);
    bool SetGamma(float gamma);
    WindowHandle GetWindowHandle() const;
    bool QueryFalse() const { return false; }
    bool QueryTrue() const { return true; }

    // ---- Resources ---------------------------------------------------------------------------
    SpoolableRenderResource* CreateDefaultRenderResource(SpoolableRenderResource*& out);
    SpoolableRenderResource* CreateRenderResource(SpoolableRenderResource*& out, uint32_t type, uintptr_t parameter);
    void ReleaseRenderResourceRef(SpoolableRenderResource*& resource);
    void ReleaseRenderResource(SpoolableRenderResource*& resource);

    // ---- Views and capture -------------------------------------------------------------------
    RenderView* CreateView(RenderView*& out, RenderViewDrawHook* hook, TextureObject* const* target);
    RenderView* CreateBackBufferView(RenderView*& out, RenderViewDrawHook* hook);
    RenderView* CreateScreenView(RenderView*& out, RenderViewDrawHook* hook);
    void DestroyView(RenderView*& view);
    void DestroyViewAlias(RenderView*& view);
    RenderView* SetMainViewHook(RenderView*& out, RenderViewDrawHook* hook);
    ScreenCapture* GetScreenCapture(ScreenCapture*& out, ScreenCaptureListener* listener);
    TextureObject* CreateTextureObject(TextureObject*& out, const TextureObjectDescriptor& descriptor);
    void DestroyTextureObject(TextureObject*& object);
    uint32_t GetNullTextureHandle(uint32_t& out) const;

    // ---- The framework's screen views ------------------------------------------------------------
    /// A screen view whose draw hook hands the view to `hook` each frame.
    RenderView* CreateScreenView(ViewDrawHook* hook) override;
    /// Destroys a view made by either CreateScreenView and clears the variable.
    void DestroyView(RenderView** view) override;
    void SetViewportOrigin(RenderView* view, float x, float y) override;
    void SetViewportSize(RenderView* view, float width, float height) override;
    void DrawScreenRectangle(RenderView* view, const ScreenRectangle& rectangle) override;

    // ---- Models ------------------------------------------------------------------------------
    void CopyModelData(uint32_t handle, float (&corners)[8][4]) const;
    uint8_t GetModelWord(uint32_t handle) const;
    void SetModelWord(uint32_t handle, uint8_t word);

    // ---- Per-frame values --------------------------------------------------------------------
    void SetShaderTime(float seconds);
    /// Stores a typed render parameter; unknown numbers (0 among them) are ignored.
    void SetRenderParameter(int32_t id, const void* value);
    /// Binds a render parameter to a value the caller keeps (read as the parameter's kind: one
    /// float, or four for a colour): the parameter takes the value again at the start of every
    /// frame. Null unbinds; unknown numbers are ignored. The value must outlive the binding.
    void BindParameter(int32_t id, const void* source);
    /// The value bound to a parameter, or null.
    const void* GetBoundParameter(int32_t id) const;

    // ---- Named settings ----------------------------------------------------------------------
    int32_t GetCount() const override;
    const RendererTweakableRecord* GetRecord(int32_t index) const override;
    int32_t GetMinimum(int32_t index) const override;
    int32_t GetMaximum(int32_t index) const override;
    int32_t GetValue(int32_t index) const override;
    void SetValue(int32_t index, int32_t value) override;

    Renderer& GetRenderer() { return *m_renderer; }

private:
    class ScreenViewHook;

    Renderer* m_renderer;
    /// The draw hooks of the framework's screen views, by view.
    std::map<RenderView*, std::unique_ptr<ScreenViewHook>> m_screenHooks;
    /// The bound render parameters, by parameter number.
    std::map<int32_t, const void*> m_boundParameters;
};

/// Service 4 as the facade, or null when the slot is empty or holds another renderer.
RendererServiceFacade* GetRendererServiceFacade();

class RenderResourceReleaser;
/// Hands a released render resource back to the renderer service that made it (nobody, once the
/// renderer has gone: it released every resource of its table as it went).
RenderResourceReleaser& GetRendererServiceReleaser();
