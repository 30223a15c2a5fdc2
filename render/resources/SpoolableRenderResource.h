#pragma once

#include "core/files/ChunkResource.h"
#include "render/services/DeferredResourceReleaseInterfaces.h"
#include "render/passes/ParticleRecords.h"

#include <cstdint>
#include <memory>

class BuilderContainer;
class RenderContainerBase;
class RendererState;
class ResourceRegistry;
class SpoolableRenderResource;
struct BufferWriteRecord;
struct ParticleElementDesc;

/// Hears of every frame a dynamic render resource lives through.
class RenderResourceListener
{
public:
    virtual ~RenderResourceListener() = default;
    virtual void OnRenderResourceFrame(SpoolableRenderResource& resource) = 0;
};

/// The five words of the parameter block a dynamic vertex buffer makes its resource (kind 1) with.
struct DynamicBufferParameters
{
    uint32_t m_id = 0;
    uint32_t m_subBufferCount = 0;
    uint32_t m_verticesPerSubBuffer = 0;
    uint32_t m_textureHandle = 0;
    uint32_t m_topology = 0;
};

/// The renderer-side object behind streamed model data and run-time geometry. Model resources
/// (kind 0) take "MDXB" (version 9) and "MDXN" (version 1) entries from the chunk loader and turn
/// them into a loaded model container a little at a time whenever they are polled (IsReady /
/// Update), within the budgets of 5 textures and 5 submodels a poll; detached data is unloaded once
/// more than three frames have passed (at once in immediate-unload mode). Kinds 1 and 2 hold a
/// buffer container made at initialisation and hear of every frame through their listener.
/// Main thread only.
class SpoolableRenderResource : public ChunkResource, public ReleasableRenderResource
{
public:
    /// Kinds: 0 model data, 1 dynamic vertex buffer, 2 primitive builder; 5 none.
    static constexpr uint32_t kTypeStatic = 0;
    static constexpr uint32_t kTypeDynamicVertices = 1;
    static constexpr uint32_t kTypeDynamicIndices = 2;
    static constexpr uint32_t kTypeNone = 5;

    /// Resource states.
    enum EState : uint32_t
    {
        EState_CreationPending = 0,
        EState_UnloadPending = 1,
        EState_Idle = 3,
    };

    /// Textures and submodels one poll may make in normal mode.
    static constexpr int32_t kTextureBudget = 5;
    static constexpr int32_t kSubmodelBudget = 5;
    /// Vertex stride and format of a dynamic vertex buffer's container.
    static constexpr uint32_t kDynamicStride = 60;
    static constexpr uint32_t kDynamicVertexFormat = 4;
    /// Container ids a primitive builder resource chooses from.
    static constexpr int32_t kFirstBuilderId = 2971;
    static constexpr int32_t kLastBuilderId = 3070;

    /// Containers register in `state`; model textures are published in `registry`.
    SpoolableRenderResource(RendererState& state, ResourceRegistry& registry);
    /// The process's renderer state and resource registry.
    SpoolableRenderResource();
    ~SpoolableRenderResource() override;
    SpoolableRenderResource(const SpoolableRenderResource&) = delete;
    SpoolableRenderResource& operator=(const SpoolableRenderResource&) = delete;

    // ---- The chunk interface ----------------------------------------------------------------
    /// Moves the container to the id `argument` (RequestId), then attaches the entry.
    void AttachChunkWithArgument(uint32_t argument, const ChunkArchive& archive, uint32_t entryIndex) override;
    void AttachChunk(const ChunkArchive& archive, uint32_t entryIndex) override;
    void DetachChunk() override;
    /// Runs Update.
    bool IsReady() override;

    // ---- The resource -----------------------------------------------------------------------
    /// Kind 0 accepts chunks; kind 1 makes its buffer container from the DynamicBufferParameters
    /// that `parameter` points to (none for 0) and registers it under their id; kind 2 makes its
    /// builder container under the first id from kFirstBuilderId to kLastBuilderId that no
    /// container holds (none when all are taken).
    virtual void Initialise(uint32_t type, uintptr_t parameter);
    /// Gives up the container's texture set (and the buffers of kinds 1 and 2); the kind becomes 5.
    virtual void Release();
    /// Advances creation or unloading; true when nothing is pending.
    bool Update() override;
    /// Kinds 1 and 2: the listener hears of every frame (NotifyFrame).
    void SetListener(RenderResourceListener* listener) { m_listener = listener; }
    /// The renderer's per-frame call: a dynamic resource calls its listener.
    void NotifyFrame();
    /// Kind 1 hands a record of elements to its container and answers true; kind 2 answers true,
    /// kind 0 false.
    bool Upload(const BufferWriteRecord& record);
    /// Kind 2: gives the primitive a range of the builder and answers its handle; 0 for other
    /// kinds or a primitive the builder refuses.
    uint32_t AddPrimitive(const ParticleElementDesc& primitive);
    /// Kind 2: makes the builder's buffers once its primitives are added; false for other kinds.
    [[nodiscard]] bool CreateBuffers();
    /// Kind 2: writes the records into the range of `handle` from the list's element
    /// `firstElement` on; answers the vertices uploaded (0 for other kinds).
    uint32_t UploadPrimitives(uint32_t handle, const ParticleRecordList<SpriteParticleRecord>& list,
                              uint32_t firstElement = 0);
    uint32_t UploadPrimitives(uint32_t handle, const ParticleRecordList<LineParticleRecord>& list,
                              uint32_t firstElement = 0);

    uint32_t GetType() const { return m_kind; }
    uintptr_t GetParameter() const { return m_parameter; }
    uint32_t GetState() const { return m_state; }
    bool IsCreated() const { return m_created; }
    bool IsAcceptingChunks() const { return m_acceptingChunks; }
    int32_t GetContainerId() const { return m_containerId; }
    uint32_t GetFrameStamp() const { return m_frameStamp; }
    RenderContainerBase* GetContainer() const { return m_container.get(); }

private:
    bool UpdateCreation();
    bool UpdateUnload();
    void MakeDynamicContainer(uintptr_t parameter);
    void MakeBuilderContainer();
    BuilderContainer* GetBuilder() const;

    RendererState& m_rendererState;
    ResourceRegistry& m_registry;
    uint32_t m_kind = kTypeNone;
    std::unique_ptr<RenderContainerBase> m_container;
    const uint8_t* m_chunkData = nullptr;
    uint32_t m_chunkSize = 0;
    uint32_t m_frameStamp = 0;
    int32_t m_containerId = -1;
    bool m_acceptingChunks = false;
    uint32_t m_state = EState_Idle;
    bool m_created = false;
    bool m_keepData = true;
    uintptr_t m_parameter = 0;
    RenderResourceListener* m_listener = nullptr;
};
