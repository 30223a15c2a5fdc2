#include "vehicles/bodies/VehicleHitchCues.h"

#include "core/registry/ServiceTable.h"
#include "sound/GameAudioServices.h"

void PlayHitchCue(const VehicleBody& vehicle)
{
    if (auto* sets = GetService<VehicleSoundSets>(EService_VehicleSoundSets))
        sets->PlayFirstPairedCue(&vehicle);
}

void PlayUnhitchCue(const VehicleBody& vehicle)
{
    if (auto* sets = GetService<VehicleSoundSets>(EService_VehicleSoundSets))
        sets->PlaySecondPairedCue(&vehicle);
}
