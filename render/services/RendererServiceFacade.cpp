/*
 * Stands between the game's service interfaces and the one Renderer it owns. Most calls pass
 * straight through, while the named settings go to RendererTweakableTable and the render
 * parameters to the shared parameter block. Its own state is two maps: adapters that let a
 * framework view hook serve as a renderer draw hook, and parameter sources that RenderFrame copies
 * into the block before it draws. A view made from a framework hook has to be destroyed through
 * this class, so that its adapter is freed with it.
 */
#include "render/services/RendererServiceFacade.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "render/core/RenderParameters.h"
#include "render/core/Renderer.h"
#include "render/core/RendererState.h"
#include "render/resources/SpoolableRenderResource.h"
#include "render/services/DeferredResourceReleaseInterfaces.h"
#include "render/services/ViewScreenRectangle.h"

/// Hands a screen view to the framework's draw hook each frame.
class RendererServiceFacade::ScreenViewHook final : public RenderViewDrawHook
{
public:
    // The hook is kept as a plain pointer and not owned, so it must outlive the view that draws
    // through it. A null hook is accepted and the view then draws nothing through it.
    explicit ScreenViewHook(ViewDrawHook* hook) : m_hook(hook) {}
    void Draw(RenderView& view, const RenderViewport& /*viewport*/, bool /*firstView*/) override
    {
        if (m_hook != nullptr)
            m_hook->Draw(&view);
    }

private:
    ViewDrawHook* m_hook;
};

RendererServiceFacade::RendererServiceFacade() : m_renderer(new Renderer()) {}

RendererServiceFacade::~RendererServiceFacade()
{
    // The views go with the renderer, before the hooks they call.
    delete m_renderer;
    m_screenHooks.clear();
}

bool RendererServiceFacade::CreateDevice()
{
    return m_renderer->CreateDevice();
}

void RendererServiceFacade::RenderFrame()
{
    // Bound values are read through their pointers here, before the renderer draws, so a change
    // the caller made since the last frame shows in this one. A value set directly on a bound
    // parameter lasts only until this loop runs.
    for (const auto& [id, source] : m_boundParameters)
        SetRenderParameter(id, source);
    m_renderer->RenderFrame();
}

void RendererServiceFacade::Detach()
{
    m_renderer->Detach();
}

int32_t RendererServiceFacade::Resize(int width, int height)
{
    return m_renderer->Resize(width, height);
}

uint32_t RendererServiceFacade::GetFrameCounter() const
{
    // The counter comes from the shared renderer state, not from the owned Renderer.
    return GetRendererState().GetFrameCounter();
}

int32_t RendererServiceFacade::Shutdown()
{
    return m_renderer->Shutdown();
}

bool RendererServiceFacade::SetRenderMode(uint32_t mode)
{
    return m_renderer->SetRenderMode(mode);
}

uint32_t RendererServiceFacade::GetRenderMode() const
{
    return m_renderer->GetRenderMode();
}

void RendererServiceFacade::SetDisplayMode(uint32_t width, uint32_t height, uint32_t modeIndex)
{
    m_renderer->SetDisplayMode(width, height, modeIndex);
}

bool RendererServiceFacade::SetAntialiasing(const uint8_t* on)
{
    return m_renderer->SetAntialiasing(on);
}

bool RendererServiceFacade::SetVerticalSync(const uint8_t* on)
{
    return m_renderer->SetVerticalSync(on);
}

bool RendererServiceFacade::SetTextureFilterLevel(const uint32_t* level)
{
    return m_renderer->SetTextureFilterLevel(level);
}

bool RendererServiceFacade::SetGamma(float gamma)
{
    return m_renderer->SetGamma(gamma);
}

WindowHandle RendererServiceFacade::GetWindowHandle() const
{
    return m_renderer->GetWindowHandle();
}

SpoolableRenderResource* RendererServiceFacade::CreateDefaultRenderResource(SpoolableRenderResource*& out)
{
    return m_renderer->CreateDefaultRenderResource(out);
}

SpoolableRenderResource* RendererServiceFacade::CreateRenderResource(SpoolableRenderResource*& out, uint32_t type,
                                                                     uintptr_t parameter)
{
    return m_renderer->CreateRenderResource(out, type, parameter);
}

void RendererServiceFacade::ReleaseRenderResourceRef(SpoolableRenderResource*& resource)
{
    m_renderer->ReleaseRenderResourceRef(resource);
}

void RendererServiceFacade::ReleaseRenderResource(SpoolableRenderResource*& resource)
{
    m_renderer->ReleaseRenderResource(resource);
}

RenderView* RendererServiceFacade::CreateView(RenderView*& out, RenderViewDrawHook* hook, TextureObject* const* target)
{
    return m_renderer->CreateView(out, hook, target);
}

RenderView* RendererServiceFacade::CreateBackBufferView(RenderView*& out, RenderViewDrawHook* hook)
{
    return m_renderer->CreateBackBufferView(out, hook);
}

RenderView* RendererServiceFacade::CreateScreenView(RenderView*& out, RenderViewDrawHook* hook)
{
    return m_renderer->CreateScreenView(out, hook);
}

void RendererServiceFacade::DestroyView(RenderView*& view)
{
    // The pointer is copied first because the renderer takes the variable by reference and the map
    // still needs the original key. The adapter is erased only after the view has gone, so the
    // view never holds a freed hook. A view made with a caller's own RenderViewDrawHook has no
    // entry, and erasing it does nothing.
    RenderView* const taken = view;
    m_renderer->DestroyView(view);
    m_screenHooks.erase(taken);
}

RenderView* RendererServiceFacade::CreateScreenView(ViewDrawHook* hook)
{
    // The renderer accepts only a RenderViewDrawHook, so the framework's hook is wrapped. Until
    // the view exists the local pointer owns the wrapper, which frees it on the failure return
    // below.
    auto drawHook = std::make_unique<ScreenViewHook>(hook);
    RenderView* view = nullptr;
    if (m_renderer->CreateScreenView(view, drawHook.get()) == nullptr)
        return nullptr;
    // Moving the unique pointer leaves the adapter at the same address, so the raw pointer already
    // given to the renderer stays valid.
    m_screenHooks[view] = std::move(drawHook);
    return view;
}

void RendererServiceFacade::DestroyView(RenderView** view)
{
    // A null variable and a variable holding null are both ignored. The dereferenced argument
    // selects the reference overload, which also drops the adapter.
    if (view != nullptr && *view != nullptr)
        DestroyView(*view);
}

void RendererServiceFacade::SetViewportOrigin(RenderView* view, float x, float y)
{
    if (view != nullptr)
        view->SetViewportOrigin(x, y);
}

void RendererServiceFacade::SetViewportSize(RenderView* view, float width, float height)
{
    if (view != nullptr)
        view->SetViewportSize(width, height);
}

void RendererServiceFacade::DrawScreenRectangle(RenderView* view, const ScreenRectangle& rectangle)
{
    if (view != nullptr)
        ViewScreenRectangle::Draw(*view, rectangle);
}

void RendererServiceFacade::DestroyViewAlias(RenderView*& view)
{
    // Overload resolution picks the reference version, so the adapter is erased on this route too.
    DestroyView(view);
}

RenderView* RendererServiceFacade::SetMainViewHook(RenderView*& out, RenderViewDrawHook* hook)
{
    return m_renderer->SetMainViewHook(out, hook);
}

ScreenCapture* RendererServiceFacade::GetScreenCapture(ScreenCapture*& out, ScreenCaptureListener* listener)
{
    return m_renderer->GetScreenCapture(out, listener);
}

TextureObject* RendererServiceFacade::CreateTextureObject(TextureObject*& out,
                                                          const TextureObjectDescriptor& descriptor)
{
    return m_renderer->CreateTextureObject(out, descriptor);
}

void RendererServiceFacade::DestroyTextureObject(TextureObject*& object)
{
    m_renderer->DestroyTextureObject(object);
}

uint32_t RendererServiceFacade::GetNullTextureHandle(uint32_t& out) const
{
    return m_renderer->GetNullTextureHandle(out);
}

// The array reference fixes the size at compile time: only a buffer of eight rows of four floats
// is accepted.
void RendererServiceFacade::CopyModelData(uint32_t handle, float (&corners)[8][4]) const
{
    m_renderer->CopyModelData(handle, corners);
}

uint8_t RendererServiceFacade::GetModelWord(uint32_t handle) const
{
    return m_renderer->GetModelWord(handle);
}

void RendererServiceFacade::SetModelWord(uint32_t handle, uint8_t word)
{
    m_renderer->SetModelWord(handle, word);
}

void RendererServiceFacade::SetShaderTime(float seconds)
{
    m_renderer->SetShaderTime(seconds);
}

void RendererServiceFacade::SetRenderParameter(int32_t id, const void* value)
{
    // The value goes to the shared block at once and leaves any binding of the same parameter in
    // place.
    GetRenderParameterBlock().SetRenderParameter(id, value);
}

void RendererServiceFacade::BindParameter(int32_t id, const void* source)
{
    // Unknown numbers are turned away before the map is touched, so each stored number had a known
    // kind when it was bound. The source itself is not read here; that first happens in the next
    // RenderFrame.
    if (GetRenderParameterKind(id) == ERenderParameterKind_None)
        return;
    // Unbinding only stops the copying, so the block keeps the value it took last. Binding a
    // number again replaces its earlier source.
    if (source == nullptr)
        m_boundParameters.erase(id);
    else
        m_boundParameters[id] = source;
}

const void* RendererServiceFacade::GetBoundParameter(int32_t id) const
{
    const auto found = m_boundParameters.find(id);
    // Null can only mean unbound, since BindParameter never stores a null source.
    return found != m_boundParameters.end() ? found->second : nullptr;
}

int32_t RendererServiceFacade::GetCount() const
{
    // This and the other settings calls use the table that Instance returns rather than a member,
    // so they do not depend on the owned Renderer.
    return RendererTweakableTable::Instance().GetCount();
}

const RendererTweakableRecord* RendererServiceFacade::GetRecord(int32_t index) const
{
    return RendererTweakableTable::Instance().GetRecord(index);
}

int32_t RendererServiceFacade::GetMinimum(int32_t index) const
{
    return RendererTweakableTable::Instance().GetMinimum(index);
}

int32_t RendererServiceFacade::GetMaximum(int32_t index) const
{
    return RendererTweakableTable::Instance().GetMaximum(index);
}

int32_t RendererServiceFacade::GetValue(int32_t index) const
{
    return RendererTweakableTable::Instance().GetValue(index);
}

void RendererServiceFacade::SetValue(int32_t index, int32_t value)
{
    RendererTweakableTable::Instance().SetValue(index, value);
}

RendererServiceFacade* GetRendererServiceFacade()
{
    // The cast yields null both for an empty service slot and for a renderer of another class, so
    // callers have to test the result.
    return dynamic_cast<RendererServiceFacade*>(GetService<RendererService>(EService_RendererService));
}

namespace
{
// Lets code that knows only ReleasableRenderResource give a resource back without knowing the
// facade. It holds no state and looks the service up at each release, so it keeps no pointer to a
// renderer that may since have been destroyed.
class RendererServiceReleaser final : public RenderResourceReleaser
{
public:
    void ReleaseRenderResource(ReleasableRenderResource*& resource) override
    {
        auto* spoolable = dynamic_cast<SpoolableRenderResource*>(resource);
        // The caller's pointer is cleared before the lookup, so it ends up null even when there is
        // no renderer service to take the resource.
        resource = nullptr;
        if (RendererServiceFacade* const renderer = GetRendererServiceFacade())
            renderer->ReleaseRenderResource(spoolable);
    }
};
} // namespace

RenderResourceReleaser& GetRendererServiceReleaser()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static RendererServiceReleaser s_releaser;
    return s_releaser;
}
