/*
 * Turns nearby traffic signals into one coloured square each, at the height of the lamp that is
 * lit. Update collects records around the camera, reads each signal's state and writes four
 * vertices per square, then Commit copies them to the buffer; Draw only submits that buffer.
 * Because Draw does not look at m_count, Update must blank the buffer itself when the last square
 * goes, and m_hasContent makes that happen once.
 */
#include "effects/world/SignalLampSquares.h"

#include "core/maths/Matrix44.h"
#include "core/maths/PackedUnitVector.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "effects/world/ProjectedSprites.h"
#include "render/resources/RenderContainerBuffer.h"
#include "effects/marks/MarkBuffers.h"
#include "render/services/DynamicVertexBuffer.h"
#include "world/WorldServiceIds.h"
#include "world/static/PackedEntityRecord.h"

#include <cstring>

namespace
{
using namespace PlacedEntityBytes;

constexpr uint32_t kDirectionAt = 8;
constexpr uint32_t kRegionAt = 10;
constexpr uint32_t kBitAt = 12;
constexpr uint32_t kGroupAt = 14;
constexpr uint32_t kIndexAt = 16;
/// Record flag: the placement may be hidden by its portal-visibility bit.
constexpr uint16_t kVisibilityFlag = 0x0002;

/// The local corners of a lamp square (x along the right axis, y up, z along the facing) and their
/// texture coordinates: the upper edge leans back, the lower edge forward.
struct SquareCorner
{
    float m_x, m_y, m_z, m_u, m_v;
};
// The lean moves the edges 0.2 apart in depth over a height of 0.36, which tips the square by
// about 29 degrees.
constexpr SquareCorner kCorners[4] = {
    {-SignalLampSquares::kHalfSize, SignalLampSquares::kHalfSize, -SignalLampSquares::kLean, 0.0f, 0.0f},
    {-SignalLampSquares::kHalfSize, -SignalLampSquares::kHalfSize, SignalLampSquares::kLean, 0.0f, 1.0f},
    {SignalLampSquares::kHalfSize, SignalLampSquares::kHalfSize, -SignalLampSquares::kLean, 1.0f, 0.0f},
    {SignalLampSquares::kHalfSize, -SignalLampSquares::kHalfSize, SignalLampSquares::kLean, 1.0f, 1.0f},
};

bool IsHidden(PlacedEntityWorld& world, const uint8_t* record)
{
    return world.IsVisibilityBitSet(RegionKey(record, kRegionAt), ReadWord(record, kBitAt));
}
} // namespace

/// Keeps the first 20 signals the portal visibility lets through.
class SignalLampSquares::Collector final : public EntityRecordVisitor
{
public:
    explicit Collector(SignalLampSquares& owner) : m_owner(owner) {}
    void Visit(const uint8_t* record, float /*distanceSquared*/) override
    {
        const auto* const header = reinterpret_cast<const PackedEntityRecord*>(record);
        // Flagged records that are hidden are turned away here so that they do not use up one of
        // the 20 places.
        if ((header->m_flags & kVisibilityFlag) != 0 && IsHidden(m_owner.m_world, record))
            return;
        // Places go in visit order, and a nearer signal that comes later does not displace an
        // earlier one.
        if (m_count < kCapacity)
            m_owner.m_collected[m_count++] = record;
    }
    uint32_t Count() const { return m_count; }

private:
    SignalLampSquares& m_owner;
    uint32_t m_count = 0;
};

SignalLampSquares::SignalLampSquares(PlacedEntityWorld& world) : m_world(world), m_hits(*this)
{
}

SignalLampSquares::~SignalLampSquares()
{
    MarkBuffers::GiveBack(m_buffer);
}

void SignalLampSquares::OnWorldHit(const WorldHitEvent& event, uint32_t /*context*/)
{
    // Other kinds of hit leave the squares as they are until the next regular Update.
    if (event.m_kind == 0)
        Update();
}

void SignalLampSquares::CreateBuffer()
{
    // An existing buffer is kept, so repeated calls take only one.
    if (m_buffer == nullptr)
        m_buffer = MarkBuffers::Take(EBufferTopology_QuadList, kVertices, kTexture);
}

void SignalLampSquares::Update()
{
    ++m_rebuilds;
    const Vector4 camera = m_world.GetCameraPosition();
    Collector collector(*this);
    m_world.VisitInCircle(EntityCircleQuery{camera.x, camera.z, kRadius, kSignalClass}, collector);
    const uint32_t collected = collector.Count();
    uint32_t count = 0;
    // At most 20 squares of four vertices are built, so 80 of the 504 vertices are used.
    for (uint32_t n = 0; n < collected && count + 4 <= kVertices; ++n)
    {
        const uint8_t* const record = m_collected[n];
        // This test does not look at kVisibilityFlag, so it also drops records that the collector
        // let in because their flag was clear.
        if (IsHidden(m_world, record))
            continue;
        const auto* const header = reinterpret_cast<const PackedEntityRecord*>(record);
        Vector4 origin = header->GetPosition();
        Vector4 forward = UnpackNormal16(uint16_t(ReadWord(record, kDirectionAt)));
        forward.w = 0.0f;
        Vector4 right = Vector4{0.0f, 1.0f, 0.0f, 0.0f}.Cross(forward);
        // A facing of no length, or one straight up or down, gives no right axis, and normalising
        // it would have no meaning.
        if (forward.IsNearlyZero3() || right.IsNearlyZero3())
            continue;
        forward.SetNormalised3();
        right.SetNormalised3();
        Vector4 up = forward.Cross(right);
        up.SetNormalised3();
        const int16_t group = int16_t(ReadWord(record, kGroupAt));
        // The group is signed and forms the upper half of the reference: group 2 with index 5
        // gives 131077, and group -1 with index 5 gives 0xFFFF0005. Multiplying avoids shifting a
        // negative number.
        const uint32_t reference = uint32_t(int32_t(group) * 65536 + int32_t(ReadWord(record, kIndexAt)));
        const uint32_t state = m_world.GetSignalState(reference);
        // Every state other than 0 and 1 shows amber.
        const Vector4& colour = state == 0 ? kRed : state == 1 ? kGreen : kAmber;
        // The record's position is the height of the amber lamp. At a height of 5.0 the red square
        // sits at 5.35 and the green one at 4.65, measured along world y and not along the
        // square's own up axis.
        origin.y += state == 0 ? kLampStep : state == 1 ? -kLampStep : 0.0f;
        for (const SquareCorner& corner : kCorners)
        {
            const Vector4 p = origin.Add3(right.Scale3(corner.m_x)).Add3(up.Scale3(corner.m_y)).Add3(
                forward.Scale3(corner.m_z));
            DynamicVertex& vertex = m_vertices[count++];
            vertex.m_position = {p.x, p.y, p.z};
            vertex.m_normal = {1.0f, 0.0f, 0.0f};
            vertex.m_u = corner.m_u;
            vertex.m_v = corner.m_v;
            vertex.m_colour = colour;
        }
    }
    m_count = count;
    if (count != 0)
    {
        Commit(count);
        m_hasContent = true;
        return;
    }
    // Nothing to show, whether none was near or every one was hidden: the old squares go once.
    if (m_hasContent)
    {
        // Zeroed vertices all lie at one point, so the quads have no area. The whole buffer is
        // committed because the count is zero here and would overwrite nothing.
        std::memset(m_vertices.data(), 0, sizeof(m_vertices));
        Commit(kVertices);
        m_hasContent = false;
        ++m_clears;
    }
}

void SignalLampSquares::Commit(uint32_t count)
{
    if (m_buffer == nullptr)
        return;
    std::memcpy(m_buffer->GetStagingArea(), m_vertices.data(), sizeof(DynamicVertex) * count);
    m_buffer->Commit(0, count);
}

void SignalLampSquares::Draw(RenderView& view)
{
    if (m_buffer != nullptr)
        SpriteDraws::DrawTinted(*m_buffer, view, 0);
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<SignalLampSquares, TrafficLightLamps>, EWorldService_TrafficLightLamps); }};
