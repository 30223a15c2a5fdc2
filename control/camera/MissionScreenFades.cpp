/*
 * Holds one static pointer that it does not own, so whoever installs a fade counter must clear it
 * before destroying the counter.
 */
#include "control/camera/MissionScreenFades.h"

namespace
{
const MissionScreenFades* s_fades = nullptr;
} // namespace

bool MissionScreenFades::IsAnyRunning()
{
    return s_fades != nullptr && s_fades->GetRunningCount() >= 1;
}

void MissionScreenFades::Set(const MissionScreenFades* fades)
{
    s_fades = fades;
}

const MissionScreenFades* MissionScreenFades::Get()
{
    return s_fades;
}
