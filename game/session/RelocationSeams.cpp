/*
 * Gives respawn and teleport code its player and world by reference, using a static default for
 * whichever is not installed, so callers need no null test.
 */
#include "game/session/RelocationSeams.h"

#include "game/garage/GarageData.h"

namespace
{
RelocationPlayer s_defaultPlayer;
RelocationWorld s_defaultWorld;
RelocationPlayer* s_player = nullptr;
RelocationWorld* s_world = nullptr;
} // namespace

RelocationPlayer& GetRelocationPlayer()
{
    return s_player != nullptr ? *s_player : s_defaultPlayer;
}

RelocationWorld& GetRelocationWorld()
{
    return s_world != nullptr ? *s_world : s_defaultWorld;
}

void InstallRelocationSeams(RelocationPlayer* player, RelocationWorld* world)
{
    // Only the pointers are kept, so an installed object must outlive its use here.
    s_player = player;
    s_world = world;
}

Vector4 GetRelocationPlayerPosition()
{
    return GetRelocationPlayer().GetPosition();
}

Vector4 RelocationWorld::GetGarageExitPosition(int32_t garage) const
{
    return GarageData::GetVehicleExitPosition(garage);
}
