/*
 * Keeps a copy of the HUD's hooks and forwards the world's calls to them. Each hook is tested on
 * its own; a null one makes the bool calls answer false and the others do nothing.
 */
#include "world/seams/HudSeams.h"

namespace
{
HudHooks s_hooks;
}

void SetHudHooks(const HudHooks& hooks)
{
    s_hooks = hooks;
}

bool LoadBankSubtitles(const uint8_t* subtitles, uint32_t subtitleBytes, char16_t* text, uint32_t textBytes)
{
    return s_hooks.m_loadBankSubtitles != nullptr &&
           s_hooks.m_loadBankSubtitles(subtitles, subtitleBytes, text, textBytes);
}

void StopSubtitles()
{
    if (s_hooks.m_stopSubtitles != nullptr)
        s_hooks.m_stopSubtitles();
}

bool LoadLevelOverlays()
{
    return s_hooks.m_loadLevelOverlays != nullptr && s_hooks.m_loadLevelOverlays();
}

void EndLevelOverlays(bool destroy)
{
    if (s_hooks.m_endLevelOverlays != nullptr)
        s_hooks.m_endLevelOverlays(destroy);
}
