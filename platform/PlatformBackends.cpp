/*
 * Keeps the process's current set of platform backends behind one plain pointer, and takes over
 * the parts that a set is built from.
 */
#include "platform/PlatformBackends.h"

#include "platform/audio/AudioSystem.h"
#include "platform/files/HostFileSystem.h"
#include "platform/graphics/GraphicsSystem.h"
#include "platform/host/HostClock.h"
#include "platform/host/HostProcess.h"
#include "platform/host/WindowSystem.h"
#include "platform/input/ControllerSystem.h"
#include "platform/input/KeyboardMouseDevice.h"
#include "platform/video/VideoSystem.h"

#include <utility>

namespace
{
// Not owned: installing another set deletes nothing, so a set must be replaced or cleared here
// before it is destroyed.
PlatformBackends* s_platform = nullptr;
}

// Defined here because the header only forward-declares the backend types, and unique_ptr needs
// the full type to delete its object.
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
