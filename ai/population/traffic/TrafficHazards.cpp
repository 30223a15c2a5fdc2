#include "ai/population/traffic/TrafficHazards.h"

#include "core/maths/PositionedObject.h"
#include "world/GameWorld.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>
#include <cmath>

// Until the hazard registry of the vehicle AI is in the game, traffic keeps the roster itself: its
// own entries in registration order, after the player object, which stands at the front as the
// one hazard of kind 0.

namespace
{
TrafficHazardEntry s_roster[TrafficHazards::kCapacity];
uint32_t s_count = 0;

Vector4 ClosestOnSegment(const Vector4& start, const Vector4& vector, const Vector4& point)
{
    const float lengthSquared = vector.Dot3(vector);
    if (lengthSquared <= 0.00001f)
        return start;
    const float s = std::clamp(point.Subtract(start).Dot3(vector) / lengthSquared, 0.0f, 1.0f);
    return start.Add3(vector.Scale3(s));
}

/// The separation of the closest points of two segments (second minus first).
Vector4 SegmentSeparation(const Vector4& a, const Vector4& u, const Vector4& b, const Vector4& v)
{
    const Vector4 w = a.Subtract(b);
    const float uu = u.Dot3(u);
    const float uv = u.Dot3(v);
    const float vv = v.Dot3(v);
    const float uw = u.Dot3(w);
    const float vw = v.Dot3(w);
    const float denominator = uu * vv - uv * uv;
    if (denominator > 0.00001f)
    {
        const float s = (uv * vw - vv * uw) / denominator;
        const float t = (uu * vw - uv * uw) / denominator;
        if (s > 0.0f && s < 1.0f && t > 0.0f && t < 1.0f)
            return b.Add3(v.Scale3(t)).Subtract(a.Add3(u.Scale3(s)));
    }
    // An end of one path against the other path: the nearest of the four.
    const Vector4 candidates[4][2] = {{a, ClosestOnSegment(b, v, a)},
                                      {a.Add3(u), ClosestOnSegment(b, v, a.Add3(u))},
                                      {ClosestOnSegment(a, u, b), b},
                                      {ClosestOnSegment(a, u, b.Add3(v)), b.Add3(v)}};
    Vector4 best = candidates[0][1].Subtract(candidates[0][0]);
    for (const auto& pair : candidates)
    {
        const Vector4 separation = pair[1].Subtract(pair[0]);
        if (separation.Dot3(separation) < best.Dot3(best))
            best = separation;
    }
    return best;
}
} // namespace

namespace TrafficHazards
{
void Register(int32_t kind, PositionedObject* object)
{
    if (object == nullptr || s_count >= kCapacity)
        return;
    for (uint32_t i = 0; i < s_count; ++i)
    {
        if (s_roster[i].m_kind == kind && s_roster[i].m_object == object)
            return;
    }
    s_roster[s_count++] = {kind, object};
}

void Unregister(int32_t kind, PositionedObject* object)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < s_count; ++i)
    {
        if (s_roster[i].m_kind != kind || s_roster[i].m_object != object)
            s_roster[kept++] = s_roster[i];
    }
    s_count = kept;
}

uint32_t Gather(TrafficHazardEntry* out, uint32_t capacity)
{
    uint32_t written = 0;
    if (GameWorld* world = GameWorld::Get(); world != nullptr && capacity > 0)
    {
        if (PlayerObject* player = world->GetPlayer(0))
            out[written++] = {EHazardKind_Player, player};
    }
    for (uint32_t i = 0; i < s_count && written < capacity; ++i)
        out[written++] = s_roster[i];
    return written;
}

float RadiusOf(const PositionedObject& object)
{
    const float radius = object.GetAuxValue();
    if (radius > 0.0f)
        return radius;
    return 0.5f * std::max(object.GetWidth(), object.GetLength());
}

float BoxHeightOf(const PositionedObject& object)
{
    return object.GetHeight();
}

bool QuerySweep(const Vector4& origin, const Vector4& direction, float speed, float radius, float heightTolerance,
                float timeSpan, uint32_t kindMask)
{
    TrafficHazardEntry entries[kCapacity + 1];
    const uint32_t count = Gather(entries, kCapacity + 1);
    const Vector4 sweep = direction.Scale3(speed * timeSpan);
    for (uint32_t i = 0; i < count; ++i)
    {
        const TrafficHazardEntry& entry = entries[i];
        if (entry.m_kind < 0 || entry.m_kind > 3 || (kindMask & (1u << entry.m_kind)) == 0)
            continue;
        const Vector4 position = entry.m_object->GetPositionValue();
        const float reach = radius + RadiusOf(*entry.m_object);
        const Vector4 offset = position.Subtract(origin);
        if (offset.Dot3(offset) >= (reach + 100.0f) * (reach + 100.0f))
            continue;
        Vector4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
        entry.m_object->GetVelocity(velocity);
        const Vector4 path = velocity.Scale3(timeSpan);
        const Vector4 separation = SegmentSeparation(origin, sweep, position, path);
        if (separation.x * separation.x + separation.z * separation.z < reach * reach &&
            std::fabs(separation.y) < BoxHeightOf(*entry.m_object) + heightTolerance)
            return true;
    }
    return false;
}
} // namespace TrafficHazards
