#pragma once

#include "render/passes/ParticleVertexWriter.h"
#include "render/resources/RenderContainerBuffer.h"

#include <cstdint>
#include <memory>

/// The container of the particle render resource: a buffer container of 80-byte particle vertices
/// (vertex format 8) whose ranges are handed out by handle through its particle vertex writer.
/// Registrants add their primitives (AddPrimitive), the buffers are made once all are known
/// (CreateBuffers), and every frame each registrant uploads its records into its own range.
class BuilderContainer : public BufferContainer
{
public:
    /// Bytes of one particle vertex.
    static constexpr uint32_t kVertexBytes = sizeof(ParticleVertex);
    /// Handle answered for a primitive that could not be added.
    static constexpr uint32_t kNoPrimitive = 0;

    explicit BuilderContainer(RendererState& state) : BufferContainer(state) {}

    /// a = 1 also makes the writer (when there is none) and sets the shared handle key.
    void CreateTextureSet(uint32_t a) override;
    /// Deletes the writer with its ranges.
    void DeleteBuilder() { m_writer.reset(); }

    /// Gives the primitive the next free range: answers its handle (container id << 16 | index),
    /// or kNoPrimitive when the writer refuses it (no writer, no id, another kind, ranges used up).
    /// The first primitive accepted fixes the topology: line list for lines, quad list for sprites.
    uint32_t AddPrimitive(const ParticleElementDesc& primitive);
    /// Sizes the container for every vertex the ranges hold and makes its buffers (indexed unless
    /// the topology is the line list). False without ranges or when the buffers cannot be made.
    [[nodiscard]] bool CreateBuffers();
    /// Writes `list` into the range of `handle` from the list's starting element `firstElement`
    /// on, through frame memory; answers the vertices uploaded. Nothing is written for a range the
    /// writer does not know, before CreateBuffers, or past the range's elements.
    uint32_t Upload(uint32_t handle, uint32_t count, const void* records, uint32_t firstElement = 0);
    uint32_t Upload(uint32_t handle, const ParticleRecordList<SpriteParticleRecord>& list, uint32_t firstElement = 0);
    uint32_t Upload(uint32_t handle, const ParticleRecordList<LineParticleRecord>& list, uint32_t firstElement = 0);
    /// The draw of the first `elementCount` elements of a handle's range (all of them when larger);
    /// false for an empty range, before the buffers exist or for a range the buffers do not hold.
    bool GetPrimitiveDrawRange(uint32_t handle, uint32_t elementCount, GeometryRecord& out) const;

    ParticleVertexWriter* GetWriter() const { return m_writer.get(); }
    uint32_t GetPrimitiveCount() const { return m_nextIndex; }

private:
    std::unique_ptr<ParticleVertexWriter> m_writer;
    uint32_t m_nextIndex = 0;        ///< the range index the next primitive takes
    bool m_topologyFixed = false;
};
