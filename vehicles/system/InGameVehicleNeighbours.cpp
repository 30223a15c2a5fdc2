/*
 * Connects the vehicle system to the running level's lighting, sounds and pad rumble; the mood,
 * light gatherer and sound sets are fetched on each call, and a missing one leaves a default
 * answer, the base class's lighting or no action.
 */
#include "vehicles/system/InGameVehicleNeighbours.h"

#include "core/registry/ServiceTable.h"
#include "render/services/VisualEffectSeams.h"
#include "sound/vehicle/VehicleSoundSets.h"
#include "vehicles/VehicleRumble.h"
#include "vehicles/bodies/VehicleDrawServices.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"

namespace
{
// May be null, so both callers test it and answer false without a mood.
const MoodFlags* Mood()
{
    return VehicleDrawServices::Get().m_mood;
}
} // namespace

InGameVehicleNeighbours& InGameVehicleNeighbours::Get()
{
    static InGameVehicleNeighbours s_inGame;
    return s_inGame;
}

bool InGameVehicleNeighbours::IsVehicleLitInstance() const
{
    const MoodFlags* const mood = Mood();
    return mood != nullptr && mood->GetVehicleLitInstance();
}

bool InGameVehicleNeighbours::DrawsHeadlightBeams() const
{
    const MoodFlags* const mood = Mood();
    return mood != nullptr && mood->GetVehicleHeadlightBeams();
}

void InGameVehicleNeighbours::GatherLighting(const Vector4& point, Vector4& ambient, Vector4 (&lights)[3]) const
{
    // The base class answers first, so its values stand when there is no gatherer. With one, the
    // ambient colour, lights[1] and lights[2] are overwritten and lights[0] stays as the base left
    // it.
    VehicleSystemNeighbours::GatherLighting(point, ambient, lights);
    if (const auto* gatherer = GetService<LightGatherer>(EWorldService_LightGatherer))
    {
        // The local light the vehicle stands in: its colour and the direction it travels.
        DrawLightInstance local;
        gatherer->FillInstanceLighting(point, local);
        ambient = local.m_ambientColour;
        lights[1] = local.m_colour;
        lights[2] = local.m_direction;
    }
}

void InGameVehicleNeighbours::ReleaseVehicleSounds(VehicleBody& vehicle)
{
    if (auto* sets = GetService<VehicleSoundSets>(EService_VehicleSoundSets))
        sets->ReleaseVehicle(&vehicle);
}

void InGameVehicleNeighbours::PlayRumbleImpulse(int32_t player, float strength)
{
    PlayVehicleRumble(player, strength);
}
