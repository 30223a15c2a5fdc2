/*
 * Hands out the installed mission teleport, which it does not own, or a built-in fallback, never
 * null.
 */
#include "world/seams/MissionTeleport.h"

namespace
{
MissionTeleport s_leastTeleport;
MissionTeleport* s_teleport = &s_leastTeleport;
} // namespace

MissionTeleport& MissionTeleport::Get()
{
    return *s_teleport;
}

void MissionTeleport::Install(MissionTeleport* teleport)
{
    s_teleport = teleport != nullptr ? teleport : &s_leastTeleport;
}
