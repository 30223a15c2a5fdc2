#include "platform/PlatformBackends.h"

#include "platform/null/ManualHostClock.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "platform/posix/PosixHostClock.h"
#include "platform/posix/PosixHostFileSystem.h"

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
