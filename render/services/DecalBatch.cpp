/*
 * Keeps surface decals in a ring of segments that are filled, aged and faded as units, each drawn
 * from its own sub-buffer. Add and Update change the segment records and call Rebuild, which turns
 * them into vertices in the staging area and commits them; Draw then submits the segments whose
 * life is not 0. Initialise must succeed before Add has any effect. The depth offset is shared by
 * all segments and moves on with each quad built.
 */
#include "render/services/DecalBatch.h"

#include "core/registry/DeleteObject.h"
#include "render/services/DynamicBufferTable.h"
#include "render/services/DynamicVertexBuffer.h"
#include "render/resources/RenderContainerBuffer.h"
#include "render/services/QuadBatch.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
constexpr uint32_t kFirstFrame = 0;
const Vector4 kTangentSeedX{1.0f, 0.0f, 0.0f, 0.0f};
const Vector4 kTangentSeedY{0.0f, 1.0f, 0.0f, 0.0f};
/// Quads a segment may hold so that its rebuild fits the shared staging area.
constexpr uint32_t kStagingQuads = DynamicVertexBuffer::kStagingVertexCount / QuadBatch::kVerticesPerQuad;

/// A normal component as its stored byte, truncated; held to a byte's range.
int8_t NormalByte(float component)
{
    constexpr float kScale = DecalBatch::kNormalScale;
    // Clamping comes before the cast because converting an out-of-range float to a byte is
    // undefined. A component of 0.5 becomes 63.
    return int8_t(std::clamp(component * kScale, -kScale, kScale));
}

} // namespace

DecalBatch::DecalBatch() : m_world(Matrix44::Identity())
{
    for (uint32_t s = 0; s < kSegmentCount; ++s)
        m_segments[s].m_index = uint8_t(s);
}

DecalBatch::~DecalBatch()
{
    Release();
}

bool DecalBatch::Initialise(uint32_t decalCount, float maxSize, uint32_t textureHandle)
{
    Release();
    // The division drops the remainder: 203 decals give 40 a segment. Fewer than 5 give a capacity
    // of 0, for which Add does nothing.
    const uint32_t capacity = std::min({decalCount / kSegmentCount, kMaxSegmentCapacity, kStagingQuads});
    DynamicBufferTable* const table = GetDynamicBufferTable();
    if (table == nullptr)
        return false;
    m_maxSize = maxSize;
    m_buffer = table->Create(EBufferTopology_QuadList, kSegmentCount, capacity * QuadBatch::kVerticesPerQuad,
                             textureHandle);
    if (m_buffer == nullptr)
        return false;
    for (uint32_t s = 0; s < kSegmentCount; ++s)
    {
        DecalSegment& segment = m_segments[s];
        segment = DecalSegment{};
        segment.m_index = uint8_t(s);
        segment.m_decals = new (std::nothrow) DecalRecord[capacity];
        if (segment.m_decals == nullptr)
        {
            // Also returns the buffer and the arrays of the segments already set up, so a failure
            // part way leaves nothing behind.
            Release();
            return false;
        }
        // Set after the allocation has succeeded, so a capacity above 0 implies that the array
        // exists.
        segment.m_capacity = uint8_t(capacity);
        // An unused segment is not fading: it takes decals until it is full.
        segment.m_opacity = kFullOpacity;
    }
    m_current = 0;
    return true;
}

void DecalBatch::Release()
{
    if (m_buffer != nullptr)
    {
        // Without a table to take the buffer back, the batch deletes it itself.
        if (DynamicBufferTable* const table = GetDynamicBufferTable())
            table->Release(m_buffer);
        else
            DeleteObject(m_buffer);
        m_buffer = nullptr;
    }
    for (uint32_t s = 0; s < kSegmentCount; ++s)
    {
        delete[] m_segments[s].m_decals;
        // Clearing the pointers makes a repeated Release harmless, as when the destructor follows
        // an explicit call.
        m_segments[s] = DecalSegment{};
        m_segments[s].m_index = uint8_t(s);
    }
    m_current = 0;
}

void DecalBatch::Add(const Vector4& position, const Vector4& normal, float size)
{
    if (m_buffer == nullptr || m_segments[m_current].m_capacity == 0)
        return;
    DecalSegment* segment = &m_segments[m_current];
    // A segment has one opacity for all its decals, so a new decal put into a fading one would
    // either appear faded or bring the old ones back to full. After segment 4 the ring returns to
    // 0 and overwrites what is there.
    if (segment->m_count == segment->m_capacity || segment->m_opacity < kFullOpacity)
    {
        m_current = uint8_t((m_current + 1) % kSegmentCount);
        segment = &m_segments[m_current];
        segment->m_count = 0;
    }
    DecalRecord& decal = segment->m_decals[segment->m_count];
    decal.m_position = {position.x, position.y, position.z};
    decal.m_normal[0] = NormalByte(normal.x);
    decal.m_normal[1] = NormalByte(normal.y);
    decal.m_normal[2] = NormalByte(normal.z);
    // With a maximum of 2, a size of 0.5 is stored as 63 and drawn as about 0.494; larger sizes
    // than the maximum are held to it. The division needs a maximum above 0.
    decal.m_size = uint8_t(std::clamp(size / m_maxSize * kSizeScale, 0.0f, kSizeScale));
    // Restarts the full display time for every decal in the segment, not just the new one.
    segment->m_life = kLifeSteps;
    segment->m_opacity = kFullOpacity;
    ++segment->m_count;
    Rebuild(m_current);
}

void DecalBatch::Update()
{
    for (uint32_t s = 0; s < kSegmentCount; ++s)
    {
        DecalSegment& segment = m_segments[s];
        // The first test keeps an idle segment's unsigned life from wrapping below 0. After the
        // last Add, opacity drops to 9 at step 1000 and to 0 at step 1900, and the segment empties
        // at step 2000.
        if (segment.m_life == 0 || --segment.m_life != 0)
            continue;
        if (segment.m_opacity > 0)
        {
            --segment.m_opacity;
            segment.m_life = kFadeStepSteps;
            // The opacity is baked into the vertex colours, so each fade step has to write the
            // quads again.
            Rebuild(s);
        }
        else
        {
            // Life stays 0 here, so Draw skips the segment and its sub-buffer needs no new commit.
            segment.m_count = 0;
        }
    }
}

void DecalBatch::Draw(RenderView& view)
{
    if (m_buffer == nullptr)
        return;
    for (uint32_t s = 0; s < kSegmentCount; ++s)
        if (m_segments[s].m_life != 0)
            m_buffer->Draw(s, m_world, view, kFirstFrame);
}

void DecalBatch::Rebuild(uint32_t segmentIndex)
{
    if (m_buffer == nullptr)
        return;
    const DecalSegment& segment = m_segments[segmentIndex];
    const Vector4 colour{1.0f, 1.0f, 1.0f, float(segment.m_opacity) * kAlphaPerOpacity};
    DynamicVertex* const staging = m_buffer->GetStagingArea();
    for (uint32_t k = 0; k < segment.m_count; ++k)
    {
        const DecalRecord& decal = segment.m_decals[k];
        const float inverseNormal = 1.0f / kNormalScale;
        const Vector4 position{decal.m_position.x, decal.m_position.y, decal.m_position.z, 1.0f};
        const Vector4 normal{float(decal.m_normal[0]) * inverseNormal, float(decal.m_normal[1]) * inverseNormal,
                             float(decal.m_normal[2]) * inverseNormal, 0.0f};
        const float size = float(decal.m_size) * m_maxSize * (1.0f / kSizeScale);
        // Each rebuild draws fresh lifts from the walking offset, so a decal's height above its
        // surface can change slightly when its segment fades.
        BuildQuad(staging + size_t(k) * QuadBatch::kVerticesPerQuad, position, normal, size, colour);
    }
    m_buffer->Commit(segmentIndex, uint32_t(segment.m_count) * QuadBatch::kVerticesPerQuad);
}

void DecalBatch::BuildQuad(DynamicVertex* out, const Vector4& position, const Vector4& normal, float size,
                           const Vector4& colour)
{
    Vector4 a;
    Vector4 b;
    // The seed axis is chosen away from the normal, so the cross product cannot vanish for a
    // non-zero normal. Normal (0,1,0) gives b = (0,0,-1) and a = (1,0,0); normal (0,0,1) takes the
    // other branch and gives a = (1,0,0) and b = (0,1,0).
    if (std::fabs(normal.y) > std::fabs(normal.x))
    {
        b = normal.Cross(kTangentSeedX);
        a = b.Cross(normal);
    }
    else
    {
        a = kTangentSeedY.Cross(normal);
        b = normal.Cross(a);
    }
    const float half = size * 0.5f;
    a = a.Scale3(half);
    b = b.Scale3(half);
    const Vector4 centre = position.Add3(normal.Scale3(m_depthOffset));
    m_depthOffset += kLiftStep;
    if (m_depthOffset > kLastLift)
        m_depthOffset = kFirstLift;
    // Texture u grows along a and v grows against b, which fixes the order of the four corners.
    out[0] = MakeDynamicVertex(centre.Add3(a).Add3(b), normal, 1.0f, 0.0f, colour);
    out[1] = MakeDynamicVertex(centre.Subtract(a).Add3(b), normal, 0.0f, 0.0f, colour);
    out[2] = MakeDynamicVertex(centre.Add3(a).Subtract(b), normal, 1.0f, 1.0f, colour);
    out[3] = MakeDynamicVertex(centre.Subtract(a).Subtract(b), normal, 0.0f, 1.0f, colour);
}
