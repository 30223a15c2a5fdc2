#include "missions/actors/MissionStateSnapshot.h"

bool SaveMissionStateSnapshot()
{
    return false;
}

bool RestoreMissionStateSnapshot()
{
    return true;
}

void ClearMissionStateSnapshot()
{
}
