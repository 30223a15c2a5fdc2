/*
 * Keeps the window and instance handles given to Init and hands them back unchanged; a static
 * registration makes it available as a service.
 */
#include "core/WindowService.h"

#include "core/ObjectCreators.h"
#include "core/ServiceIds.h"
#include "core/ServiceRegistry.h"
#include "core/StaticRegistration.h"

void WindowService::Init(WindowHandle window, InstanceHandle instance)
{
    m_window = window;
    m_instance = instance;
}

WindowHandle WindowService::Window() const
{
    return m_window;
}

InstanceHandle WindowService::Instance() const
{
    return m_instance;
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<WindowService>, EService_WindowService);
}};
