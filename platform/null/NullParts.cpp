/*
 * Builds one complete set of headless backends, each made with its default settings and owned by
 * the returned parts.
 */
#include "platform/null/NullParts.h"

#include "platform/null/ManualHostClock.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "platform/null/NullControllerSystem.h"
#include "platform/null/NullGraphicsSystem.h"
#include "platform/null/NullHostProcess.h"
#include "platform/null/NullVideoSystem.h"
#include "platform/null/RecordingAudioDevice.h"
#include "platform/null/NullWindowSystem.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"

PlatformParts MakeNullParts()
{
    PlatformParts parts;
    parts.m_clock = std::make_unique<ManualHostClock>();
    parts.m_fileSystem = std::make_unique<MemoryHostFileSystem>();
    parts.m_process = std::make_unique<NullHostProcess>();
    parts.m_windowSystem = std::make_unique<NullWindowSystem>();
    parts.m_graphics = std::make_unique<NullGraphicsSystem>();
    parts.m_keyboardMouse = std::make_unique<ScriptedKeyboardMouseDevice>();
    parts.m_controllers = std::make_unique<NullControllerSystem>();
    parts.m_audio = std::make_unique<NullAudioSystem>();
    // No clock is passed here, so the video system asks the installed platform for one at each
    // Open, and refuses with "no clock" if GetPlatform still answers null then.
    parts.m_video = std::make_unique<NullVideoSystem>();
    return parts;
}
