#pragma once

#include "core/maths/Vector4.h"
#include "world/seams/SimulationSeams.h"

#include <cstdint>

class PositionedObject;

/// One moving thing as traffic sees it.
struct TrafficHazardEntry
{
    int32_t m_kind = EHazardKind_Vehicle;
    PositionedObject* m_object = nullptr;
};

/// Traffic's way to the hazard registry (service 112): its agents put themselves in and take
/// themselves out, the scheduler looks at what is near, the spawner asks whether a place is clear.
/// Without the registry there are no hazards.
namespace TrafficHazards
{
inline constexpr uint32_t kCapacity = HazardRegistry::kCapacity;
/// Selects every kind.
inline constexpr HazardKindMask kAllKinds = {1, 1, 1, 1};

void Register(int32_t kind, PositionedObject* object);
void Unregister(int32_t kind, PositionedObject* object);
/// The objects within `reach` metres across of the position, kind by kind (0 to 3) in roster order,
/// into `out`; how many were written.
uint32_t GatherNear(const Vector4& position, float reach, TrafficHazardEntry* out, uint32_t capacity);
bool QuerySweep(const Vector4& origin, const Vector4& direction, float speed, float radius, float heightTolerance,
                float timeSpan, const HazardKindMask& kinds);
/// What traffic keeps clear of for an entry: the entry's object, but for the player seated in a
/// vehicle, the vehicle (its middle, heading, box and velocity), not a person-sized box at the seat.
const PositionedObject& ObstacleOf(const TrafficHazardEntry& entry);
/// An object's horizontal radius and box height as hazards read them.
float RadiusOf(const PositionedObject& object);
float BoxHeightOf(const PositionedObject& object);
} // namespace TrafficHazards
