/*
 * Turns particle records into vertices and hands out ranges of the shared vertex buffer. Register
 * fixes the writer's kind and lays each range after the last; the getters look those ranges up by
 * the same index. Write picks the sprite or line path by the kind, and each record fills one
 * scratch vertex that is adjusted and stored once per corner or line end. Write starts at the
 * front of its output and doesn't consult the ranges, so placing the output is up to the caller.
 */
#include "render/passes/ParticleVertexWriter.h"

#include "render/effects/binders/ParticleCameraBinder.h"
#include "render/resources/RenderContainerBuffer.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kRangeIndexMask = 0xFFFFu;
// In double the product of a float and 255 is exact, so rounding can't lift a value to the next
// whole number before it is truncated: 0.5 gives 127.5 and packs as 127.
constexpr double kChannelScale = 255.0;
/// Growth is the change of the half-size, so each corner moves by half the size change.
constexpr float kHalf = 0.5f;
/// A line particle's width is the length of its trail in centimetres.
constexpr float kLineWidthToTrail = 0.01f;

/// A channel scaled to a byte and truncated, clamped to 0-255 first: a channel past 1 stays at
/// full strength rather than wrapping round to a dark value of another hue. NaN counts as 0.
uint32_t PackChannel(float value)
{
    const double scaled = std::trunc(double(value) * kChannelScale);
    // The negated comparison is also true for NaN. Both range checks come before the cast, because
    // converting a negative or too large double to an unsigned integer is undefined.
    if (!(scaled > 0.0))
        return 0;
    return scaled >= kChannelScale ? 0xFFu : uint32_t(scaled);
}

/// Sprite times are kept small so that the shader's float clock keeps its precision.
float ReduceTime(float seconds)
{
    return std::fmod(seconds, ParticleCameraBinder::kTimeWrapSeconds);
}

void CopyVector(float (&to)[3], const ParticleVector& from)
{
    to[0] = from.m_x;
    to[1] = from.m_y;
    to[2] = from.m_z;
}

void Store(void* out, uint32_t vertex, const ParticleVertex& value)
{
    // Copied as bytes because the output may have any alignment, which assigning a ParticleVertex
    // would not allow.
    std::memcpy(static_cast<uint8_t*>(out) + size_t(vertex) * sizeof(ParticleVertex), &value, sizeof(value));
}

void WriteSprite(const SpriteParticleRecord& record, void* out, uint32_t first)
{
    // A sprite that starts and ends at the same time has no time to grow over: it keeps its size
    // rather than take an infinite (or NaN) rate.
    const float duration = record.m_endTime - record.m_startTime;
    float rate = duration != 0.0f ? 1.0f / duration : 0.0f;
    if (!std::isfinite(rate))
        rate = 0.0f;
    // A width going from 2 to 6 over 2 seconds has a rate of 0.5 and grows (6 - 2) * 0.5 * 0.5 = 1
    // per second, which takes the half-width from 1 to 3.
    const float growX = (record.m_endWidth - record.m_width) * rate * kHalf;
    const float growY = (record.m_endHeight - record.m_height) * rate * kHalf;
    const float halfWidth = record.m_width * kHalf;
    const float halfHeight = record.m_height * kHalf;

    ParticleVertex vertex{};
    CopyVector(vertex.m_vector1, record.m_motion1);
    CopyVector(vertex.m_vector2, record.m_motion2);
    vertex.m_colour = PackParticleColour(record.m_startColour);
    vertex.m_endColour = PackParticleColour(record.m_endColour);
    // Reduced only here: the duration above needs the full times, since a reduced end can fall
    // below its reduced start when the wrap lies between them.
    vertex.m_times[0] = ReduceTime(record.m_startTime);
    vertex.m_times[1] = ReduceTime(record.m_endTime);
    CopyVector(vertex.m_centre, record.m_centre);

    // Corners in the order the quad index pattern draws them: (-,-) (-,+) (+,-) (+,+).
    static constexpr float kSignX[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    static constexpr float kSignY[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
    static constexpr float kU[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    static constexpr float kV[4] = {1.0f, 0.0f, 1.0f, 0.0f};
    for (uint32_t corner = 0; corner < ParticleVertexWriter::kSpriteVertices; ++corner)
    {
        vertex.m_corner[0] = kSignX[corner] * halfWidth;
        vertex.m_corner[1] = kSignY[corner] * halfHeight;
        vertex.m_corner[2] = 0.0f;
        vertex.m_growth[0] = kSignX[corner] * growX;
        vertex.m_growth[1] = kSignY[corner] * growY;
        vertex.m_texCoord[0] = kU[corner];
        vertex.m_texCoord[1] = kV[corner];
        Store(out, first + corner, vertex);
    }
}

void WriteLine(const LineParticleRecord& record, void* out, uint32_t first)
{
    ParticleVertex vertex{};
    CopyVector(vertex.m_vector1, record.m_motion1);
    CopyVector(vertex.m_vector2, record.m_motion2);
    vertex.m_times[0] = record.m_time1;
    vertex.m_times[1] = record.m_time2;
    CopyVector(vertex.m_centre, record.m_position);

    vertex.m_colour = PackParticleColour(record.m_colour1);
    Store(out, first, vertex);

    // The second end reuses the motion, times and point of the first and differs in colour, trail
    // length and texture coordinate; a width of 250 gives 2.5. The first end keeps the initial
    // zeros in the last two.
    vertex.m_colour = PackParticleColour(record.m_colour2);
    vertex.m_growth[0] = record.m_width * kLineWidthToTrail;
    vertex.m_texCoord[0] = 1.0f;
    vertex.m_texCoord[1] = 1.0f;
    Store(out, first + 1, vertex);
}
}

uint32_t PackParticleColour(const ParticleColour& colour)
{
    // Opaque red (1, 0, 0, 1) packs as 0xFFFF0000.
    return (PackChannel(colour.m_alpha) << 24) | (PackChannel(colour.m_red) << 16) |
           (PackChannel(colour.m_green) << 8) | PackChannel(colour.m_blue);
}

bool ParticleVertexWriter::Register(const ParticleElementDesc& desc, uint32_t index)
{
    const uint32_t rangeIndex = index & kRangeIndexMask;
    if (rangeIndex >= kRangeCount)
        return false;
    if (m_kind == EParticleKind_None)
    {
        if (desc.m_kind == EParticleKind_Sprite)
        {
            m_verticesPerElement = kSpriteVertices;
            m_indicesPerElement = kSpriteIndices;
        }
        else if (desc.m_kind == EParticleKind_Line)
        {
            m_verticesPerElement = kLineVertices;
            m_indicesPerElement = 0;
        }
        else
        {
            return false;
        }
        m_kind = desc.m_kind;
    }
    else if (desc.m_kind != m_kind)
    {
        return false;
    }

    // The range's fields are 16-bit and the resource's indices too: a range that would reach past
    // the last addressable vertex would wrap onto other ranges' particles.
    const uint64_t vertexCount = uint64_t(desc.m_elementCount) * m_verticesPerElement;
    // The product is 64-bit so a huge element count can't wrap to a small one. 16383 sprites need
    // 65532 vertices and fit the count; 16384 need 65536, one more than 16 bits hold, and are
    // refused.
    if (vertexCount > 0xFFFFu || m_vertexTotal + vertexCount > kMaxVertices)
        return false;

    ParticleRange& range = m_ranges[rangeIndex];
    range.m_elementCount = uint16_t(desc.m_elementCount);
    range.m_vertexCount = uint16_t(vertexCount);
    // Ranges lie end to end: sprite registrations of 10 and then 5 particles start at vertices 0
    // and 40.
    range.m_firstVertex = uint16_t(m_vertexTotal);
    range.m_tag = desc.m_tag;
    m_vertexTotal += uint32_t(vertexCount);
    return true;
}

uint32_t ParticleVertexWriter::Write(uint32_t count, const void* records, void* out) const
{
    if (count == 0 || records == nullptr || out == nullptr)
        return 0;
    if (m_kind == EParticleKind_Sprite)
    {
        const auto* sprites = static_cast<const SpriteParticleRecord*>(records);
        for (uint32_t i = 0; i < count; ++i)
            WriteSprite(sprites[i], out, i * kSpriteVertices);
        return count * kSpriteVertices;
    }
    if (m_kind == EParticleKind_Line)
    {
        const auto* lines = static_cast<const LineParticleRecord*>(records);
        for (uint32_t i = 0; i < count; ++i)
            WriteLine(lines[i], out, i * kLineVertices);
        return count * kLineVertices;
    }
    return 0;
}

uint32_t ParticleVertexWriter::Write(const ParticleRecordList<SpriteParticleRecord>& list, void* out) const
{
    // The untyped overload reads records by the writer's kind alone, so a list of the other type
    // must stop here, or 104-byte sprites would be read as 92-byte lines.
    return m_kind == EParticleKind_Sprite ? Write(list.m_count, list.m_records, out) : 0;
}

uint32_t ParticleVertexWriter::Write(const ParticleRecordList<LineParticleRecord>& list, void* out) const
{
    return m_kind == EParticleKind_Line ? Write(list.m_count, list.m_records, out) : 0;
}

const ParticleRange* ParticleVertexWriter::FindRange(uint32_t index) const
{
    const uint32_t rangeIndex = index & kRangeIndexMask;
    // An index below kRangeCount that was not registered yields a zeroed range, so the look-ups
    // answer 0 for it as well.
    return rangeIndex < kRangeCount ? &m_ranges[rangeIndex] : nullptr;
}

uint32_t ParticleVertexWriter::GetFirstVertex(uint32_t index) const
{
    const ParticleRange* range = FindRange(index);
    return range != nullptr ? range->m_firstVertex : 0;
}

uint32_t ParticleVertexWriter::GetVertexCount(uint32_t index) const
{
    const ParticleRange* range = FindRange(index);
    return range != nullptr ? range->m_vertexCount : 0;
}

uint32_t ParticleVertexWriter::GetFirstIndex(uint32_t index) const
{
    const ParticleRange* range = FindRange(index);
    if (range == nullptr || m_verticesPerElement == 0)
        return 0;
    // Ranges start on a whole element, so the division is exact: sprite vertex 40 is element 10,
    // whose indices start at 60. The check above keeps a writer without a kind from dividing by
    // zero.
    return uint32_t(range->m_firstVertex) / m_verticesPerElement * m_indicesPerElement;
}

uint32_t ParticleVertexWriter::GetTag(uint32_t index) const
{
    const ParticleRange* range = FindRange(index);
    return range != nullptr ? range->m_tag : 0;
}

uint32_t ParticleVertexWriter::GetTopology() const
{
    if (m_kind == EParticleKind_Sprite)
        return EBufferTopology_QuadList;
    if (m_kind == EParticleKind_Line)
        return EBufferTopology_LineList;
    return kNoTopology;
}
