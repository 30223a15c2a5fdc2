#include "missions/entities/PathInstance.h"

#include "core/maths/Quaternion.h"
#include "core/registry/StaticRegistration.h"
#include "missions/files/PropertyReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
/// The turn whose forward axis is the direction, completed with the world's up axis; false when the
/// direction is vertical (no such turn).
bool TurnAlong(const Vector4& direction, Quaternion& out)
{
    const Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
    Vector4 side = up.Cross(direction);
    const float sideLength = side.Length3();
    if (!(sideLength > 1e-6f))
        return false;
    side = side.Scale3(1.0f / sideLength);
    Matrix44 axes = Matrix44::Identity();
    axes.m_rows[0] = side;
    axes.m_rows[1] = direction.Cross(side);
    axes.m_rows[2] = direction;
    out = Quaternion::FromMatrix(axes);
    return true;
}

/// The payload of a raw data block ({u16 length, u16 alignment, alignment bytes of slack, payload})
/// and the part of its length the value holds; 0 without one.
uint32_t RawPayload(const PropertyReader& block, const char* name, const uint8_t*& payload)
{
    PropertyEntryView entry;
    if (!block.Find(name, entry) || entry.m_type != EPropertyType_RawData || entry.m_size < 4)
        return 0;
    uint16_t length = 0;
    uint16_t alignment = 0;
    std::memcpy(&length, entry.m_value, 2);
    std::memcpy(&alignment, entry.m_value + 2, 2);
    const uint32_t start = 4u + alignment;
    if (start >= entry.m_size)
        return 0;
    payload = entry.m_value + start;
    return std::min<uint32_t>(length, entry.m_size - start);
}
} // namespace

EntityInstance* PathInstance::Create(const PropertyReader& block, uint32_t /*actorWord*/, uint32_t userWordA,
                                     uint32_t userWordB, MissionInstance* /*mission*/)
{
    KeepUserWords(userWordA, userWordB);
    const uint8_t* payload = nullptr;
    const uint32_t size = RawPayload(block, "Path", payload);
    if (size < 1)
    {
        SetPoints(nullptr, 0);
        return this;
    }
    // Only the points the value holds are read, whatever its count byte says.
    const uint32_t held = size > kPointsOffset ? (size - kPointsOffset) / kPointBytes : 0;
    const uint32_t count = std::min({uint32_t(payload[0]), held, kMaxPoints});
    Vector4 points[kMaxPoints];
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(&points[i], payload + kPointsOffset + i * kPointBytes, kPointBytes);
    SetPoints(points, count);
    return this;
}

void PathInstance::SetPoints(const Vector4* points, uint32_t count)
{
    count = std::min(count, kMaxPoints);
    m_start = count > 0 ? Vector4{points[0].x, points[0].y, points[0].z, 1.0f} : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    m_stepCount = count > 0 ? count - 1 : 0;
    m_total = 0.0f;
    Quaternion turn{0.0f, 0.0f, 0.0f, 1.0f};
    for (uint32_t i = 0; i < m_stepCount; ++i)
    {
        const Vector4 difference = points[i + 1].Subtract(points[i]);
        const Vector4 along{difference.x, difference.y, difference.z, 0.0f};
        const float length = along.Length3();
        // A step of no length (or a vertical one) keeps the previous turn.
        Quaternion next;
        if (length > 0.0f && TurnAlong(along.Scale3(1.0f / length), next))
            turn = next;
        PathStep& step = m_steps[i];
        step.m_rotation[0] = turn.x;
        step.m_rotation[1] = turn.y;
        step.m_rotation[2] = turn.z;
        step.m_rotation[3] = turn.w;
        step.m_length = length;
        m_total += length;
    }
    m_inverseLength = m_total > 0.00001f ? 1.0f / m_total : 0.0f;
}

Vector4 PathInstance::GetPositionAt(float u) const
{
    return PathSegments::GetPositionAt(m_start, m_steps, m_stepCount, m_total, u);
}

Vector4 PathInstance::GetEndPosition() const
{
    return PathSegments::GetEndPoint(m_start, m_steps, m_stepCount, 1);
}

RoadFrame PathInstance::GetFrameAt(float u) const
{
    return PathSegments::GetFrameAt(m_steps, m_stepCount, m_total, u);
}

PathNearest PathInstance::FindNearestPoint(const Vector4& position) const
{
    return PathSegments::FindNearestPoint(m_start, m_steps, m_stepCount, m_total, position);
}

static const StaticRegistration s_registration{[] { RegisterEntityClass<PathInstance, EEntityPool_Large>(); }};
