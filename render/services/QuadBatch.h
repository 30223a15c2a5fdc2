#pragma once

#include "render/services/DynamicVertex.h"

#include <cstdint>

class RenderView;
class SpoolableRenderResource;
struct DrawLightInstance;
struct Matrix44;

/// A ring of textured quads (blob shadows, glows, markers) built on the CPU and uploaded to a
/// dynamic render resource that its owner made: once full, each new quad overwrites the oldest.
/// Quads are written in place; nothing is allocated after Initialise. Main thread only.
class QuadBatch
{
public:
    static constexpr uint32_t kVerticesPerQuad = 4;
    static constexpr uint32_t kQuadBytes = kVerticesPerQuad * sizeof(DynamicVertex);

    QuadBatch() = default;
    /// Frees the vertex memory when the batch allocated it.
    ~QuadBatch();
    QuadBatch(const QuadBatch&) = delete;
    QuadBatch& operator=(const QuadBatch&) = delete;

    /// Takes the capacity (quads), the handles and the resource, and the vertex memory of
    /// capacity × 4 vertices, allocating it when none is given. Empties the ring and sets every
    /// vertex colour to opaque white. False when the memory cannot be had (the batch then holds
    /// no quads).
    [[nodiscard]] bool Initialise(uint32_t capacity, uint32_t drawHandle, uint32_t textureHandle, SpoolableRenderResource* resource,
                    DynamicVertex* vertices);
    /// Frees the vertex memory when owned; the batch holds no quads after it.
    void Release();
    /// No quads held and the ring back at its start; the vertex memory stays.
    void Empty()
    {
        m_used = 0;
        m_next = 0;
    }
    /// Writes the quad's four corners at the ring position and advances the ring.
    void AddQuad(const DynamicVertex& a, const DynamicVertex& b, const DynamicVertex& c, const DynamicVertex& d);
    void AddQuadAndUpload(const DynamicVertex& a, const DynamicVertex& b, const DynamicVertex& c,
                          const DynamicVertex& d);
    /// UploadTo the batch's own resource.
    void Upload();
    /// Uploads the quads held as the whole content of the draw handle's sub-buffer of `resource`.
    void UploadTo(SpoolableRenderResource* resource);
    /// Nothing while no quad is held; else the quads under the draw handle, through the view's lit
    /// dynamic draw when a light block is given and `useLight` is set, unlit otherwise.
    void Draw(RenderView& view, const Matrix44& world, const DrawLightInstance* light, bool useLight, uint32_t frame);

    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetUsed() const { return m_used; }
    uint32_t GetNext() const { return m_next; }
    uint32_t GetDrawHandle() const { return m_drawHandle; }
    uint32_t GetTextureHandle() const { return m_textureHandle; }
    SpoolableRenderResource* GetResource() const { return m_resource; }
    const DynamicVertex* GetVertices() const { return m_vertices; }

private:
    uint32_t m_capacity = 0;
    DynamicVertex* m_vertices = nullptr;
    uint32_t m_used = 0;
    uint32_t m_next = 0;
    uint32_t m_drawHandle = 0;
    uint32_t m_textureHandle = 0;
    SpoolableRenderResource* m_resource = nullptr;
    bool m_ownsVertices = false;
};
