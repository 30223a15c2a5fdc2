#pragma once

#include "render/effects/GeometryRecord.h"
#include "render/device/HandlePool.h"
#include "render/resources/ModelTextures.h"
#include "render/resources/RenderContainerBase.h"

#include <cstdint>
#include <memory>
#include <vector>

/// Topology codes of a buffer container.
enum EBufferTopology : uint32_t
{
    EBufferTopology_TriangleStrip = 0,
    EBufferTopology_LineStrip = 1,
    EBufferTopology_TriangleList = 3,
    EBufferTopology_QuadList = 4,     ///< four vertices a quad, drawn as indexed triangles
    EBufferTopology_LineList = 5,
};

/// What a buffer container is made for.
struct BufferContainerDesc
{
    int32_t m_containerId = -1;
    uint32_t m_submodelCount = 1;
    uint32_t m_elementCount = 0;      ///< vertices in all, shared evenly by the submodels
    uint32_t m_topology = EBufferTopology_TriangleList;
    uint32_t m_handleKey = 0;         ///< 0xFFFF0000 for the shared view containers
};

/// Elements to append to a submodel: `m_count` vertices at `m_source`, for the submodel `m_handle` names.
struct BufferWriteRecord
{
    uint32_t m_count = 0;
    const void* m_source = nullptr;
    uint32_t m_handle = 0;
};

/// The container of geometry the game writes at run time: one topology, one dynamic vertex
/// buffer whose vertices the submodels share in equal ranges, and for quad lists an index
/// buffer of the quad pattern. Submodels are filled by Write and emptied by Reset.
class BufferContainer : public RenderContainerBase
{
public:
    /// Bytes of a dynamic vertex handed to a container of format 4: position, normal, texture
    /// coordinate and a colour of four floats.
    static constexpr uint32_t kDynamicVertexBytes = 48;
    /// Write position argument that means "at the submodel's own write position".
    static constexpr int32_t kAtWritePosition = -1;
    /// Handle key of the shared view containers.
    static constexpr uint32_t kSharedHandleKey = 0xFFFF0000u;

    explicit BufferContainer(RendererState& state) : RenderContainerBase(state) {}
    ~BufferContainer() override;

    void CreateTextureSet(uint32_t a) override;
    void DeleteTextureSet(uint32_t a) override;
    /// Registers the container and makes its buffers once it has been sized; true.
    [[nodiscard]] bool Load(const void* block, uint32_t size, bool keepData, uint32_t kind, int32_t textureBudget,
              int32_t submodelBudget) override;
    bool Unload(bool keepData) override;
    bool RequestId(int32_t id, int32_t secondId) override;
    void ClearPendingId() override;

    /// Sizes the container and makes its vertex buffer of count x stride bytes in the format and,
    /// for a quad list with indices, the index buffer of the quad pattern. False for a size that
    /// does not fit 32 bits, a quad list whose indices would pass 16 bits, or no buffer.
    [[nodiscard]] bool Create(const BufferContainerDesc& desc, uint32_t stride, uint32_t vertexFormat, bool withIndices);
    /// Appends the elements to the handle's submodel (at `position` when not kAtWritePosition),
    /// converting 48-byte dynamic vertices when the format is 4; elements past the submodel's
    /// range are not written. Answers how many were.
    uint32_t Write(const BufferWriteRecord& record, int32_t position = kAtWritePosition);
    /// Empties the handle's submodel.
    void Reset(uint32_t handle);
    /// The draw of a submodel's elements; false when it holds none.
    bool GetDrawRange(uint32_t submodel, GeometryRecord& out) const;
    /// The draw of the first submodel's elements from `start` on; false when none are left.
    bool GetDrawRangeFrom(uint32_t start, GeometryRecord& out) const;

    uint32_t GetSubmodelCount() const override { return uint32_t(m_submodels.size()); }
    RenderSubmodel* GetSubmodel(uint32_t index) override;
    RenderMaterialList* GetMaterialList(uint32_t index) override;

    uint32_t GetTopology() const { return m_topology; }
    /// Changes the topology of a container whose writer learns it late (a primitive builder's
    /// first registration); the buffers are not remade.
    void SetTopology(uint32_t topology) { m_topology = topology; }
    uint32_t GetStride() const { return m_stride; }
    uint32_t GetElementCount() const { return m_elementCount; }
    uint32_t GetHandleKey() const { return m_handleKey; }
    PoolHandle GetVertexBuffer() const { return m_vertexBuffer; }
    PoolHandle GetIndexBuffer() const { return m_indexBuffer; }
    uint32_t GetIndexCount() const { return m_indexCount; }
    uint32_t GetWritePosition(uint32_t submodel) const;

    /// Direct3D primitive type and primitive count of n elements of a topology.
    static uint32_t PrimitiveType(uint32_t topology);
    static uint32_t PrimitiveCount(uint32_t topology, uint32_t elements);
    /// The quad pattern: quad q of base v = 4q draws v, v+1, v+2, v+3, v+2, v+1.
    static std::vector<uint16_t> QuadIndices(uint32_t quads);

protected:
    struct Submodel
    {
        RenderSubmodel m_record;
        uint32_t m_base = 0;          ///< first element of its range
        uint32_t m_writePosition = 0; ///< elements from the base
        uint32_t m_elementCount = 0;
    };

    void ReleaseBuffers();
    bool MakeBuffers();
    bool FillRange(const Submodel& submodel, uint32_t start, GeometryRecord& out) const;

    std::unique_ptr<ModelTextures> m_textures;
    std::vector<Submodel> m_submodels;
    int32_t m_pendingId = kNoId;
    bool m_hasPending = false;
    uint32_t m_topology = EBufferTopology_TriangleList;
    uint32_t m_elementCount = 0;
    uint32_t m_stride = 0;
    uint32_t m_vertexFormat = 0;
    bool m_withIndices = false;
    bool m_sized = false;
    PoolHandle m_vertexBuffer = kNoHandle;
    PoolHandle m_indexBuffer = kNoHandle;
    uint32_t m_indexCount = 0;
    uint32_t m_handleKey = 0;
};
