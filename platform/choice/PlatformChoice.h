#pragma once

#include "platform/PlatformBackends.h"

/// The backend chosen for each platform interface. Made once at start.
struct PlatformChoice
{
    EPlatformBackend m_clock = EPlatformBackend_Real;
    EPlatformBackend m_fileSystem = EPlatformBackend_Real;   ///< real: POSIX files; null: files in memory
    EPlatformBackend m_process = EPlatformBackend_Real;      ///< real: POSIX process; null: scripted answers
    EPlatformBackend m_windowSystem = EPlatformBackend_Real; ///< real: SDL windows; null: scripted messages
    EPlatformBackend m_graphics = EPlatformBackend_Real;     ///< real: OpenGL; null: the recording device
    EPlatformBackend m_input = EPlatformBackend_Real;        ///< real: SDL input; null: scripted devices
    EPlatformBackend m_audio = EPlatformBackend_Real;        ///< real: OpenAL; null: no output device

    /// Every interface on the same backend.
    static PlatformChoice All(EPlatformBackend backend);
    /// "TAMSOL_PLATFORM=null" in the environment selects the null backends, anything else the real ones.
    static PlatformChoice FromEnvironment();
};

/// The backends the choice names, one for each interface.
PlatformParts MakeChosenParts(const PlatformChoice& choice);
