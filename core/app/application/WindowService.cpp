/*
 * Keeps the two handles given to Init and hands them back unchanged; both read null until then.
 * The registration at the end ties the heap creator to the service number.
 */
#include "core/app/application/WindowService.h"

#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"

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
