/*
 * Keeps a copy of the frame's functions and forwards each call to its own. Install replaces all
 * four together, so a field left null switches that call off: no draw, null, no change or false.
 */
#include "world/seams/InGameAccess.h"

namespace
{
InGameAccess s_installed;
} // namespace

void InGameAccess::Install(const InGameAccess& access)
{
    s_installed = access;
}

void InGameAccess::DrawWorld(const Matrix44& camera, RenderView& view)
{
    if (s_installed.m_drawWorld != nullptr)
        s_installed.m_drawWorld(camera, view);
}

const int64_t* InGameAccess::GetStartTime()
{
    return s_installed.m_startTime != nullptr ? s_installed.m_startTime() : nullptr;
}

void InGameAccess::SetVisualsShown(bool shown)
{
    if (s_installed.m_showVisuals != nullptr)
        s_installed.m_showVisuals(shown);
}

bool InGameAccess::IsMenuOpen()
{
    return s_installed.m_menuOpen != nullptr && s_installed.m_menuOpen();
}
