#include "platform/PlatformBackends.h"

#include "platform/AudioSystem.h"
#include "platform/ControllerSystem.h"
#include "platform/GraphicsSystem.h"
#include "platform/HostClock.h"
#include "platform/HostFileSystem.h"
#include "platform/HostProcess.h"
#include "platform/KeyboardMouseDevice.h"
#include "platform/VideoSystem.h"
#include "platform/WindowSystem.h"

#include <utility>

namespace
{
PlatformBackends* s_platform = nullptr;
}

PlatformParts::PlatformParts() = default;
PlatformParts::~PlatformParts() = default;
PlatformParts::PlatformParts(PlatformParts&&) noexcept = default;
PlatformParts& PlatformParts::operator=(PlatformParts&&) noexcept = default;

PlatformBackends::PlatformBackends(PlatformParts parts) : m_parts(std::move(parts))
{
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
