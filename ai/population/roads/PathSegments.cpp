/*
 * Turns a chain of road steps, each a length and a rotation, into points, directions and nearest
 * places. Vertices are not stored in the steps: they are found by starting at the origin and
 * walking along each step's forward axis in turn, so the order of the steps matters and the cost
 * grows with their number. A place on the path is given as a share u, from 0 to 1, of a total
 * length that the caller supplies and that must match the sum of the step lengths.
 */
#include "ai/population/roads/RoadRecords.h"

#include "core/maths/Quaternion.h"
#include "core/maths/VectorDistances.h"

#include <algorithm>

namespace
{
// Lengths of 0.00001 or less give 0, so a step without length yields fraction 0 and not a division
// by zero.
float InverseOf(float length)
{
    return length > 0.00001f ? 1.0f / length : 0.0f;
}

Vector4 Rotated(const PathStep& step, const Vector4& axis)
{
    const Quaternion q(step.m_rotation[0], step.m_rotation[1], step.m_rotation[2], step.m_rotation[3]);
    return axis.RotateByQuaternion(q);
}

Vector4 Advance(const Vector4& from, const Vector4& direction, float distance)
{
    Vector4 point = from.Add3(direction.Scale3(distance));
    point.w = 1.0f;
    return point;
}

/// The nearest search examines at most this many steps.
constexpr uint32_t kNearestMaxSteps = 128;
} // namespace

Vector4 UnpackRoadPosition(const uint32_t words[2])
{
    // x and z are the low 24 bits of each word; y is split over the two top bytes, its high byte
    // in the first word. The bias lets them go negative, and they count hundredths. Low bits
    // 0x800064 give x = 100, so 1.0; top bytes 0x80 and 0x64 give y = 0x8064 - 0x8000 = 100, also
    // 1.0.
    constexpr int32_t kBias = 0x800000;
    const int32_t x = int32_t(words[0] & 0xFFFFFF) - kBias;
    const int32_t z = int32_t(words[1] & 0xFFFFFF) - kBias;
    const int32_t y = int32_t(((words[0] >> 24) << 8) | (words[1] >> 24)) - 0x8000;
    return {float(x) * 0.01f, float(y) * 0.01f, float(z) * 0.01f, 1.0f};
}

Vector4 PathStep::GetForward() const
{
    return Rotated(*this, {0.0f, 0.0f, 1.0f, 0.0f});
}

Vector4 PathStep::GetSide() const
{
    return Rotated(*this, {1.0f, 0.0f, 0.0f, 0.0f});
}

Vector4 PathStep::GetUp() const
{
    return Rotated(*this, {0.0f, 1.0f, 0.0f, 0.0f});
}

RoadFrame PathStep::GetFrame() const
{
    return {GetForward(), GetSide(), GetUp()};
}

namespace PathSegments
{
// The distance must not be negative: it would match no step and give the path's end, so
// GetPositionAt and GetFrameAt answer u of 0 or less before calling.
PathLocation Locate(const Vector4& origin, const PathStep* steps, uint32_t count, float distance)
{
    PathLocation location;
    location.m_stepStart = origin;
    if (count == 0)
        return location;
    float before = 0.0f;
    Vector4 vertex = origin;
    for (uint32_t k = 0; k < count; ++k)
    {
        const float length = steps[k].m_length;
        // Both ends are included, so a distance exactly on a joint belongs to the earlier step.
        // With steps of 10 and 20, a distance of 15 falls in step 1 at (15 - 10) / 20 = 0.25.
        if (before <= distance && distance <= before + length)
        {
            location.m_step = k;
            location.m_fraction = (distance - before) * InverseOf(length);
            location.m_stepStart = vertex;
            return location;
        }
        // The last step is not walked, so that the vertex remains its start for the case below.
        if (k + 1 < count)
        {
            vertex = Advance(vertex, steps[k].GetForward(), length);
            before += length;
        }
    }
    // Past the last step: the end of the last step.
    location.m_step = count - 1;
    location.m_fraction = 1.0f;
    location.m_stepStart = vertex;
    return location;
}

Vector4 GetPositionAt(const Vector4& origin, const PathStep* steps, uint32_t count, float total, float u)
{
    if (u <= 0.0f || count == 0)
        return origin;
    const PathLocation at = Locate(origin, steps, count, u * total);
    return Advance(at.m_stepStart, steps[at.m_step].GetForward(), steps[at.m_step].m_length * at.m_fraction);
}

RoadFrame GetFrameAt(const PathStep* steps, uint32_t count, float total, float u)
{
    if (count == 0)
        return RoadFrame{};
    if (u <= 0.0f)
        return steps[0].GetFrame();
    if (u >= 1.0f)
        return steps[count - 1].GetFrame();
    // Only the step index is used, so any origin will do.
    const PathLocation at = Locate({0.0f, 0.0f, 0.0f, 1.0f}, steps, count, u * total);
    return steps[at.m_step].GetFrame();
}

RoadFrame GetFrameAtEnd(const PathStep* steps, uint32_t count, uint32_t end)
{
    if (count == 0)
        return RoadFrame{};
    return steps[end != 0 ? count - 1 : 0].GetFrame();
}

Vector4 GetEndPoint(const Vector4& origin, const PathStep* steps, uint32_t count, uint32_t end)
{
    Vector4 vertex = origin;
    if (end != 0)
    {
        for (uint32_t k = 0; k < count; ++k)
            vertex = Advance(vertex, steps[k].GetForward(), steps[k].m_length);
    }
    return vertex;
}

PathNearest FindNearestPoint(const Vector4& origin, const PathStep* steps, uint32_t count, float total,
                             const Vector4& position)
{
    PathNearest nearest;
    if (count == 0)
    {
        nearest.m_point = origin;
        nearest.m_distanceSquared = DistanceSquared3(origin, position);
        nearest.m_fraction = 0.5f;
        nearest.m_parameter = 0.5f;
        return nearest;
    }
    // The limit keeps the two local arrays, which have one entry more than the steps, from
    // overflowing.
    count = std::min(count, kNearestMaxSteps);
    const float inverseTotal = InverseOf(total);
    Vector4 vertices[kNearestMaxSteps + 1];
    float before[kNearestMaxSteps + 1];
    vertices[0] = origin;
    before[0] = 0.0f;
    for (uint32_t k = 0; k < count; ++k)
    {
        vertices[k + 1] = Advance(vertices[k], steps[k].GetForward(), steps[k].m_length);
        before[k + 1] = before[k] + steps[k].m_length;
    }
    // Endpoint: the nearer of the two ends, the far end when equal.
    const float startDistance = DistanceSquared3(origin, position);
    const float endDistance = DistanceSquared3(vertices[count], position);
    const bool endWins = endDistance <= startDistance;
    const float endpoint = endWins ? endDistance : startDistance;
    // The first inner vertex with the smallest distance.
    int32_t vertex = -1;
    float vertexDistance = 0.0f;
    for (uint32_t k = 1; k < count; ++k)
    {
        const float d = DistanceSquared3(vertices[k], position);
        if (vertex < 0 || d < vertexDistance)
        {
            vertex = int32_t(k);
            vertexDistance = d;
        }
    }
    // The first foot of a perpendicular strictly inside a step.
    int32_t foot = -1;
    float footDistance = 0.0f;
    float footProjection = 0.0f;
    Vector4 footPoint;
    for (uint32_t k = 0; k < count; ++k)
    {
        const Vector4 forward = steps[k].GetForward();
        const float projection = position.Subtract(vertices[k]).Dot3(forward);
        // The step's ends are left out, as the vertex and endpoint searches cover them; a step of
        // zero length never passes.
        if (!(projection > 0.0f && projection < steps[k].m_length))
            continue;
        const Vector4 point = Advance(vertices[k], forward, projection);
        const float d = DistanceSquared3(point, position);
        if (foot < 0 || d < footDistance)
        {
            foot = int32_t(k);
            footDistance = d;
            footProjection = projection;
            footPoint = point;
        }
    }
    enum EChoice
    {
        EChoice_Endpoint,
        EChoice_Vertex,
        EChoice_Foot
    };
    EChoice choice = EChoice_Endpoint;
    // Equal distances go to the foot, then the vertex, when both were found; with only one of them
    // found, the endpoint wins a tie.
    if (foot >= 0 && vertex >= 0)
        choice = footDistance <= vertexDistance && footDistance <= endpoint ? EChoice_Foot
                 : vertexDistance <= endpoint                               ? EChoice_Vertex
                                                                            : EChoice_Endpoint;
    else if (foot >= 0)
        choice = endpoint <= footDistance ? EChoice_Endpoint : EChoice_Foot;
    else if (vertex >= 0)
        choice = endpoint <= vertexDistance ? EChoice_Endpoint : EChoice_Vertex;
    switch (choice)
    {
    case EChoice_Foot:
        // With steps of 10 and 20, a foot 5 into the second gives (10 + 5) / 30 = 0.5 along the
        // path and 5 / 20 = 0.25 along the step.
        nearest.m_parameter = (before[foot] + footProjection) * inverseTotal;
        nearest.m_distanceSquared = footDistance;
        nearest.m_point = footPoint;
        nearest.m_step = uint32_t(foot);
        nearest.m_fraction = footProjection * InverseOf(steps[foot].m_length);
        break;
    case EChoice_Vertex:
        nearest.m_parameter = before[vertex] * inverseTotal;
        nearest.m_distanceSquared = vertexDistance;
        nearest.m_point = vertices[vertex];
        // Vertex k is the start of step k, so it is reported there with fraction 0, not at the end
        // of step k - 1.
        nearest.m_step = uint32_t(vertex);
        nearest.m_fraction = 0.0f;
        break;
    case EChoice_Endpoint:
        nearest.m_parameter = endWins ? 1.0f : 0.0f;
        nearest.m_distanceSquared = endpoint;
        nearest.m_point = endWins ? vertices[count] : origin;
        break;
    }
    return nearest;
}
} // namespace PathSegments
