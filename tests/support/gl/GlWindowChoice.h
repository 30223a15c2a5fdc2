#pragma once

#include "platform/choice/PlatformChoice.h"

/// The null platform except for the SDL window system, its OpenGL graphics and the real clock.
inline PlatformChoice GlWindowChoice()
{
    PlatformChoice choice = PlatformChoice::All(EPlatformBackend_Null);
    choice.m_clock = EPlatformBackend_Real;
    choice.m_windowSystem = EPlatformBackend_Real;
    choice.m_graphics = EPlatformBackend_Real;
    return choice;
}
