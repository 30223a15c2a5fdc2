#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

class PositionedObject;

/// The kinds of moving things road users keep clear of.
enum EHazardKind : int32_t
{
    EHazardKind_Player = 0,
    EHazardKind_Character = 1,
    EHazardKind_Vehicle = 2,
    EHazardKind_Placed = 3,
};

/// One moving thing as traffic sees it.
struct TrafficHazardEntry
{
    int32_t m_kind = EHazardKind_Vehicle;
    PositionedObject* m_object = nullptr;
};

/// Traffic's way to the roster of moving hazards: its agents put themselves in and take
/// themselves out, the scheduler walks the roster, the spawner asks whether a place is clear.
namespace TrafficHazards
{
inline constexpr uint32_t kCapacity = 256;
/// Selects every kind in a sweep's kind mask.
inline constexpr uint32_t kAllKinds = 0x0F;

void Register(int32_t kind, PositionedObject* object);
void Unregister(int32_t kind, PositionedObject* object);
/// The roster in order into `out`; how many were written.
uint32_t Gather(TrafficHazardEntry* out, uint32_t capacity);
/// Whether a selected object (bit k of the mask selects kind k) touches the volume swept from the
/// origin along the unit direction at the speed for the time span, widened by the radius.
bool QuerySweep(const Vector4& origin, const Vector4& direction, float speed, float radius, float heightTolerance,
                float timeSpan, uint32_t kindMask);
/// An object's horizontal radius and box height as hazards read them.
float RadiusOf(const PositionedObject& object);
float BoxHeightOf(const PositionedObject& object);
} // namespace TrafficHazards
