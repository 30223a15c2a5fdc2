#pragma once

#include "render/services/DynamicVertex.h"
#include "render/resources/SpoolableRenderResource.h"

#include <cstdint>

class DynamicVertexBuffer;
class RenderView;
struct DrawLightInstance;
struct Matrix44;
struct Vector4;

/// Hears from a dynamic vertex buffer whenever its render resource notifies it (once a frame).
class DynamicVertexBufferListener
{
public:
    virtual ~DynamicVertexBufferListener() = default;
    virtual void OnDynamicBufferNotify(DynamicVertexBuffer& buffer) = 0;
};

/// Geometry the game rewrites while it runs: a render resource of kind 1 holding a fixed number
/// of sub-buffers of a fixed vertex capacity each. A user builds a sub-buffer's vertices in the
/// staging area that every buffer shares, commits them in one go and draws the sub-buffer under
/// its draw handle (id << 16 | sub-buffer). No buffer keeps a copy of its vertices. Made and
/// numbered by the DynamicBufferTable (object type 3); main thread only.
class DynamicVertexBuffer : public RenderResourceListener
{
public:
    /// Vertices the shared staging area holds: the largest sub-buffer in use (506 vertices) and a
    /// full decal segment (255 quads of 4 vertices).
    static constexpr uint32_t kStagingVertexCount = 1024;
    /// Id, counts and capacity before Create.
    static constexpr int32_t kNone = -1;

    DynamicVertexBuffer() = default;
    /// Unhooks from the resource and hands it to a deferred release; does not wait for it.
    ~DynamicVertexBuffer() override;
    DynamicVertexBuffer(const DynamicVertexBuffer&) = delete;
    DynamicVertexBuffer& operator=(const DynamicVertexBuffer&) = delete;

    /// Stores the id and sizes and makes the render resource (kind 1) through the renderer
    /// service; false only when the count array cannot be had. Without a renderer the buffer
    /// holds no resource: commits then upload nothing.
    [[nodiscard]] virtual bool Create(int32_t id, uint32_t primitiveType, uint32_t subBufferCount, uint32_t verticesPerSubBuffer,
                        uint32_t textureHandle);
    /// The process-wide staging area of kStagingVertexCount vertices.
    virtual DynamicVertex* GetStagingArea();
    /// Uploads the first `vertexCount` staged vertices as the whole content of the sub-buffer
    /// (0 empties it). The count is held to the sub-buffer's capacity; an index past the
    /// sub-buffers is ignored.
    virtual void Commit(uint32_t subBuffer, uint32_t vertexCount);
    /// Hands the view a request for the sub-buffer with its committed vertex count, unlit.
    virtual void Draw(uint32_t subBuffer, const Matrix44& world, RenderView& view, uint32_t frame);
    /// The same, with a tint and a light block, through the view's lit dynamic draw.
    virtual void DrawLit(uint32_t subBuffer, const Matrix44& world, RenderView& view, const Vector4& tint,
                         const DrawLightInstance& light, uint32_t frame);
    /// Stores the listener and hooks the buffer to its resource's notifications.
    virtual void SetListener(DynamicVertexBufferListener* listener);

    /// The resource's notification: passed on to the listener.
    void OnResourceNotify();
    void OnRenderResourceFrame(SpoolableRenderResource& resource) override;

    /// id << 16 | sub-buffer.
    uint32_t GetDrawHandle(uint32_t subBuffer) const { return (uint32_t(m_id) << 16) | subBuffer; }
    int32_t GetId() const { return m_id; }
    int32_t GetSubBufferCount() const { return m_subBufferCount; }
    int32_t GetVerticesPerSubBuffer() const { return m_verticesPerSubBuffer; }
    /// The count last committed to a sub-buffer (0 before its first commit and out of range).
    uint32_t GetVertexCount(uint32_t subBuffer) const;
    SpoolableRenderResource* GetResource() const { return m_resource; }
    DynamicVertexBufferListener* GetListener() const { return m_listener; }

private:
    /// Unhooks from the resource and hands it to a deferred release.
    void ReleaseResource();
    bool HoldsSubBuffer(uint32_t subBuffer) const
    {
        return m_vertexCounts != nullptr && subBuffer < uint32_t(m_subBufferCount);
    }

    SpoolableRenderResource* m_resource = nullptr;
    DynamicVertexBufferListener* m_listener = nullptr;
    int32_t m_id = kNone;
    int32_t m_subBufferCount = kNone;
    int32_t m_verticesPerSubBuffer = kNone;
    uint32_t* m_vertexCounts = nullptr;
    /// The parameter block the resource was made from; the resource keeps its address.
    DynamicBufferParameters m_parameters;
};

/// Uploads `count` 48-byte vertices from `source` as the whole content of the sub-buffer the
/// handle names in a kind-1 resource: the sub-buffer is emptied first, so an upload replaces what
/// an earlier one left instead of adding to it. Null resources are ignored.
void UploadDynamicVertices(SpoolableRenderResource* resource, uint32_t count, const DynamicVertex* source,
                           uint32_t handle);
