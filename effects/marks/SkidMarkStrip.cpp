/*
 * Lays a skid mark as a ring of cross sections, each with two packed edge points and a texture
 * coordinate and alpha in bytes, and draws it as one triangle strip. AddPoint does the work: it
 * starts a mark after RequestStart, stretches the last section while the path is straight or
 * extends the mark, and then uploads the vertices that Draw uses later. The strip runs in index
 * order, not by age, so joining sections without area hide the seams between marks and at the
 * write index. Points are ignored while the state is off.
 */
#include "effects/marks/SkidMarkStrip.h"

#include "core/maths/Matrix44.h"
#include "render/core/RenderView.h"
#include "render/services/DeferredResourceRelease.h"
#include "render/services/DrawRequest.h"
#include "render/services/DynamicVertex.h"
#include "render/services/DynamicVertexBuffer.h"
#include "render/services/RendererServiceFacade.h"

#include <algorithm>
#include <cmath>

namespace Marks
{
namespace
{
/// Directions and normals shorter than this are no directions.
constexpr float kLeastLength = 0.00001f;
/// Metres of mark per stored coordinate step.
constexpr float kCoordinateSteps = 16.0f;
/// The strips are built one after another on the main thread: one vertex array serves them all.
DynamicVertex s_vertices[SkidMarkStrip::kVertexCount];

uint8_t StoredByte(float value)
{
    // Truncated, and kept within the byte whatever the value.
    return uint8_t(std::clamp(std::trunc(value), 0.0f, 255.0f));
}

DynamicVertex MakeVertex(const PackedStripPoint& point, float u, float v, float alpha)
{
    const Vector4 position = point.Unpack();
    return {{position.x, position.y, position.z}, {0.0f, 1.0f, 0.0f}, u, v, {1.0f, 1.0f, 1.0f, alpha}};
}
} // namespace

SkidMarkStrip::SkidMarkStrip(uint32_t idWord, SpoolableRenderResource* resource)
    : m_resource(resource), m_idWord(idWord)
{
    m_halfWidth = 0.2f;
    m_intensity = 0.0f;
    Reset(false);
}

// Without clear the sections stay, so the old mark is still drawn.
void SkidMarkStrip::Reset(bool clear)
{
    m_state = EState_Off;
    m_alpha = 0.0f;
    m_reuseCountdown = kReuseTicks;
    if (!clear)
        return;
    m_sectionCount = 0;
    m_writeIndex = 0;
}

void SkidMarkStrip::RequestStart()
{
    // A strip that is drawing keeps its mark; a fading one begins a new mark at the next point.
    if (m_state != EState_Drawing)
        m_state = EState_StartRequested;
}

void SkidMarkStrip::Stop(bool fade)
{
    // Only a drawing strip can start to fade. One that still waits for its first point, or is
    // fading already, goes off at once.
    if (fade && m_state == EState_Drawing)
    {
        m_state = EState_Fading;
        return;
    }
    m_state = EState_Off;
    m_alpha = 0.0f;
}

void SkidMarkStrip::UpdateFade(float step)
{
    // A step that is no number would leave the alpha none either, and a fading strip never ends.
    if (!std::isfinite(step))
        return;
    // Steps adding up to 0.5 take the alpha from 0 to 1 or back. Points are still accepted during
    // the fade.
    if (m_state == EState_Drawing)
        m_alpha = std::clamp(m_alpha + 2.0f * step, 0.0f, 1.0f);
    else if (m_state == EState_Fading)
    {
        m_alpha = std::clamp(m_alpha - 2.0f * step, 0.0f, 1.0f);
        if (m_alpha <= kLeastLength)
        {
            m_state = EState_Off;
            m_alpha = 0.0f;
        }
    }
}

// The edges lie m_halfWidth to either side of the point, on the line across both normal and
// direction. On false, out may hold one new edge, so callers must not use it.
bool SkidMarkStrip::MakeEdges(const Vector4& point, const Vector4& normal, const Vector4& direction, Edges& out) const
{
    Vector4 side = normal.Cross(direction);
    side.SetNormalised3();
    side.Scale3InPlace(m_halfWidth);
    return out.m_first.Pack(point.Add3(side)) && out.m_second.Pack(point.Subtract(side));
}

void SkidMarkStrip::AddPoint(const Vector4& position, const Vector4& normal, const Vector4& direction)
{
    // Counted on every call, even when the point is then ignored.
    if (m_reuseCountdown > 0)
        --m_reuseCountdown;
    if (m_state == EState_Off)
        return;
    Vector4 d{direction.x, direction.y, direction.z, 0.0f};
    // Written as "not at least" so that a direction or normal that is no number is ignored too.
    if (!(d.Length3() >= kLeastLength))
        return;
    d.SetNormalised3();
    const Vector4 n{normal.x, normal.y, normal.z, 0.0f};
    // A normal that runs along the direction gives no cross product, and so no side for the edges.
    if (!(n.Cross(d).Length3() >= kLeastLength))
        return;
    Vector4 q = position.Add3(n.Scale3(kLift));
    q.w = 1.0f;
    // A point the packed form cannot hold (far off the city, or no number) is not laid.
    Edges edges;
    if (!MakeEdges(q, n, d, edges))
        return;

    if (m_state == EState_StartRequested)
        Restart(q, edges, d);
    else
    {
        // Measured from the point before the last section, not from the last section itself,
        // because that section may be moved.
        const Vector4 moved = q.Subtract(m_previousPoint);
        const float s2 = moved.Dot3(moved);
        if (s2 < kLeastMoveSquared)
            return;
        const float room = kWrapLength - m_previousCoordinate;
        const float along = m_lastDirection.Dot3(moved);
        // The last section is moved, and no new one added, when the stretch fits before the wrap,
        // does not turn back and is nearly straight. s2 - along * along is the squared sideways
        // offset: 3 m along and 0.1 m aside give 9.01 - 9 = 0.01.
        if (s2 <= room * room && d.Dot3(m_lastDirection) >= 0.0f && std::fabs(s2 - along * along) <= kStraightDeviation)
            MoveLastSection(q, edges, std::sqrt(s2));
        else
            Extend(q, n, d, edges);
    }

    // Until the ring is full, the write index is the strip's open end. After that it lies between
    // the newest and the oldest section, which must not be connected. In the last slot a copy of
    // the section before is enough, as nothing follows it in the strip.
    if (m_sectionCount == kSectionCount)
    {
        if (m_writeIndex == kSectionCount - 1)
            m_sections[m_writeIndex] = m_sections[m_writeIndex - 1];
        else
            BridgeSection(m_writeIndex);
    }
    BuildVertices();
}

// A coordinate of 2.5 is stored as 40 and an alpha of 0.5 as 127. Coordinates above 15.9375 would
// be clamped to 255, so the mark has to wrap before that.
void SkidMarkStrip::WriteSection(uint32_t index, const Edges& edges, float coordinate, float alpha)
{
    SkidMarkSection& section = m_sections[index];
    section.m_first = edges.m_first;
    section.m_second = edges.m_second;
    section.m_coordinate = StoredByte(coordinate * kCoordinateSteps);
    section.m_alpha = StoredByte(alpha * 255.0f);
}

// Repeats the second edge of the section before and the first edge of the one after. The triangles
// between the two then have two equal corners each and no area. Both neighbours must be written
// first.
void SkidMarkStrip::BridgeSection(uint32_t index)
{
    SkidMarkSection& section = m_sections[index];
    section.m_first = m_sections[Before(index)].m_second;
    section.m_second = m_sections[(index + 1) % kSectionCount].m_first;
}

void SkidMarkStrip::Restart(const Vector4& point, const Edges& edges, const Vector4& direction)
{
    // The section at the write index waits to join the old mark to the new one; near the end of
    // the ring the rest is filled instead and the new mark starts at the beginning.
    int32_t reserved = -1;
    // A join and two sections take three slots and the last slot stays free: from kSectionCount -
    // 4 the index ends at kSectionCount - 1. At index 0 nothing comes before in the strip, so no
    // join is needed.
    if (m_writeIndex >= 1 && m_writeIndex <= kSectionCount - 4)
    {
        reserved = int32_t(m_writeIndex);
        Advance();
    }
    else if (m_writeIndex > kSectionCount - 4)
    {
        while (m_writeIndex != 0)
        {
            m_sections[m_writeIndex] = m_sections[m_writeIndex - 1];
            Advance();
        }
    }
    WriteSection(m_writeIndex, edges, 0.0f, SectionAlpha());
    Advance();
    // The copy is the section that MoveLastSection shifts later; the original stays as the start
    // of the mark.
    m_sections[m_writeIndex] = m_sections[Before(m_writeIndex)];
    Advance();
    m_currentPoint = point;
    m_previousPoint = point;
    m_lastDirection = direction;
    m_coordinate = 0.0f;
    m_previousCoordinate = 0.0f;
    // The join reads the section after the reserved one, which has only now been written.
    if (reserved >= 0)
        BridgeSection(uint32_t(reserved));
    FadeTail();
    m_state = EState_Drawing;
}

void SkidMarkStrip::Extend(const Vector4& point, const Vector4& normal, const Vector4& direction, const Edges& edges)
{
    const Vector4 ahead = point.Subtract(m_currentPoint);
    float remaining = ahead.Length3();
    if (remaining > kJumpDistance)
    {
        // A teleport or a jump: a separate mark.
        m_state = EState_Off;
        // The new mark starts from alpha 0. The state went off first because RequestStart leaves a
        // drawing strip alone.
        m_alpha = 0.0f;
        RequestStart();
        Restart(point, edges, direction);
        return;
    }
    // MakeEdges swaps its sides when the direction turns back, so connecting such sections
    // directly would cross the strip over itself.
    bool reversed = m_lastDirection.Dot3(direction) < 0.0f;
    while (remaining > kLeastLength)
    {
        // One pass uses up to two slots, and the last slot of the ring is kept for the copy that
        // AddPoint puts there.
        if (m_writeIndex > kSectionCount - 3)
        {
            // No room for two sections: the rest of the ring repeats the last one and the mark goes
            // on from the ring's start.
            const SkidMarkSection last = m_sections[Before(m_writeIndex)];
            while (m_writeIndex != 0)
            {
                m_sections[m_writeIndex] = last;
                Advance();
            }
            m_sections[0] = last;
            WrapTextureCoordinate(m_sections[0]);
            Advance();
        }
        if (reversed)
        {
            // The strip turns over: the last section again with its edges swapped, behind a join.
            const uint32_t joint = m_writeIndex;
            Advance();
            const SkidMarkSection& last = m_sections[Before(joint)];
            SkidMarkSection& turned = m_sections[m_writeIndex];
            turned = {last.m_second, last.m_first, last.m_coordinate, last.m_alpha};
            WrapTextureCoordinate(turned);
            Advance();
            BridgeSection(joint);
            reversed = false;
        }
        else if (m_coordinate + remaining < kWrapLength)
        {
            LaySection(point, edges, remaining, direction);
            remaining = 0.0f;
        }
        else
        {
            // Split where the coordinate reaches the wrap length; the copy after it starts again.
            const float share = kWrapLength - m_coordinate;
            // With 3 m left to the wrap and 5 m to go, the middle lies 3/5 of the way, and the
            // next pass has 2 m left, measured from the middle.
            Vector4 middle = m_currentPoint.Add3(point.Subtract(m_currentPoint).Scale3(share / remaining));
            middle.w = 1.0f;
            Edges middleEdges;
            if (!MakeEdges(middle, normal, direction, middleEdges))
                middleEdges = edges;
            LaySection(middle, middleEdges, share, direction);
            // Two sections at one place, one with the coordinate before the wrap and one after it,
            // keep the texture from running backwards over the next stretch.
            m_sections[m_writeIndex] = m_sections[Before(m_writeIndex)];
            WrapTextureCoordinate(m_sections[m_writeIndex]);
            Advance();
            remaining -= share;
        }
        FadeTail();
    }
}

// The old point and coordinate are kept as the start of this stretch, from which AddPoint measures
// and MoveLastSection lays it again.
void SkidMarkStrip::LaySection(const Vector4& point, const Edges& edges, float length, const Vector4& direction)
{
    WriteSection(m_writeIndex, edges, m_coordinate + length, SectionAlpha());
    m_previousPoint = m_currentPoint;
    m_currentPoint = point;
    m_previousCoordinate = m_coordinate;
    m_coordinate += length;
    m_lastDirection = direction;
    Advance();
}

void SkidMarkStrip::MoveLastSection(const Vector4& point, const Edges& edges, float length)
{
    // Set from the start of the stretch, not added up: from 4, lengths of 1 and then 1.5 give 5
    // and then 5.5.
    m_coordinate = m_previousCoordinate + length;
    m_currentPoint = point;
    WriteSection(Before(m_writeIndex), edges, m_coordinate, SectionAlpha());
}

// Takes the whole units off the running and the stored coordinate and keeps the fraction: 12.25,
// stored as 196, becomes 0.25, stored as 4. The section must be one that lies at m_coordinate.
void SkidMarkStrip::WrapTextureCoordinate(SkidMarkSection& section)
{
    const float whole = std::floor(m_coordinate);
    m_coordinate -= whole;
    section.m_coordinate = StoredByte((float(section.m_coordinate) / kCoordinateSteps - whole) * kCoordinateSteps);
}

void SkidMarkStrip::Advance()
{
    // The count stops at the ring's size while the index goes round; until then the two are equal.
    m_sectionCount = std::min(m_sectionCount + 1, kSectionCount);
    m_writeIndex = (m_writeIndex + 1) % kSectionCount;
}

void SkidMarkStrip::FadeTail()
{
    if (m_sectionCount != kSectionCount)
        return;
    // Thins the five oldest sections, so that the mark does not end abruptly where the ring
    // overwrites it. Each alpha is scaled by about (i / 5) squared: i = 4 turns 255 into 204 and
    // then 163, and i = 0 gives 0. Later calls thin a section further as it nears the write index.
    for (uint32_t i = 0; i < 5; ++i)
    {
        SkidMarkSection& section = m_sections[(m_writeIndex + i + 1) % kSectionCount];
        const float i0 = float(i);
        section.m_alpha = StoredByte(i0 * std::trunc(i0 * float(section.m_alpha) * 0.2f) * 0.2f);
    }
}

uint32_t SkidMarkStrip::WriteVertices(DynamicVertex* out) const
{
    for (uint32_t i = 0; i < m_sectionCount; ++i)
    {
        const SkidMarkSection& section = m_sections[i];
        const float u = float(section.m_coordinate) / kCoordinateSteps;
        const float alpha = float(section.m_alpha) / 255.0f;
        out[2 * i] = MakeVertex(section.m_first, u, 0.0f, alpha);
        out[2 * i + 1] = MakeVertex(section.m_second, u, 1.0f, alpha);
    }
    return 2 * m_sectionCount;
}

void SkidMarkStrip::BuildVertices() const
{
    const uint32_t count = WriteVertices(s_vertices);
    UploadDynamicVertices(m_resource, count, s_vertices, m_idWord);
}

void SkidMarkStrip::Draw(RenderView& view) const
{
    if (m_sectionCount == 0)
        return;
    DrawRequest request;
    request.m_world = Matrix44::Identity();
    request.m_handle = m_idWord;
    // m_flags carries the vertex count, two for each section, which has to match what
    // BuildVertices uploaded.
    request.m_flags = 2 * m_sectionCount;
    request.m_frame = 0;
    view.DrawDynamic(request);
}

SkidMarkStripResource::~SkidMarkStripResource()
{
    // Hands the resource over without waiting for the renderer.
    DeferredResourceRelease::Start(m_resource, GetRendererServiceReleaser());
    m_resource = nullptr;
}

bool SkidMarkStripResource::Make()
{
    // Made once for all strips, with a sub-buffer for each. After a failure the pointer is still
    // null, so Make can be tried again.
    if (m_resource != nullptr)
        return true;
    RendererServiceFacade* const renderer = GetRendererServiceFacade();
    if (renderer == nullptr)
        return false;
    m_parameters.m_id = kId;
    m_parameters.m_subBufferCount = kStrips;
    m_parameters.m_verticesPerSubBuffer = SkidMarkStrip::kVertexCount;
    m_parameters.m_textureHandle = kTexture;
    m_parameters.m_topology = kTriangleStrip;
    renderer->CreateRenderResource(m_resource, SpoolableRenderResource::kTypeDynamicVertices,
                                   reinterpret_cast<uintptr_t>(&m_parameters));
    return m_resource != nullptr;
}
} // namespace Marks
