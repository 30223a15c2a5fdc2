/*
 * Declares the list-backed hazard registry, whose queries read the entries that Register and
 * Unregister maintain.
 */
#pragma once

#include "core/maths/FixedList.h"
#include "world/seams/SimulationSeams.h"

/// The hazard roster behind service 112: a fixed list of 256 entries, no work per step.
class HazardRoster final : public HazardRegistry
{
public:
    void Register(const HazardEntry& entry) override;
    void Unregister(const HazardEntry& entry) override;
    // Register drops an entry silently when the list is full, so room has to be asked for
    // beforehand.
    bool HasRoom() const override;
    bool QuerySweep(const Vector4& origin, const Vector4& direction, float speed, float radius, float heightTolerance,
                    float timeSpan, const HazardKindMask& kinds) const override;
    int32_t GatherNear(float x, float y, float z, float w, float squaredRadius, float heightWindow,
                       const HazardKindMask& kinds, PositionedObject** out, int32_t capacity) const override;

    uint32_t GetCount() const { return m_entries.Count(); }

private:
    // Mutable gives the const queries non-const access to the list, though none of them changes
    // it.
    mutable FixedList<HazardEntry, kCapacity> m_entries;
};
