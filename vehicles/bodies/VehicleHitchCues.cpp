/*
 * Passes coupling and uncoupling cues to one registered function as true or false; with none
 * registered, both do nothing.
 */
#include "vehicles/bodies/VehicleHitchCues.h"

namespace
{
HitchCuePlayer s_player = nullptr;
} // namespace

void SetHitchCuePlayer(HitchCuePlayer player)
{
    s_player = player;
}

void PlayHitchCue(const VehicleBody& vehicle)
{
    if (s_player != nullptr)
        s_player(vehicle, true);
}

void PlayUnhitchCue(const VehicleBody& vehicle)
{
    if (s_player != nullptr)
        s_player(vehicle, false);
}
