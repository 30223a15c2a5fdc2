#include "platform/PlatformBackends.h"

#include "platform/ControllerSystem.h"
#include "platform/GraphicsSystem.h"
#include "platform/HostProcess.h"
#include "platform/KeyboardMouseDevice.h"
#include "platform/WindowSystem.h"
#include "platform/gl/GlGraphicsSystem.h"
#include "platform/null/ManualHostClock.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "platform/null/NullControllerSystem.h"
#include "platform/null/NullGraphicsSystem.h"
#include "platform/null/NullHostProcess.h"
#include "platform/null/NullWindowSystem.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "platform/posix/PosixHostClock.h"
#include "platform/posix/PosixHostFileSystem.h"
#include "platform/posix/PosixHostProcess.h"
#include "platform/sdl/SdlControllerSystem.h"
#include "platform/sdl/SdlKeyboardMouseDevice.h"
#include "platform/sdl/SdlWindowSystem.h"

#include <cstdlib>
#include <cstring>

namespace
{
PlatformBackends* s_platform = nullptr;
}

PlatformChoice PlatformChoice::All(EPlatformBackend backend)
{
    PlatformChoice choice;
    choice.m_clock = backend;
    choice.m_fileSystem = backend;
    choice.m_process = backend;
    choice.m_windowSystem = backend;
    choice.m_graphics = backend;
    choice.m_input = backend;
    return choice;
}

PlatformChoice PlatformChoice::FromEnvironment()
{
    const char* value = std::getenv("TAMSOL_PLATFORM");
    const bool useNull = value != nullptr && std::strcmp(value, "null") == 0;
    return All(useNull ? EPlatformBackend_Null : EPlatformBackend_Real);
}

PlatformBackends::PlatformBackends(const PlatformChoice& choice) : m_choice(choice)
{
    if (choice.m_clock == EPlatformBackend_Null)
        m_clock = std::make_unique<ManualHostClock>();
    else
        m_clock = std::make_unique<PosixHostClock>();

    if (choice.m_fileSystem == EPlatformBackend_Null)
        m_fileSystem = std::make_unique<MemoryHostFileSystem>();
    else
        m_fileSystem = std::make_unique<PosixHostFileSystem>();

    if (choice.m_process == EPlatformBackend_Null)
        m_process = std::make_unique<NullHostProcess>();
    else
        m_process = std::make_unique<PosixHostProcess>();

    if (choice.m_windowSystem == EPlatformBackend_Null)
        m_windowSystem = std::make_unique<NullWindowSystem>();
    else
        m_windowSystem = std::make_unique<SdlWindowSystem>();

    if (choice.m_graphics == EPlatformBackend_Null)
        m_graphics = std::make_unique<NullGraphicsSystem>();
    else
        m_graphics = std::make_unique<GlGraphicsSystem>();

    if (choice.m_input == EPlatformBackend_Null)
    {
        m_keyboardMouse = std::make_unique<ScriptedKeyboardMouseDevice>();
        m_controllers = std::make_unique<NullControllerSystem>();
    }
    else
    {
        m_keyboardMouse = std::make_unique<SdlKeyboardMouseDevice>();
        m_controllers = std::make_unique<SdlControllerSystem>();
    }
}

PlatformBackends::~PlatformBackends() = default;

PlatformBackends* GetPlatform()
{
    return s_platform;
}

PlatformBackends* InstallPlatform(PlatformBackends* backends)
{
    PlatformBackends* previous = s_platform;
    s_platform = backends;
    return previous;
}
