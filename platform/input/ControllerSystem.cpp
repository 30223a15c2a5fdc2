/*
 * Keeps a non-owning pointer to the installed controllers, which take precedence; without one,
 * each lookup asks the current platform backends again, so that fallback is never cached.
 */
#include "platform/input/ControllerSystem.h"

#include "platform/PlatformBackends.h"

namespace
{
ControllerSystem* s_controllers = nullptr;
}

ControllerSystem* InstallControllerSystem(ControllerSystem* controllers)
{
    ControllerSystem* const previous = s_controllers;
    s_controllers = controllers;
    return previous;
}

ControllerSystem* GetControllerSystem()
{
    if (s_controllers != nullptr)
        return s_controllers;
    PlatformBackends* const platform = GetPlatform();
    return platform != nullptr ? &platform->GetControllers() : nullptr;
}
