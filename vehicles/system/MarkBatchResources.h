#pragma once

#include "render/resources/SpoolableRenderResource.h"

#include <cstdint>

/// The render resources behind the vehicles' crack mark batches: one dynamic vertex resource per
/// batch group (group 0 lamp covers, group 1 windows), made through the renderer service, with one
/// sub-buffer per batch. A batch uploads its quads to its sub-buffer and draws under the handle
/// (group container id << 16 | batch index). Released through a deferred release when the owner
/// goes. Main thread only.
class MarkBatchResources
{
public:
    static constexpr int32_t kGroups = 2;
    /// Container ids (the resources' texture id words) and the vertex format words of the groups.
    static constexpr uint32_t kContainerIds[kGroups] = {1085u, 1086u};
    static constexpr uint32_t kVertexFormats[kGroups] = {3866634u, 3866636u};
    /// Quads are lists of four vertices.
    static constexpr uint32_t kTopology = 4;

    enum EMade
    {
        EMade_Made,
        /// No renderer service: the batches hold their quads but nothing can draw them.
        EMade_NoRenderer,
        /// The renderer refused the resource: the group gets no batches.
        EMade_Refused,
    };

    MarkBatchResources() = default;
    /// Hands both resources to a deferred release.
    ~MarkBatchResources();
    MarkBatchResources(const MarkBatchResources&) = delete;
    MarkBatchResources& operator=(const MarkBatchResources&) = delete;

    /// Makes the group's resource for `batches` batches of `quadsPerBatch` quads (once; a made
    /// group answers EMade_Made again).
    EMade Make(int32_t group, uint32_t batches, uint32_t quadsPerBatch);
    /// The group's resource, or null.
    SpoolableRenderResource* Get(int32_t group) const
    {
        return group >= 0 && group < kGroups ? m_resources[group] : nullptr;
    }
    /// The draw handle of a group's batch.
    static uint32_t DrawHandle(int32_t group, uint32_t batch) { return (kContainerIds[group] << 16) | batch; }

private:
    /// The parameter blocks the resources were made from; each resource keeps its block's address.
    DynamicBufferParameters m_parameters[kGroups];
    SpoolableRenderResource* m_resources[kGroups] = {};
};
