#pragma once

#include "core/time/PerfTimer.h"
#include "platform/PlatformBackends.h"
#include "platform/null/NullParts.h"
#include "platform/null/ManualHostClock.h"

#include <cstdint>

/// Installs headless platform backends whose manual clock runs at the given frequency, for
/// the life of the scope, and makes PerfTimer see that frequency.
class ManualClockScope
{
public:
    explicit ManualClockScope(int64_t frequency = ManualHostClock::kDefaultFrequency)
        : m_backends(MakeNullParts()), m_previous(InstallPlatform(&m_backends))
    {
        Clock().SetFrequency(frequency);
        PerfTimer::QueryFrequency();
    }

    ~ManualClockScope()
    {
        InstallPlatform(m_previous);
        PerfTimer::QueryFrequency();
    }

    ManualClockScope(const ManualClockScope&) = delete;
    ManualClockScope& operator=(const ManualClockScope&) = delete;

    ManualHostClock& Clock() { return static_cast<ManualHostClock&>(m_backends.GetClock()); }

private:
    PlatformBackends m_backends;
    PlatformBackends* m_previous;
};
