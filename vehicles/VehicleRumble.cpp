/*
 * Forwards vehicle rumble requests to one registered function pointer, dropping them while it is
 * null.
 */
#include "vehicles/VehicleRumble.h"

namespace
{
VehicleRumblePlayer s_player = nullptr;
} // namespace

void SetVehicleRumblePlayer(VehicleRumblePlayer player)
{
    s_player = player;
}

void PlayVehicleRumble(int32_t player, float strength)
{
    if (s_player != nullptr)
        s_player(player, strength);
}
