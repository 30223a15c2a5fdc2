#pragma once

#include "render/resources/SpoolableRenderResource.h"
#include "render/services/QuadBatch.h"

#include <cstdint>

class RenderView;

/// The quads of one overlay kind (lamp quads, blob shadows, glows) and the dynamic vertex resource
/// they draw from: a type-1 resource made through the renderer from the descriptor words (id, one
/// sub-buffer, vertices, texture, topology), and a batch under the handle id << 16. Without a
/// renderer, or when it refuses the resource, no batch exists and adds do nothing.
class OverlayQuadBatch
{
public:
    struct Descriptor
    {
        uint32_t m_id;
        uint32_t m_vertices;
        uint32_t m_texture;
    };

    OverlayQuadBatch() = default;
    ~OverlayQuadBatch() { Release(); }
    OverlayQuadBatch(const OverlayQuadBatch&) = delete;
    OverlayQuadBatch& operator=(const OverlayQuadBatch&) = delete;

    /// Makes the resource and the batch of `quads` quads (nothing when either cannot be had).
    void Create(const Descriptor& descriptor, uint32_t quads);
    /// The batch goes and the resource is handed to a deferred release.
    void Release();
    bool Exists() const { return m_exists; }
    QuadBatch& GetBatch() { return m_batch; }
    const QuadBatch& GetBatch() const { return m_batch; }
    /// Uploads the quads and draws them with an identity world matrix and no light block.
    void Draw(RenderView& view, uint32_t word);

private:
    DynamicBufferParameters m_parameters;
    SpoolableRenderResource* m_resource = nullptr;
    QuadBatch m_batch;
    bool m_exists = false;
};
