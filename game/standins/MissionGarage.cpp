/*
 * Keeps one process-wide garage pointer that is never null; an installed garage is borrowed, not
 * copied.
 */
#include "game/standins/MissionGarage.h"

namespace
{
MissionGarage s_leastGarage;
MissionGarage* s_garage = &s_leastGarage;
} // namespace

MissionGarage& MissionGarage::Get()
{
    return *s_garage;
}

void MissionGarage::Install(MissionGarage* garage)
{
    s_garage = garage != nullptr ? garage : &s_leastGarage;
}
