/*
 * Holds one program-wide profile pointer, null until installed and never deleted here.
 */
#include "ui/hud/HudProfile.h"

namespace
{
HudProfile* s_profile = nullptr;
}

HudProfile* HudProfile::Get()
{
    return s_profile;
}

void HudProfile::Install(HudProfile* profile)
{
    s_profile = profile;
}
