#pragma once

#include "render/passes/ParticleRecords.h"

#include <cstddef>
#include <cstdint>

/// The kinds of particle a writer draws. A writer starts without one; its first registration
/// fixes it.
enum EParticleKind : uint32_t
{
    EParticleKind_Line = 0,     ///< two vertices a particle, drawn as a line list
    EParticleKind_Sprite = 1,   ///< four vertices a particle, drawn as indexed quads
    EParticleKind_None = 2,     ///< nothing registered yet
};

/// What a registrant asks room for: `m_elementCount` particles of one kind, under its own tag.
struct ParticleElementDesc
{
    uint32_t m_tag = 0;
    uint32_t m_elementCount = 0;
    uint32_t m_kind = EParticleKind_None;
};

/// One registered range of the particle resource's vertices.
struct ParticleRange
{
    uint16_t m_elementCount = 0;
    uint16_t m_vertexCount = 0;    ///< element count x vertices per element
    uint16_t m_firstVertex = 0;
    uint32_t m_tag = 0;
};

/// The 80-byte particle vertex (vertex format 8): everything the particle shaders need to place,
/// size and colour a particle at any time of its life.
struct ParticleVertex
{
    float m_corner[3];        ///< sprite: corner offset from the centre; line: 0
    float m_vector1[3];       ///< the record's first motion vector, passed on unchanged
    float m_vector2[3];       ///< the record's second motion vector, passed on unchanged
    uint32_t m_colour;        ///< A8R8G8B8: sprite start colour; line: colour of this end
    uint32_t m_endColour;     ///< A8R8G8B8: sprite end colour; line: 0
    float m_growth[2];        ///< sprite: rate of change of the corner offset, per second
    float m_times[2];         ///< start and end time
    float m_texCoord[2];
    float m_centre[3];        ///< sprite centre or line point
};
static_assert(sizeof(ParticleVertex) == 80);
static_assert(offsetof(ParticleVertex, m_vector1) == 12);
static_assert(offsetof(ParticleVertex, m_vector2) == 24);
static_assert(offsetof(ParticleVertex, m_colour) == 36);
static_assert(offsetof(ParticleVertex, m_endColour) == 40);
static_assert(offsetof(ParticleVertex, m_growth) == 44);
static_assert(offsetof(ParticleVertex, m_times) == 52);
static_assert(offsetof(ParticleVertex, m_texCoord) == 60);
static_assert(offsetof(ParticleVertex, m_centre) == 68);

/// A colour of four floats packed as A8R8G8B8: each channel x 255, truncated and clamped to 0-255
/// (1.5 packs as 255, a negative channel as 0); NaN gives 0.
uint32_t PackParticleColour(const ParticleColour& colour);

/// Turns the particle system's records into particle vertices, and keeps the ranges of the
/// particle render resource's vertices that registrants own. One per particle render resource.
/// Main thread only; writing allocates nothing.
class ParticleVertexWriter
{
public:
    /// Ranges a writer keeps; range indices are below this.
    static constexpr uint32_t kRangeCount = 1024;
    static constexpr uint32_t kSpriteVertices = 4;
    static constexpr uint32_t kSpriteIndices = 6;
    static constexpr uint32_t kLineVertices = 2;
    /// Vertices a range can address: its fields, like the resource's indices, are 16-bit.
    static constexpr uint32_t kMaxVertices = 0x10000;
    /// GetTopology before the kind is fixed.
    static constexpr uint32_t kNoTopology = 0xFFFFFFFFu;

    ParticleVertexWriter() = default;

    /// Records the description's particles in the range at the low 16 bits of `index` (the high
    /// 16 bits name the particle resource, whose geometry takes GetTopology). The first accepted
    /// registration fixes the writer's kind. False, nothing recorded, for a kind that is neither
    /// sprite nor line, a kind other than the writer's, a range index of kRangeCount or more, or
    /// particles whose vertices would not all be addressable.
    bool Register(const ParticleElementDesc& desc, uint32_t index);

    /// Writes `count` records (SpriteParticleRecord or LineParticleRecord, by the writer's kind)
    /// to `out`, vertices of consecutive records back to back; answers the vertices written
    /// (count x vertices per element; 0 before the kind is fixed). `out` needs no alignment.
    uint32_t Write(uint32_t count, const void* records, void* out) const;
    uint32_t Write(const ParticleRecordList<SpriteParticleRecord>& list, void* out) const;
    uint32_t Write(const ParticleRecordList<LineParticleRecord>& list, void* out) const;

    /// Range look-ups by the low 16 bits of `index`; 0 for an index beyond the ranges.
    uint32_t GetFirstVertex(uint32_t index) const;
    uint32_t GetVertexCount(uint32_t index) const;
    /// Where the range starts in the resource's quad index pattern; 0 for line particles.
    uint32_t GetFirstIndex(uint32_t index) const;
    uint32_t GetTag(uint32_t index) const;

    uint32_t GetKind() const { return m_kind; }
    /// The buffer topology code of the writer's kind: 4 (quad list) for sprites, 5 (line list)
    /// for line particles, kNoTopology before the first registration.
    uint32_t GetTopology() const;
    uint32_t GetVertexTotal() const { return m_vertexTotal; }
    uint32_t GetVerticesPerElement() const { return m_verticesPerElement; }
    uint32_t GetIndicesPerElement() const { return m_indicesPerElement; }

private:
    const ParticleRange* FindRange(uint32_t index) const;

    uint32_t m_vertexTotal = 0;
    uint32_t m_verticesPerElement = 0;
    uint32_t m_indicesPerElement = 0;
    uint32_t m_kind = EParticleKind_None;
    ParticleRange m_ranges[kRangeCount] = {};
};
