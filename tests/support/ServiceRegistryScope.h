#pragma once

#include "core/registry/ServiceRegistry.h"

/// Keeps the service creators as they were when the scope began and puts them back at its end,
/// so that a test may register fakes for any service number without touching later tests.
class ServiceRegistryScope
{
public:
    ServiceRegistryScope() : m_saved(ServiceRegistry::Instance()) {}
    ~ServiceRegistryScope() { ServiceRegistry::Instance() = m_saved; }
    ServiceRegistryScope(const ServiceRegistryScope&) = delete;
    ServiceRegistryScope& operator=(const ServiceRegistryScope&) = delete;

private:
    ServiceRegistry::Table m_saved;
};
