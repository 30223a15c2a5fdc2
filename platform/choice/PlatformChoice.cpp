/*
 * Turns a choice of backend for each platform interface into the objects the program runs on. A
 * choice can be filled uniformly, either directly or from the environment, or set field by field.
 * MakeChosenParts then starts from a complete null set and overwrites the parts chosen as real, so
 * an interface left alone still has a working null part.
 */
#include "platform/choice/PlatformChoice.h"

#include "platform/BackendMakers.h"
#include "platform/audio/AudioSystem.h"
#include "platform/graphics/GraphicsSystem.h"
#include "platform/host/WindowSystem.h"
#include "platform/input/ControllerSystem.h"
#include "platform/input/KeyboardMouseDevice.h"
#include "platform/null/NullParts.h"
#include "platform/posix/PosixHostClock.h"
#include "platform/posix/PosixHostFileSystem.h"
#include "platform/posix/PosixHostProcess.h"
#include "platform/video/VideoSystem.h"

#include <cstdlib>
#include <cstring>

PlatformChoice PlatformChoice::All(EPlatformBackend backend)
{
    // The fields start out real, so a field added to the struct must also be set here, or a null
    // choice would leave it real.
    PlatformChoice choice;
    choice.m_clock = backend;
    choice.m_fileSystem = backend;
    choice.m_process = backend;
    choice.m_windowSystem = backend;
    choice.m_graphics = backend;
    choice.m_input = backend;
    choice.m_audio = backend;
    return choice;
}

PlatformChoice PlatformChoice::FromEnvironment()
{
    const char* value = std::getenv("TAMSOL_PLATFORM");
    // The match is exact and case-sensitive: "NULL", an empty value and an unset variable all
    // select the real backends.
    const bool useNull = value != nullptr && std::strcmp(value, "null") == 0;
    return All(useNull ? EPlatformBackend_Null : EPlatformBackend_Real);
}

PlatformParts MakeChosenParts(const PlatformChoice& choice)
{
    // Every interface starts on its headless backend; those the choice names real are replaced.
    PlatformParts parts = MakeNullParts();
    if (choice.m_clock == EPlatformBackend_Real)
        parts.m_clock = std::make_unique<PosixHostClock>();
    if (choice.m_fileSystem == EPlatformBackend_Real)
        parts.m_fileSystem = std::make_unique<PosixHostFileSystem>();
    if (choice.m_process == EPlatformBackend_Real)
        parts.m_process = std::make_unique<PosixHostProcess>();
    if (choice.m_windowSystem == EPlatformBackend_Real)
        parts.m_windowSystem = MakeSdlWindowSystem();
    if (choice.m_graphics == EPlatformBackend_Real)
        parts.m_graphics = MakeGlGraphicsSystem();
    // One field drives both input parts, so keyboard and controllers cannot come from different
    // backends.
    if (choice.m_input == EPlatformBackend_Real)
    {
        parts.m_keyboardMouse = MakeSdlKeyboardMouseDevice();
        parts.m_controllers = MakeSdlControllerSystem();
    }
    if (choice.m_audio == EPlatformBackend_Real)
        parts.m_audio = MakeAlAudioSystem();
    // Films are files: the real decoder goes with the real files, the synthetic films with the null ones.
    if (choice.m_fileSystem == EPlatformBackend_Real)
        parts.m_video = MakeFfmpegVideoSystem();
    return parts;
}
