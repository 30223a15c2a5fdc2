/*
 * Sets up the graphics device for a window and owns what is drawn with it: views by id, render
 * resources in a fixed table, texture objects and the back buffer target. CreateDevice has to run
 * after a window is registered and before views are added, because it fixes the viewport size and
 * back buffer key that AddView copies into a view. From then on the views carry 64-bit target
 * keys, which a resolver turns into colour and depth handles through the resource registry.
 * Shutdown undoes creation from the outside in, and both Detach and the destructor run it. The
 * window handle, the occluder switch and the binder source are shared by the whole process, not
 * kept per renderer.
 */
#include "render/core/Renderer.h"

#include "core/app/application/ApplicationGlobals.h"
#include "platform/PlatformBackends.h"
#include "render/device/DynamicRing.h"
#include "render/device/FrameArena.h"
#include "render/device/HandlePools.h"
#include "render/device/RenderDevice.h"
#include "render/queue/RenderQueue.h"
#include "render/core/RendererFrame.h"
#include "render/core/RendererState.h"
#include "render/effects/binders/ViewParametersBinderSource.h"
#include "render/core/RenderTargetPair.h"
#include "render/effects/ResourceRegistry.h"
#include "render/resources/SharedTextureTable.h"
#include "render/resources/TextureReference.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

namespace
{
WindowHandle s_rendererWindow = nullptr;
bool s_occluders = true;
/// The binders' window on the views of the started renderer: installed at the start, removed at shutdown.
std::unique_ptr<ViewParametersBinderSource> s_binderSource;

// Ends in a blank line, so that the reason FailCreation appends stands as a paragraph of its own.
constexpr std::string_view kCreationFailure = "Failed to create DirectX.\n\n";
constexpr std::string_view kUnknownError = "Unknown error occurred.";
constexpr std::string_view kRuntimeMissing = "Please ensure latest DirectX runtime is installed.";
constexpr std::string_view kNoAdapter = "No supported display adapter present.";
constexpr std::string_view kNoFiltering = "Your display adapter does not support the required filtering levels.";
constexpr std::string_view kNoShaders = "Your display adapter does not support pixel shader v1.1 or higher.";
constexpr std::string_view kErrorCaption = "ERROR";
constexpr std::string_view kToggleOccluders = "ToggleOccluders";

/// The render-target pairs of the resource registry.
class RegistryTargetResolver final : public RenderTargetResolver
{
public:
    // On a miss this answers false and leaves both handles as the caller had them.
    bool Resolve(uint64_t key, PoolHandle& colour, PoolHandle& depth) override
    {
        // The registry takes the key as two 32-bit words, low first: 0x0000000200000005 is looked
        // up as 5 and 2. The cast relies on the category, under which CreateTextureObject inserts
        // only RenderTargetPair objects.
        const auto* const pair = static_cast<const RenderTargetPair*>(
            ResourceRegistry::Get().Find(uint32_t(key), uint32_t(key >> 32), EResourceCategory_RenderTargetPair));
        if (pair == nullptr)
            return false;
        colour = pair->m_colour;
        depth = pair->m_depth;
        return true;
    }
};

/// The colour format a texture object's format byte names; the 32-bit A8R8G8B8 for anything that
/// is not a colour format.
EFormat TextureObjectFormat(uint8_t format)
{
    // The test relies on the colour formats being consecutive in EFormat, so a format added
    // outside this range falls back to A8R8G8B8.
    if (format >= EFormat_R8G8B8 && format <= EFormat_A2R10G10B10)
        return EFormat(format);
    return EFormat_A8R8G8B8;
}

/// Removes and frees a texture object's registry entries and textures.
void ReleaseTextureObject(TextureObject& object)
{
    ResourceRegistry& registry = ResourceRegistry::Get();
    // Walks the addresses of the two members, so each can be nulled in the object itself. Null
    // members are skipped, which lets this also clean up an object that was only partly built.
    for (TextureReference** reference : {&object.m_colourReference, &object.m_depthReference})
    {
        if (*reference == nullptr)
            continue;
        // The entry goes first: the key is read from the reference, and the registry must not keep
        // a pointer to a deleted object.
        registry.Remove((*reference)->GetKeyLow(), (*reference)->GetKeyHigh());
        delete *reference;
        *reference = nullptr;
    }
    // The pair goes after the two references, which were made from its textures.
    if (object.m_pair != nullptr)
    {
        registry.Remove(object.m_pair->GetKeyLow(), object.m_pair->GetKeyHigh());
        SharedTextureTable::DestroyTargetPair(object.m_pair);
        object.m_pair = nullptr;
    }
}

/// Case-blind comparison of two texts, as strcmp answers it: 0 when equal.
int CompareNoCase(std::string_view a, std::string_view b)
{
    const size_t length = std::min(a.size(), b.size());
    for (size_t i = 0; i < length; ++i)
    {
        // tolower is only defined for unsigned char values and EOF, so a plain char that may be
        // negative is converted first. The first difference decides: "Z" against "a" gives 122 -
        // 97 = 25.
        const int left = std::tolower(static_cast<unsigned char>(a[i]));
        const int right = std::tolower(static_cast<unsigned char>(b[i]));
        if (left != right)
            return left - right;
    }
    // Reached when the shorter text is a prefix of the longer one; the shorter then sorts first,
    // so "Toggle" against "ToggleOccluders" (6 and 15 characters) gives -1.
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}
}

void SetRendererWindow(WindowHandle window)
{
    s_rendererWindow = window;
}

WindowHandle GetRendererWindow()
{
    return s_rendererWindow;
}

bool GetOccluderSwitch()
{
    return s_occluders;
}

void SetOccluderSwitch(bool on)
{
    s_occluders = on;
}

Renderer::Renderer() : Renderer(GetRenderDevice(), GetRendererState()) {}

// m_registryTargets is declared before m_targetResolver and so is initialised first; swapping the
// two members would make get() read an unconstructed pointer. Device and state are held by
// reference and must outlive the renderer, as the destructor still uses them.
Renderer::Renderer(RenderDevice& device, RendererState& state)
    : m_device(device), m_state(state), m_registryTargets(std::make_unique<RegistryTargetResolver>()),
      m_targetResolver(m_registryTargets.get())
{
    m_capture.SetTextureTable(&m_state.GetSharedTextures());
}

void Renderer::SetTargetResolver(RenderTargetResolver* resolver)
{
    m_targetResolver = resolver != nullptr ? resolver : m_registryTargets.get();
}

// Views and resources are released before Shutdown takes down the state and device they were used
// with.
Renderer::~Renderer()
{
    // The loop variable refers to the slot itself, so DestroyView clears the table entry through
    // its own parameter.
    for (RenderView*& view : m_views)
        if (view != nullptr)
            DestroyView(view);
    for (SpoolableRenderResource*& resource : m_resources)
        if (resource != nullptr)
            ReleaseRenderResource(resource);
    Shutdown();
}

// Always answers false, so that a failing step can return the call directly. With no platform the
// message is dropped and the answer is the same. `owned` is false only while m_window is still
// null.
bool Renderer::FailCreation(std::string_view reason, bool owned)
{
    std::string text(kCreationFailure);
    text += reason;
    if (PlatformBackends* platform = GetPlatform())
        platform->GetWindowSystem().ShowMessageBox(owned ? m_window : nullptr, text, kErrorCaption,
                                                   EMessageBoxIcon_Error);
    return false;
}

bool Renderer::CreateDevice()
{
    FrameArena::Instance().Reset();
    m_window = GetRendererWindow();
    if (m_window == nullptr)
        return FailCreation(kUnknownError, false);
    // The device layer reports failure as a negative number, here and in the checks below.
    if (m_device.Initialise(m_window) < 0)
        return FailCreation(kRuntimeMissing, true);

    AdapterList& adapters = m_device.GetAdapterList();
    // A list that was not built counts as having no adapters and ends in the same message.
    const uint32_t adapterCount = adapters.IsBuilt() ? adapters.GetAdapterCount() : 0;
    if (adapterCount == 0)
        return FailCreation(kNoAdapter, true);
    DisplayModeList& modes = m_device.GetDisplayModeList();
    uint32_t adapter = 0;
    // Picks the first adapter that yields a mode list within the size bounds. If adapter 0 fails
    // and adapter 1 succeeds, the loop stops at 1 and the device is made there; reaching
    // adapterCount means none did.
    while (adapter < adapterCount &&
           modes.Build(adapter, kModeMinWidth, kModeMinHeight, kModeMaxWidth, kModeMaxHeight) < 0)
        ++adapter;
    if (adapter == adapterCount)
        return FailCreation(kNoAdapter, true);

    // Mode 0 of the list stands unless the preferred 1024 x 768 at 60 Hz is found; a negative
    // index means no match.
    m_displayMode = 0;
    const DisplayMode preferred{kPreferredWidth, kPreferredHeight, kPreferredRefresh, EFormat_X8R8G8B8};
    const int32_t found = modes.FindMode(adapter, preferred);
    if (found >= 0)
        m_displayMode = uint32_t(found);

    const bool windowed = WindowedMode;
    if (m_device.CreateDevice(adapter, int32_t(m_displayMode), windowed) < 0)
        return FailCreation(kNoAdapter, true);
    if (m_device.CheckCompressedFiltering(adapter, int32_t(m_displayMode)) < 0)
        return FailCreation(kNoFiltering, true);
    if (m_device.CheckShaderCaps() < 0)
        return FailCreation(kNoShaders, true);
    m_device.DetectMultisampling();

    int clientWidth = int(kFallbackWidth);
    int clientHeight = int(kFallbackHeight);
    if (!GetPlatform()->GetWindowSystem().GetClientSize(m_window, clientWidth, clientHeight))
    {
        // Set again so that nothing a failed GetClientSize may have written is used.
        clientWidth = int(kFallbackWidth);
        clientHeight = int(kFallbackHeight);
    }
    m_viewport = RenderViewport{};
    if (windowed)
    {
        m_viewport.m_width = uint32_t(clientWidth);
        m_viewport.m_height = uint32_t(clientHeight);
    }
    else
    {
        // Full screen draws over the whole mode that was chosen, whichever it was.
        DisplayMode chosen;
        if (modes.GetMode(m_displayMode, chosen) >= 0)
        {
            m_viewport.m_width = chosen.m_width;
            m_viewport.m_height = chosen.m_height;
        }
        else
        {
            m_viewport.m_width = kPreferredWidth;
            m_viewport.m_height = kPreferredHeight;
        }
    }
    // From here on Resize is ignored in full screen, where the size belongs to the display mode.
    m_viewportSized = true;

    AttachGpuResourcesToDevice(m_device);
    // The rings heard nothing of the device being made (they were not listening yet): memory-drawn
    // packets need them from the first frame.
    // Rings that could not be made refuse every write (memory-drawn packets are then skipped) and are
    // made again at the next device reset.
    if (GraphicsDevice* const device = m_device.GetDevice())
        static_cast<void>(DynamicBufferRings::Instance().CreateRings(*device));
    // A queue given earlier through SetFrameQueue is kept.
    if (m_queue == nullptr)
        m_queue = &RenderQueue::Instance();
    // A failure here answers false without a message box.
    if (!m_state.Initialise())
        return false;
    auto source = std::make_unique<ViewParametersBinderSource>(m_state);
    // The new source is installed before the assignment below, which deletes any earlier one, so
    // the binders are not left pointing at a freed object. Moving the unique_ptr does not change
    // the address that was installed.
    BinderViewSource::Install(source.get());
    s_binderSource = std::move(source);
    // Views that draw to the screen name the pair of the back buffer and the device's depth surface.
    m_backBuffer = TextureObject{};
    if (const RenderTargetPair* screen = m_state.GetSharedTextures().GetScreenTargetPair())
        m_backBuffer.m_targetKey = screen->GetKey();
    return true;
}

int32_t Renderer::Shutdown()
{
    m_backBuffer = TextureObject{};
    // Withdraws the source only if it is still the installed one; a source that someone else
    // installed since stays in place. This comes before the state shutdown because the source was
    // built on that state.
    if (s_binderSource != nullptr && &BinderViewSource::Get() == s_binderSource.get())
    {
        BinderViewSource::Install(nullptr);
        s_binderSource.reset();
    }
    m_capture.ReleaseTexture();
    // The state is asked again until it answers true, so this blocks until its shutdown is
    // complete.
    while (!m_state.Shutdown())
    {
    }
    const DeviceResult result = m_device.Shutdown();
    // When the device reports failure, the frame arena is left running and the caller gets the
    // device's code.
    if (result < 0)
        return result;
    FrameArena::Instance().Shutdown();
    return kDeviceOk;
}

// Drops what the current frame has gathered: the arena's memory and, if a queue is set, its
// content.
void Renderer::BeginFreshFrame()
{
    FrameArena::Instance().Reset();
    if (m_queue != nullptr)
        m_queue->Clear();
}

void Renderer::Detach()
{
    // Packet ids are reset in addition to the clearing that BeginFreshFrame does.
    if (m_queue != nullptr)
        m_queue->ResetPacketIds();
    BeginFreshFrame();
    m_window = nullptr;
    // The device is drawn through a context that belongs to the window: it cannot outlive the
    // window, so it goes now, while the window still exists, and not with the renderer.
    Shutdown();
}

// Changes only the stored viewport. This call leaves existing views at their size, while AddView
// gives the new size to later ones.
int32_t Renderer::Resize(int width, int height)
{
    if (!WindowedMode && m_viewportSized)
        return 0;
    m_viewport.m_width = uint32_t(width);
    m_viewport.m_height = uint32_t(height);
    m_viewportSized = true;
    return QueryTrue() ? 1 : 0;
}

// The mode index alone decides whether anything happens: the current index with another width and
// height is ignored.
void Renderer::SetDisplayMode(uint32_t width, uint32_t height, uint32_t modeIndex)
{
    if (modeIndex == m_displayMode)
        return;
    m_displayMode = modeIndex;
    m_viewport.m_width = width;
    m_viewport.m_height = height;
    DisplayMode mode;
    if (m_device.GetAdapterList().GetMode(0, modeIndex, mode) >= 0)
        m_device.SetDisplayMode(width, height, mode);
    for (RenderView* view : m_views)
    {
        if (view == nullptr)
            continue;
        view->SetSize(width, height);
        ViewParameters& parameters = view->GetParameters();
        // The target key is read back and passed in again, so the view keeps its target and only
        // the size changes.
        parameters.SetRenderTarget(parameters.GetRenderTargetKey(), width, height);
    }
}

bool Renderer::SetAntialiasing(const uint8_t* on)
{
    // The raw byte is compared, not its truth value: going from 1 to 2 calls the device again,
    // with the same true.
    if (*on != m_antialiasing)
    {
        m_antialiasing = *on;
        m_device.SetAntialiasing(*on != 0);
    }
    return true;
}

bool Renderer::SetVerticalSync(const uint8_t* on)
{
    if (*on != m_verticalSync)
    {
        m_verticalSync = *on;
        m_device.SetVerticalSync(*on != 0);
    }
    return true;
}

bool Renderer::SetTextureFilterLevel(const uint32_t* level)
{
    // Repeating the stored level answers true without a device call. Otherwise the answer tells
    // whether the device accepted it.
    if (*level == m_textureFilterLevel)
        return true;
    m_textureFilterLevel = *level;
    return m_device.SetTextureFilterLevel(*level) >= 0;
}

bool Renderer::SetGamma(float gamma)
{
    m_device.SetGamma(gamma, gamma, gamma);
    return true;
}

// Answers false only when normal mode is asked for while a screen capture is still busy; the mode
// and switches then stay as they were, and the caller has to ask again.
bool Renderer::SetRenderMode(uint32_t mode)
{
    switch (mode)
    {
    case ERenderMode_Normal:
        if (m_renderMode == ERenderMode_ScreenCapture && m_capture.IsBusy())
            return false;
        m_renderMode = mode;
        // Returning to normal is what turns both immediate switches off; entering one of the
        // immediate modes does not clear the other's switch.
        RenderModeSwitches::ImmediateCreation() = false;
        RenderModeSwitches::ImmediateUnload() = false;
        return true;
    case ERenderMode_ImmediateCreate:
        m_renderMode = mode;
        RenderModeSwitches::ImmediateCreation() = true;
        return true;
    case ERenderMode_ImmediateUnload:
        m_renderMode = mode;
        // Queued packets and frame memory are dropped before immediate unloading is switched on,
        // so that no packet gathered earlier is left in the queue when resources start to go at
        // once.
        if (m_queue != nullptr)
            m_queue->ResetPacketIds();
        BeginFreshFrame();
        RenderModeSwitches::ImmediateUnload() = true;
        return true;
    // Accepted, but m_renderMode keeps its value, so GetRenderMode will not report these two.
    case ERenderMode_GameViewStart:
    case ERenderMode_InGame:
        return true;
    default:
        m_renderMode = mode;
        return true;
    }
}

void Renderer::SetShaderTime(float seconds)
{
    m_state.SetShaderTime(seconds);
}

SpoolableRenderResource* Renderer::CreateRenderResource(SpoolableRenderResource*& out, uint32_t type,
                                                        uintptr_t parameter)
{
    // A resource without a table entry would never hear of a frame: refuse it instead.
    SpoolableRenderResource** entry = std::find(std::begin(m_resources), std::end(m_resources), nullptr);
    // The search comes before the allocation, so a full table of 1000 entries leaves nothing to
    // free. Released entries are null again and get reused, lowest first.
    if (entry == std::end(m_resources))
    {
        out = nullptr;
        return nullptr;
    }
    auto* resource = new SpoolableRenderResource();
    resource->Initialise(type, parameter);
    *entry = resource;
    // The table and the caller hold the same pointer; ReleaseRenderResource is the way to give it
    // up, since it clears both.
    out = resource;
    return resource;
}

SpoolableRenderResource* Renderer::CreateDefaultRenderResource(SpoolableRenderResource*& out)
{
    return CreateRenderResource(out, SpoolableRenderResource::kTypeStatic, 0);
}

void Renderer::ReleaseRenderResource(SpoolableRenderResource*& resource)
{
    // The pointer is copied first because `resource` may be the table entry itself, as in the
    // destructor. The search below then finds no match, which is fine because the entry is already
    // null.
    SpoolableRenderResource* taken = resource;
    resource = nullptr;
    if (taken == nullptr)
        return;
    taken->Release();
    SpoolableRenderResource** entry = std::find(std::begin(m_resources), std::end(m_resources), taken);
    if (entry != std::end(m_resources))
        *entry = nullptr;
    delete taken;
}

// Takes ownership of `view`: it ends up in the slot table or is deleted here. The target is
// compared with m_backBuffer by address: the back buffer gets the viewport size, another texture
// object its key with 256 x 256, and null the key 0 with 256 x 256.
RenderView* Renderer::AddView(RenderView* view, RenderViewDrawHook* hook, const TextureObject* target)
{
    view->Initialise(m_state);
    view->SetSize(m_viewport.m_width, m_viewport.m_height);
    // Read after Initialise; the id doubles as the slot index, so it must be below 256.
    const uint32_t id = view->GetId();
    if (id >= kViewSlotCount)
    {
        // Every view id is taken: the view could never be rendered.
        view->Release();
        delete view;
        return nullptr;
    }
    m_views[id] = view;
    view->SetDrawHook(hook);
    if (target == &m_backBuffer)
        view->GetParameters().SetRenderTarget(target->m_targetKey, m_viewport.m_width, m_viewport.m_height);
    else
        view->GetParameters().SetRenderTarget(target != nullptr ? target->m_targetKey : 0, kTextureTargetSize,
                                              kTextureTargetSize);
    return view;
}

RenderView* Renderer::CreateView(RenderView*& out, RenderViewDrawHook* hook, TextureObject* const* target)
{
    // Either level of `target` may be null, and both mean no target. `out` becomes null when no
    // slot was available.
    out = AddView(new RenderView(RenderView::kTypeMain), hook, target != nullptr ? *target : nullptr);
    return out;
}

RenderView* Renderer::CreateBackBufferView(RenderView*& out, RenderViewDrawHook* hook)
{
    // A local pointer is enough, since CreateView reads through it during the call and keeps only
    // the target's key in the view.
    TextureObject* target = &m_backBuffer;
    return CreateView(out, hook, &target);
}

RenderView* Renderer::CreateScreenView(RenderView*& out, RenderViewDrawHook* hook)
{
    out = AddView(new RenderView(RenderView::kTypeScreen), hook, &m_backBuffer);
    return out;
}

void Renderer::DestroyView(RenderView*& view)
{
    RenderView* taken = view;
    view = nullptr;
    if (taken == nullptr)
        return;
    // The id is read before Release, so finding the slot does not depend on what the released view
    // still reports.
    const uint32_t id = taken->GetId();
    taken->Release();
    // The slot is cleared only if it still holds this view, so another view under the same id is
    // not dropped. When called from the destructor the slot is already null.
    if (id < kViewSlotCount && m_views[id] == taken)
        m_views[id] = nullptr;
    delete taken;
}

// Removes the draw hook from every view, then gives `hook` to the one in the lowest used slot.
// With views in slots 3 and 7, slot 3 gets it and 7 is left without. With no views, `out` and the
// answer are null.
RenderView* Renderer::SetMainViewHook(RenderView*& out, RenderViewDrawHook* hook)
{
    RenderView* lowest = nullptr;
    for (RenderView* view : m_views)
    {
        if (view == nullptr)
            continue;
        view->SetDrawHook(nullptr);
        if (lowest == nullptr)
            lowest = view;
    }
    if (lowest != nullptr)
        lowest->SetDrawHook(hook);
    out = lowest;
    return lowest;
}

void Renderer::CopyModelData(uint32_t handle, float (&corners)[8][4]) const
{
    if (const RenderSubmodel* submodel = m_state.GetSubmodel(handle))
    {
        // Copies 8 corners of 4 floats, 32 in all, as one run; this relies on both arrays being
        // laid out without gaps.
        std::copy(&submodel->m_boxCorners[0][0], &submodel->m_boxCorners[0][0] + 32, &corners[0][0]);
        return;
    }
    // Corner i has x from bit 2, y from bit 1 and z from bit 0: x slowest, z fastest.
    for (uint32_t corner = 0; corner < 8; ++corner)
    {
        // Corner 5 is binary 101, which gives x = +1000000, y = -1000000, z = +1000000. The fourth
        // component is 1 for every corner.
        corners[corner][0] = (corner & 4) != 0 ? kUnknownModelExtent : -kUnknownModelExtent;
        corners[corner][1] = (corner & 2) != 0 ? kUnknownModelExtent : -kUnknownModelExtent;
        corners[corner][2] = (corner & 1) != 0 ? kUnknownModelExtent : -kUnknownModelExtent;
        corners[corner][3] = 1.0f;
    }
}

uint8_t Renderer::GetModelWord(uint32_t handle) const
{
    const RenderSubmodel* submodel = m_state.GetSubmodel(handle);
    // An unknown handle reads as 0, which a caller cannot tell from a stored 0.
    return submodel != nullptr ? submodel->m_userByte : 0;
}

void Renderer::SetModelWord(uint32_t handle, uint8_t word)
{
    // A handle that resolves to nothing is ignored without notice.
    if (RenderSubmodel* submodel = m_state.GetSubmodel(handle))
        submodel->m_userByte = word;
}

TextureObject* Renderer::CreateTextureObject(TextureObject*& out, const TextureObjectDescriptor& descriptor)
{
    // Cleared up front, so every early return leaves the caller with null.
    out = nullptr;
    ResourceRegistry& registry = ResourceRegistry::Get();
    RenderTargetPairDesc pairDesc;
    pairDesc.m_key = registry.NextUniqueKey();
    pairDesc.m_width = descriptor.m_width;
    pairDesc.m_height = descriptor.m_height;
    pairDesc.m_format = TextureObjectFormat(descriptor.m_format);
    // The unique_ptr frees only the TextureObject itself. Its pair and references are raw
    // pointers, so each failure path below has to release them explicitly.
    auto object = std::make_unique<TextureObject>();
    object->m_pair = SharedTextureTable::CreateTargetPair(pairDesc);
    if (object->m_pair == nullptr)
        return nullptr;
    if (!registry.Insert(EResourceCategory_RenderTargetPair, object->m_pair))
    {
        // The registry did not take the pair, so it is destroyed directly, with no entry to
        // remove.
        SharedTextureTable::DestroyTargetPair(object->m_pair);
        return nullptr;
    }
    object->m_targetKey = pairDesc.m_key;
    object->m_colourKey = descriptor.m_colourKey;
    object->m_depthKey = descriptor.m_depthKey;
    // Each texture is published under the caller's key, widened with a zero high word.
    const auto publish = [&registry](TextureReference*& reference, uint64_t key, PoolHandle texture) {
        reference = new TextureReference(key, GpuHandlePools::Instance().GetTexture(texture));
        if (registry.Insert(EResourceCategory_TextureReference, reference))
            return true;
        // Deleted and nulled here, so that ReleaseTextureObject neither deletes it a second time
        // nor removes a registry entry under a key this object failed to claim.
        delete reference;
        reference = nullptr;
        return false;
    };
    // The depth texture is not tried once the colour one has failed. If only depth fails, the
    // release below takes back the colour entry and the pair.
    if (!publish(object->m_colourReference, object->m_colourKey, object->m_pair->m_colour) ||
        !publish(object->m_depthReference, object->m_depthKey, object->m_pair->m_depth))
    {
        ReleaseTextureObject(*object);
        return nullptr;
    }
    out = object.release();
    return out;
}

void Renderer::DestroyTextureObject(TextureObject*& object)
{
    // Copied first so that the caller's variable is already null while the object is taken apart.
    TextureObject* const taken = object;
    object = nullptr;
    if (taken == nullptr)
        return;
    ReleaseTextureObject(*taken);
    delete taken;
}

void Renderer::CollectViewStatistics(std::vector<ViewStatistics>& list) const
{
    for (RenderView* view : m_views)
    {
        if (view == nullptr)
            continue;
        ViewStatistics record;
        record.m_originX = view->GetViewportX();
        record.m_originY = view->GetViewportY();
        record.m_width = view->GetViewportWidth();
        record.m_height = view->GetViewportHeight();
        record.m_view = view;
        // Records are added to what the list already holds. Each carries a plain view pointer,
        // valid only until that view is destroyed.
        list.push_back(record);
    }
}

ScreenCapture* Renderer::GetScreenCapture(ScreenCapture*& out, ScreenCaptureListener* listener)
{
    // There is one capture per renderer, so a new listener replaces the previous caller's. The
    // renderer keeps ownership, and the pointer handed out must not be deleted.
    m_capture.SetListener(listener);
    m_capture.SetUserWord(0);
    out = &m_capture;
    return out;
}

int Renderer::OnCommand(std::string_view text, int /*argument*/)
{
    // Zero means the command was recognised, the reverse of a boolean answer: "toggleoccluders"
    // flips the switch and gives 0, while "Toggle" gives -1 and changes nothing.
    const int comparison = CompareNoCase(text, kToggleOccluders);
    if (comparison != 0)
        return comparison;
    s_occluders = !s_occluders;
    return 0;
}
