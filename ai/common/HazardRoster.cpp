/*
 * Keeps a bounded list of hazard objects and answers two questions by walking it: whether a moving
 * body would touch one, and which lie near a point. Entries hold bare pointers that both queries
 * dereference, so an object must be unregistered before it is destroyed.
 */
#include "ai/common/HazardRoster.h"

#include "ai/common/HazardSweep.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"

void HazardRoster::Register(const HazardEntry& entry)
{
    // Refusals are silent here and below: null object, unknown kind, full list or duplicate. The
    // null check is what lets the queries dereference m_object untested.
    if (entry.m_object == nullptr || entry.m_kind < 0 || entry.m_kind >= EHazardKind_Count)
        return;
    if (m_entries.IsFull() || m_entries.Find(entry) != m_entries.End())
        return;
    m_entries.PushBack(entry);
}

void HazardRoster::Unregister(const HazardEntry& entry)
{
    m_entries.RemoveValue(entry);
}

bool HazardRoster::HasRoom() const
{
    return !m_entries.IsFull();
}

bool HazardRoster::QuerySweep(const Vector4& origin, const Vector4& direction, float speed, float radius,
                              float heightTolerance, float timeSpan, const HazardKindMask& kinds) const
{
    const HazardSweep sweep = HazardSweep::Prepare(origin, direction, speed, radius, heightTolerance, timeSpan, kinds);
    for (const HazardEntry& entry : m_entries)
    {
        if (sweep.Hits(entry.m_kind, *entry.m_object))
            return true;
    }
    return false;
}

int32_t HazardRoster::GatherNear(float x, float y, float z, float /*w*/, float squaredRadius, float heightWindow,
                                 const HazardKindMask& kinds, PositionedObject** out, int32_t capacity) const
{
    int32_t written = 0;
    if (out == nullptr || capacity <= 0)
        return 0;
    for (const HazardEntry& entry : m_entries)
    {
        // Results come in list order, so a small capacity keeps the first matches, not the
        // nearest.
        if (written >= capacity)
            break;
        if (entry.m_kind < 0 || entry.m_kind >= EHazardKind_Count || kinds[size_t(entry.m_kind)] == 0)
            continue;
        Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
        entry.m_object->GetPosition(position);
        if (!(position.y > y - heightWindow && position.y < y + heightWindow))
            continue;
        const float dx = position.x - x;
        const float dz = position.z - z;
        // Only the ground distance counts here and the limit is exclusive: with squaredRadius 25,
        // an offset of 3 and 4 gives 25 and is left out.
        if (dx * dx + dz * dz < squaredRadius)
            out[written++] = entry.m_object;
    }
    return written;
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<HazardRoster, HazardRegistry>, EWorldService_HazardRegistry); }};
