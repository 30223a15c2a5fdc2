#include "render/resources/SpoolableRenderResource.h"

#include "core/files/ChunkArchive.h"
#include "core/files/ChunkKinds.h"
#include "render/resources/BuilderContainer.h"
#include "render/resources/ModelContainer.h"
#include "render/resources/ModelFormat.h"
#include "render/resources/RenderContainerBuffer.h"
#include "render/core/RenderModes.h"
#include "render/core/RendererState.h"
#include "render/effects/ResourceRegistry.h"

#include <cstring>

namespace
{
/// The keep-data setting handed to the container: the data stays with the chunk loader throughout.
constexpr bool kKeepDataSetting = true;
/// Load calls one poll makes in immediate-creation mode at most: a container that still cannot
/// finish (its buffers could not be made) is asked again at the next poll instead of holding the
/// main thread.
constexpr uint32_t kMaxImmediateLoadCalls = 64;
/// The kind argument of a model container's Load.
constexpr uint32_t kModelLoadKind = 0;
/// The texture-set argument of CreateTextureSet / DeleteTextureSet that means the texture set itself.
constexpr uint32_t kTextureSetItself = 1;
/// DeleteTextureSet's argument that releases a buffer container's buffers.
constexpr uint32_t kBufferContainerBuffers = 0;

bool IsModelEntry(uint32_t tag, uint8_t version)
{
    return (tag == ChunkKind::kModelData && version == ModelFormat::kModelDataVersion) ||
           (tag == ChunkKind::kModelDataN && version == ModelFormat::kModelDataNVersion);
}
} // namespace

SpoolableRenderResource::SpoolableRenderResource(RendererState& state, ResourceRegistry& registry)
    : ChunkResource(ChunkKind::kModelDataN), m_rendererState(state), m_registry(registry)
{
}

SpoolableRenderResource::SpoolableRenderResource() : SpoolableRenderResource(GetRendererState(), ResourceRegistry::Get())
{
}

SpoolableRenderResource::~SpoolableRenderResource() = default;

// ---- The chunk interface --------------------------------------------------------------------------

void SpoolableRenderResource::AttachChunkWithArgument(uint32_t argument, const ChunkArchive& archive,
                                                      uint32_t entryIndex)
{
    if (m_container != nullptr)
        m_container->RequestId(int32_t(argument), int32_t(argument));
    AttachChunk(archive, entryIndex);
}

void SpoolableRenderResource::AttachChunk(const ChunkArchive& archive, uint32_t entryIndex)
{
    const uint8_t* const data = archive.EntryData(entryIndex);
    if (!m_acceptingChunks || data == nullptr || m_container == nullptr)
        return;
    if (!IsModelEntry(archive.EntryTag(entryIndex), archive.EntryVersion(entryIndex)))
        return;
    if (m_state != EState_Idle)
        return;
    m_state = EState_CreationPending;
    m_keepData = kKeepDataSetting;
    m_chunkData = data;
    m_chunkSize = archive.EntrySize(entryIndex);
}

void SpoolableRenderResource::DetachChunk()
{
    if (m_state != EState_Idle)
        return;
    m_frameStamp = m_rendererState.GetFrameCounter();
    m_state = EState_UnloadPending;
    // The model stops resolving for drawing at once; its unload waits.
    if (m_created && m_container != nullptr)
        m_rendererState.ClearContainerReady(*m_container);
}

bool SpoolableRenderResource::IsReady()
{
    return Update();
}

// ---- The resource ----------------------------------------------------------------------------------

void SpoolableRenderResource::Initialise(uint32_t type, uintptr_t parameter)
{
    m_parameter = parameter;
    if (type == kTypeStatic)
    {
        m_acceptingChunks = true;
        m_container = std::make_unique<ModelContainer>(m_rendererState, &m_registry);
    }
    m_kind = type;
    if (type == kTypeDynamicVertices)
        MakeDynamicContainer(parameter);
    if (type == kTypeDynamicIndices)
        MakeBuilderContainer();
    if (m_container != nullptr)
        m_container->CreateTextureSet(kTextureSetItself);
}

void SpoolableRenderResource::MakeDynamicContainer(uintptr_t parameter)
{
    // A parameter block is a record of 32-bit words: anything else cannot be one.
    if (parameter == 0 || parameter % alignof(DynamicBufferParameters) != 0)
        return;
    DynamicBufferParameters words;
    std::memcpy(&words, reinterpret_cast<const void*>(parameter), sizeof(words));
    BufferContainerDesc desc;
    desc.m_containerId = int32_t(words.m_id);
    desc.m_submodelCount = words.m_subBufferCount;
    desc.m_elementCount = words.m_subBufferCount * words.m_verticesPerSubBuffer;
    desc.m_topology = words.m_topology;
    desc.m_handleKey = words.m_textureHandle;
    auto container = std::make_unique<BufferContainer>(m_rendererState);
    if (uint64_t(words.m_subBufferCount) * words.m_verticesPerSubBuffer > UINT32_MAX ||
        !container->Create(desc, kDynamicStride, kDynamicVertexFormat, true))
        return;
    // Load registers a sized buffer container and makes it ready.
    container->Load(nullptr, 0, m_keepData, m_kind, RenderContainerBase::kNoBudget, RenderContainerBase::kNoBudget);
    // Nothing of it came from chunk data: a detach has nothing to unload.
    m_containerId = container->GetContainerId();
    m_container = std::move(container);
}

void SpoolableRenderResource::MakeBuilderContainer()
{
    // The first id of the builders' range that no container holds yet.
    int32_t id = kFirstBuilderId;
    while (id <= kLastBuilderId && m_rendererState.GetContainer(uint32_t(id) << 16) != nullptr)
        ++id;
    if (id > kLastBuilderId)
        return;
    auto container = std::make_unique<BuilderContainer>(m_rendererState);
    container->RequestId(id, id);
    // Load takes the requested id, registers the container and makes it ready; its buffers wait
    // until the primitives are known (CreateBuffers).
    container->Load(nullptr, 0, m_keepData, m_kind, RenderContainerBase::kNoBudget, RenderContainerBase::kNoBudget);
    m_containerId = container->GetContainerId();
    m_container = std::move(container);
}

BuilderContainer* SpoolableRenderResource::GetBuilder() const
{
    return m_kind == kTypeDynamicIndices ? static_cast<BuilderContainer*>(m_container.get()) : nullptr;
}

uint32_t SpoolableRenderResource::AddPrimitive(const ParticleElementDesc& primitive)
{
    BuilderContainer* const builder = GetBuilder();
    return builder != nullptr ? builder->AddPrimitive(primitive) : BuilderContainer::kNoPrimitive;
}

bool SpoolableRenderResource::CreateBuffers()
{
    BuilderContainer* const builder = GetBuilder();
    return builder != nullptr && builder->CreateBuffers();
}

uint32_t SpoolableRenderResource::UploadPrimitives(uint32_t handle, const ParticleRecordList<SpriteParticleRecord>& list,
                                                   uint32_t firstElement)
{
    BuilderContainer* const builder = GetBuilder();
    return builder != nullptr ? builder->Upload(handle, list, firstElement) : 0;
}

uint32_t SpoolableRenderResource::UploadPrimitives(uint32_t handle, const ParticleRecordList<LineParticleRecord>& list,
                                                   uint32_t firstElement)
{
    BuilderContainer* const builder = GetBuilder();
    return builder != nullptr ? builder->Upload(handle, list, firstElement) : 0;
}

void SpoolableRenderResource::Release()
{
    if (m_kind == kTypeStatic)
        m_acceptingChunks = false;
    if (m_container != nullptr)
    {
        if (m_kind == kTypeDynamicVertices || m_kind == kTypeDynamicIndices)
        {
            m_container->DeleteTextureSet(kBufferContainerBuffers);
            while (!m_container->Unload(m_keepData))
            {
            }
            if (BuilderContainer* const builder = GetBuilder())
                builder->DeleteBuilder();
            m_containerId = -1;
        }
        m_container->DeleteTextureSet(kTextureSetItself);
    }
    m_listener = nullptr;
    m_kind = kTypeNone;
}

void SpoolableRenderResource::NotifyFrame()
{
    if ((m_kind == kTypeDynamicVertices || m_kind == kTypeDynamicIndices) && m_listener != nullptr)
        m_listener->OnRenderResourceFrame(*this);
}

bool SpoolableRenderResource::Upload(const BufferWriteRecord& record)
{
    if (m_kind == kTypeStatic)
        return false;
    if (m_kind == kTypeDynamicVertices && m_container != nullptr)
    {
        // Every upload is the sub-buffer's whole content: its users rebuild it in one go, and the
        // container would otherwise append each upload to the last until it ran full.
        auto& container = static_cast<BufferContainer&>(*m_container);
        container.Reset(record.m_handle);
        if (record.m_count != 0)
            container.Write(record);
    }
    return true;
}

bool SpoolableRenderResource::Update()
{
    switch (m_state)
    {
    case EState_CreationPending:
        return UpdateCreation();
    case EState_UnloadPending:
        return UpdateUnload();
    default:
        return true;
    }
}

bool SpoolableRenderResource::UpdateCreation()
{
    const bool immediate = RenderModeSwitches::ImmediateCreation();
    const int32_t textures = immediate ? RenderContainerBase::kNoBudget : kTextureBudget;
    const int32_t submodels = immediate ? RenderContainerBase::kNoBudget : kSubmodelBudget;
    auto* const model = dynamic_cast<ModelContainer*>(m_container.get());
    bool done = false;
    uint32_t calls = 0;
    do
    {
        ++calls;
        done = m_container->Load(m_chunkData, m_chunkSize, m_keepData, kModelLoadKind, textures, submodels);
        // A block that does not check out never loads: it is dropped like an entry of another
        // kind instead of keeping the chunk loader waiting for ever.
        if (!done && model != nullptr && model->GetRefusal() != EModelDataResult_Ok)
        {
            m_chunkData = nullptr;
            m_chunkSize = 0;
            m_state = EState_Idle;
            return true;
        }
    } while (!done && immediate && calls < kMaxImmediateLoadCalls);
    if (!done)
        return false;
    m_rendererState.RegisterContainer(*m_container);
    m_state = EState_Idle;
    m_chunkData = nullptr;
    m_chunkSize = 0;
    m_created = true;
    m_containerId = m_container->GetContainerId();
    return true;
}

bool SpoolableRenderResource::UpdateUnload()
{
    if (!m_created)
    {
        m_state = EState_Idle;
        return true;
    }
    if (!RenderModeSwitches::ImmediateUnload() && !m_rendererState.HasFramesPassedSince(m_frameStamp))
        return false;
    if (!m_container->Unload(m_keepData))
        return false;
    m_created = false;
    m_state = EState_Idle;
    return true;
}
