/*
 * Carries traffic's calls to the hazard registry, which is looked up afresh each time, so a
 * missing registry reads as no hazards instead of failing. Gathering asks the registry one kind at
 * a time and labels each object with its kind. ObstacleOf later relies on that label to swap a
 * seated player for the vehicle around them.
 */
#include "ai/population/traffic/TrafficHazards.h"

#include "core/app/seams/CharacterInterface.h"
#include "core/maths/PositionedObject.h"
#include "core/registry/ServiceTable.h"
#include "vehicles/bodies/VehicleBody.h"

#include <algorithm>

namespace
{
HazardRegistry* Registry()
{
    return GetService<HazardRegistry>(EWorldService_HazardRegistry);
}

/// Heights do not limit the look-around: the scheduler tests heights itself.
constexpr float kAnyHeight = 1.0e9f;
} // namespace

namespace TrafficHazards
{
void Register(int32_t kind, PositionedObject* object)
{
    // With a full registry or a null object nothing is entered, and the caller is not told.
    HazardRegistry* const registry = Registry();
    if (registry != nullptr && object != nullptr && registry->HasRoom())
        registry->Register(HazardEntry{kind, object});
}

void Unregister(int32_t kind, PositionedObject* object)
{
    if (HazardRegistry* registry = Registry())
        registry->Unregister(HazardEntry{kind, object});
}

uint32_t GatherNear(const Vector4& position, float reach, TrafficHazardEntry* out, uint32_t capacity)
{
    const HazardRegistry* const registry = Registry();
    if (registry == nullptr)
        return 0;
    uint32_t written = 0;
    PositionedObject* objects[kCapacity];
    for (int32_t kind = 0; kind < EHazardKind_Count && written < capacity; ++kind)
    {
        // The registry returns bare objects, so a mask with a single kind set is what tells the
        // kind of each result.
        HazardKindMask mask{};
        mask[size_t(kind)] = 1;
        const int32_t found = registry->GatherNear(position.x, position.y, position.z, 1.0f, reach * reach, kAnyHeight,
                                                   mask, objects, int32_t(kCapacity));
        // Once out is full the later kinds are lost first: with room for 10, 8 objects of kind 0
        // and 5 of kind 1, two of kind 1 fit and kinds 2 and 3 are not asked.
        for (int32_t i = 0; i < found && written < capacity; ++i)
            out[written++] = {kind, objects[i]};
    }
    return written;
}

bool QuerySweep(const Vector4& origin, const Vector4& direction, float speed, float radius, float heightTolerance,
                float timeSpan, const HazardKindMask& kinds)
{
    const HazardRegistry* const registry = Registry();
    return registry != nullptr &&
           registry->QuerySweep(origin, direction, speed, radius, heightTolerance, timeSpan, kinds);
}

const PositionedObject& ObstacleOf(const TrafficHazardEntry& entry)
{
    if (entry.m_kind == EHazardKind_Player)
    {
        auto* const player = dynamic_cast<PlayerObject*>(entry.m_object);
        CharacterInterface* const character = player != nullptr ? player->GetCharacter() : nullptr;
        const VehicleBody* const vehicle = character != nullptr ? character->GetCurrentVehicle() : nullptr;
        // A player who has a current vehicle but is not seated is still avoided as a person.
        if (vehicle != nullptr && character->IsSeated())
            return *vehicle;
    }
    return *entry.m_object;
}

float RadiusOf(const PositionedObject& object)
{
    const float radius = object.GetRadius();
    // Objects without a positive radius fall back on their auxiliary value.
    return radius > 0.0f ? radius : object.GetAuxValue();
}

float BoxHeightOf(const PositionedObject& object)
{
    return object.GetHeight();
}
} // namespace TrafficHazards
