/*
 * Resolves the renderer's ids and 32-bit handles to objects. A handle's high half picks a
 * container or a reserved meaning, and its low half picks the submodel or material list inside.
 * GetMaterial builds on GetMaterialList, which falls back to a texture look-up when no ready
 * container answers. The tables hold plain pointers and own none of the views, containers or
 * lists, so each must be unregistered before it dies. Initialise must run before the default
 * material has its texture, and Shutdown undoes it.
 */
#include "render/core/RendererState.h"

#include "render/device/HandlePools.h"
#include "render/device/RenderDevice.h"
#include "render/core/RenderParameters.h"
#include "render/queue/RenderQueue.h"
#include "render/device/RenderStateCache.h"
#include "render/core/RenderTweakables.h"
#include "render/core/RenderView.h"
#include "render/effects/ResourceRegistry.h"
#include "render/device/VertexDeclarations.h"
#include "render/device/FrameArena.h"
#include "render/device/Texture.h"
#include "render/resources/TextureReference.h"

#include <new>

namespace
{
/// The default material's texture: 4 x 4 A8R8G8B8 texels, every byte 0xFF.
constexpr uint32_t kWhiteTextureSize = 4;
constexpr uint8_t kWhiteByte = 0xFF;

/// Bare texture keys as the resource registry knows them: the texture category, high word 0.
class RegistryTextureLookup final : public RenderTextureLookup
{
public:
    // Goes from key to registry entry to pool handle. On either failure the caller's texture is
    // left unwritten, so the result must be tested first.
    bool FindTexture(uint64_t key, uint32_t& texture) override
    {
        const auto* const reference = static_cast<const TextureReference*>(
            ResourceRegistry::Get().Find(uint32_t(key), 0, EResourceCategory_TextureReference));
        if (reference == nullptr)
            return false;
        const PoolHandle handle = GpuHandlePools::Instance().GetTexturePool().FindHandle(reference->m_texture);
        if (handle == kNoHandle)
            return false;
        texture = uint32_t(handle);
        return true;
    }
};
}

// The trailing () zero-fills the container table, so an id nobody registered reads as null. The
// default list points at a member of this same object, which stays valid because the class cannot
// be copied.
RendererState::RendererState()
    : m_containers(new RenderContainer*[kMaxContainers]()), m_sharedTextures(ResourceRegistry::Get())
{
    m_defaultList.m_materials = &m_defaultMaterial;
    m_defaultList.m_count = 1;
    m_registryTextures = std::make_unique<RegistryTextureLookup>();
    m_textureLookup = m_registryTextures.get();
}

void RendererState::SetTextureLookup(RenderTextureLookup* lookup)
{
    // The replacement is borrowed, not owned: it must outlive its use here, or be withdrawn by
    // passing null.
    m_textureLookup = lookup != nullptr ? lookup : m_registryTextures.get();
}

RendererState::~RendererState() = default;

// The order matters: the pools come first because the textures made below take their handles from
// them, and the state cache is set up before the vertex declarations are registered with it.
// Without a device, the tables, the tweakables and the default material are still filled in.
bool RendererState::Initialise()
{
    if (!GpuHandlePools::Instance().Reserve())
        return false;
    GraphicsDevice* const device = GetRenderDevice().GetDevice();
    if (device != nullptr)
        RenderQueue::Instance().Create();
    if (!m_sharedTextures.Initialise())
        return false;
    GetRenderParameterBlock().Reset();
    m_shaderTime = 0.0f;
    m_defaultMaterial = RenderMaterial{};
    // The handle pools were emptied above: any earlier white texture went with them.
    TextureDesc white;
    white.m_kind = ETextureKind_Image;
    white.m_width = kWhiteTextureSize;
    white.m_height = kWhiteTextureSize;
    white.m_format = EFormat_A8R8G8B8;
    white.m_levelCount = 1;
    m_whiteTexture = GpuHandlePools::Instance().CreateTextureHandle(white);
    if (GpuTexture* const texture = GpuHandlePools::Instance().GetTexture(m_whiteTexture))
        texture->Fill(kWhiteByte);
    // The material stores the pool handle, not the texture, so it has to be written again whenever
    // the white texture is remade.
    m_defaultMaterial.m_texture = uint32_t(m_whiteTexture);
    SetSpecialList(RenderHandle::kDefaultListKey, &m_defaultList);
    RenderStateCache& cache = RenderStateCache::Instance();
    if (device != nullptr)
    {
        cache.Initialise(*device);
        cache.ResetAll();
    }
    RendererTweakableTable::Instance().FillDefaults();
    if (device != nullptr)
        RegisterVertexDeclarations(cache);
    return true;
}

bool RendererState::Shutdown()
{
    RenderStateCache::Instance().ReleaseAll();
    RemoveSpecialList(RenderHandle::kDefaultListKey);
    // Resetting the handle to kNoHandle makes a second Shutdown skip the destroy.
    if (m_whiteTexture != kNoHandle)
    {
        GpuHandlePools::Instance().DestroyTexture(m_whiteTexture);
        m_whiteTexture = kNoHandle;
    }
    m_defaultMaterial.m_texture = 0;
    m_sharedTextures.Release();
    RenderQueue::Instance().Destroy();
    return true;
}

// Takes the first empty slot: with ids 0 and 2 in use the newcomer gets 1. Ids matter for drawing,
// since the frame executes views from the highest id down, so a lower id is drawn later. When the
// table is full the submitter is left unchanged and does not receive an id.
void RendererState::RegisterView(DrawSubmitter& submitter, ViewParameters& record, uint32_t type)
{
    for (uint32_t id = 0; id < kMaxViews; ++id)
    {
        if (m_submitters[id] != nullptr)
            continue;
        submitter.SetViewId(id);
        submitter.SetViewType(type);
        submitter.Reset();
        m_submitters[id] = &submitter;
        m_viewRecords[id] = &record;
        return;
    }
}

void RendererState::UnregisterView(DrawSubmitter& submitter)
{
    submitter.SetDrew(false);
    const uint32_t id = submitter.GetViewId();
    // The slot must still hold this very submitter; a stale id would otherwise evict the view that
    // has taken the slot since.
    if (id >= kMaxViews || m_submitters[id] != &submitter)
        return;
    m_submitters[id] = nullptr;
    m_viewRecords[id] = nullptr;
    submitter.SetViewId(DrawSubmitter::kNoViewId);
}

DrawSubmitter* RendererState::GetSubmitter(uint32_t id) const
{
    return id < kMaxViews ? m_submitters[id] : nullptr;
}

ViewParameters* RendererState::GetViewRecord(uint32_t id) const
{
    return id < kMaxViews ? m_viewRecords[id] : nullptr;
}

void RendererState::RegisterContainer(RenderContainer& container)
{
    // The id is used as an index without a range check, so it must be below kMaxContainers. A
    // later container with the same id replaces the earlier one.
    m_containers[container.GetId()] = &container;
}

void RendererState::RegisterContainerNotReady(RenderContainer& container)
{
    container.SetReady(false);
    m_containers[container.GetId()] = &container;
}

void RendererState::UnregisterContainer(RenderContainer& container)
{
    // A container that was already replaced under its id must not remove its successor.
    if (m_containers[container.GetId()] == &container)
        m_containers[container.GetId()] = nullptr;
}

void RendererState::ClearContainerReady(RenderContainer& container)
{
    // The argument only supplies the id; the flag is cleared on whichever container the slot
    // holds.
    if (RenderContainer* registered = m_containers[container.GetId()])
        registered->SetReady(false);
}

RenderContainer* RendererState::GetContainer(uint32_t handle) const
{
    // Expects a full handle, not a bare id: container 5 is found through 0x00050000.
    return m_containers[RenderHandle::High(handle)];
}

// For example 0x00050002 names submodel 2 of container 5. The result is null while that container
// is not ready or when the index is past its end.
RenderSubmodel* RendererState::GetSubmodel(uint32_t handle) const
{
    RenderContainer* container = GetContainer(handle);
    if (container == nullptr || !container->IsReady())
        return nullptr;
    const uint32_t index = RenderHandle::Low(handle);
    return index < container->GetSubmodelCount() ? container->GetSubmodel(index) : nullptr;
}

RenderMaterialList* RendererState::GetMaterialList(uint32_t handle, bool allowTexture)
{
    const uint32_t high = RenderHandle::High(handle);
    // Both reserved kinds borrow the default list here; GetMaterial then gives the caller a copy
    // with its own bin and blend mode.
    if (high == RenderHandle::kBinOnly || high == RenderHandle::kScreenCapture)
    {
        auto found = m_specialLists.find(RenderHandle::kDefaultListKey);
        return found != m_specialLists.end() ? found->second : nullptr;
    }
    if (high == RenderHandle::kSpecialListFFFC || high == RenderHandle::kSpecialListF00D)
    {
        // These lists are keyed by the whole handle, so one high half can serve many lists that
        // differ in the low half.
        auto found = m_specialLists.find(handle);
        return found != m_specialLists.end() ? found->second : nullptr;
    }
    RenderContainer* container = m_containers[high];
    // A ready container wins over a texture: the handle is tried as a bare texture key only when
    // its high half leads to no ready container.
    if (allowTexture && (container == nullptr || !container->IsReady()))
    {
        uint32_t texture = 0;
        if (m_textureLookup == nullptr || !m_textureLookup->FindTexture(uint64_t(handle), texture))
            return nullptr;
        return MakeTextureList(texture);
    }
    // A container still loading (or detached and waiting to unload) lends no materials.
    if (container == nullptr || !container->IsReady())
        return nullptr;
    return container->GetMaterialList(RenderHandle::Low(handle));
}

RenderMaterialList* RendererState::MakeTextureList(uint32_t texture)
{
    // Draws keep the list until the views execute: every look-up gets a list of its own.
    FrameArena& arena = FrameArena::Instance();
    void* const listMemory = arena.Allocate(sizeof(RenderMaterialList), alignof(RenderMaterialList));
    void* const materialMemory = arena.Allocate(sizeof(RenderMaterial), alignof(RenderMaterial));
    // Both blocks are checked before either is constructed. If just one was granted, it simply
    // stays unused in the arena.
    if (listMemory == nullptr || materialMemory == nullptr)
        return nullptr;
    auto* const material = new (materialMemory) RenderMaterial{};
    material->m_texture = texture;
    material->m_renderBin = RenderHandle::kTextureKeyBin;
    material->m_blendMode = RenderHandle::kTextureKeyBlendMode;
    material->m_renderFlags = RenderHandle::kTextureKeyFlags;
    auto* const list = new (listMemory) RenderMaterialList{};
    list->m_materials = material;
    list->m_count = 1;
    return list;
}

// Ordinary handles return the list's own entry, shared by everyone who looks it up, so changing it
// changes their draws too. The reserved handles return a private copy, and for them index is
// ignored in favour of entry 0.
RenderMaterial* RendererState::GetMaterial(uint32_t handle, uint32_t index, bool allowTexture)
{
    if (m_drawUntextured)
    {
        // The flag is lowered around the nested call so that it finds the real material; left on,
        // the call would recurse without end. Only the bin of that material is kept, added to the
        // default key as the low byte. If nothing is found, the handle goes on unchanged.
        m_drawUntextured = false;
        const RenderMaterial* wanted = GetMaterial(handle, index, allowTexture);
        m_drawUntextured = true;
        if (wanted != nullptr)
            handle = RenderHandle::kDefaultListKey + wanted->m_renderBin;
    }
    RenderMaterialList* list = GetMaterialList(handle, allowTexture);
    if (list == nullptr)
        return nullptr;
    // Read again from handle, which the untextured branch may have replaced.
    const uint32_t high = RenderHandle::High(handle);
    if (high != RenderHandle::kScreenCapture && high != RenderHandle::kBinOnly)
        return list->GetEntry(index);
    const RenderMaterial* const first = list->GetEntry(0);
    if (first == nullptr)
        return nullptr;
    // Draws keep the material until the views execute: every look-up gets a copy of its own.
    void* const memory = FrameArena::Instance().Allocate(sizeof(RenderMaterial), alignof(RenderMaterial));
    if (memory == nullptr)
        return nullptr;
    auto* const copy = new (memory) RenderMaterial(*first);
    if (high == RenderHandle::kScreenCapture)
    {
        copy->m_renderBin = RenderHandle::kScreenCaptureBin;
        copy->m_blendMode = 0;
    }
    else
    {
        // The low half carries the draw settings: 0x0312 gives bin 0x12 and blend mode 3.
        copy->m_renderBin = uint8_t(handle & 0xFFu);
        copy->m_blendMode = uint8_t((handle >> 8) & 0xFFu);
    }
    copy->m_renderFlags = 0;
    copy->m_stateByte7 = 0;
    return copy;
}

void RendererState::SetSpecialList(uint32_t key, RenderMaterialList* list)
{
    // emplace leaves an existing entry alone, so the first list under a key stays until
    // RemoveSpecialList; replacing one takes a removal first.
    m_specialLists.emplace(key, list);
}

void RendererState::RemoveSpecialList(uint32_t key)
{
    m_specialLists.erase(key);
}

RendererState& GetRendererState()
{
    static RendererState state;
    return state;
}
