#pragma once

#include "core/time/PerfTimer.h"
#include "platform/PlatformBackends.h"
#include "platform/null/NullParts.h"
#include "platform/null/ManualHostClock.h"
#include "platform/null/NullGraphicsSystem.h"
#include "platform/null/NullHostProcess.h"
#include "platform/null/NullWindowSystem.h"

#include <utility>

/// Installs the headless backends of every platform interface for the life of the scope (the
/// manual clock at 10 MHz, seen by PerfTimer), and hands out the typed null backends.
class NullPlatformScope
{
public:
    NullPlatformScope() : NullPlatformScope(MakeNullParts()) {}
    /// Installs the given parts instead; Clock() is then only for a manual clock among them.
    explicit NullPlatformScope(PlatformParts parts)
        : m_backends(std::move(parts)), m_previous(InstallPlatform(&m_backends))
    {
        PerfTimer::QueryFrequency();
    }
    ~NullPlatformScope()
    {
        InstallPlatform(m_previous);
        PerfTimer::QueryFrequency();
    }
    NullPlatformScope(const NullPlatformScope&) = delete;
    NullPlatformScope& operator=(const NullPlatformScope&) = delete;

    ManualHostClock& Clock() { return static_cast<ManualHostClock&>(m_backends.GetClock()); }
    NullHostProcess& Process() { return static_cast<NullHostProcess&>(m_backends.GetProcess()); }
    NullWindowSystem& Windows() { return static_cast<NullWindowSystem&>(m_backends.GetWindowSystem()); }
    NullGraphicsSystem& Graphics() { return static_cast<NullGraphicsSystem&>(m_backends.GetGraphics()); }

private:
    PlatformBackends m_backends;
    PlatformBackends* m_previous;
};
