/*
 * Holds the one profile pointer that the cameras share and the built-in record it falls back to,
 * so that a reader of Get needs no null check.
 */
#include "control/camera/modes/CameraProfile.h"

namespace
{
CameraProfile s_ownProfile;
CameraProfile* s_profile = &s_ownProfile;
} // namespace

void CameraProfile::SetRewardUnlocked(int32_t reward, bool unlocked)
{
    if (reward < 0 || reward >= 32)
        return;
    if (unlocked)
        m_rewards |= 1u << reward;
    else
        m_rewards &= ~(1u << reward);
}

CameraProfile& CameraProfile::Get()
{
    return *s_profile;
}

void CameraProfile::Set(CameraProfile* profile)
{
    s_profile = profile != nullptr ? profile : &s_ownProfile;
}
