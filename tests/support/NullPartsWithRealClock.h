#pragma once

#include "platform/PlatformBackends.h"
#include "platform/null/NullParts.h"
#include "platform/posix/PosixHostClock.h"

#include <memory>

/// The headless backends with the host's real clock, for game runs in which time must pass while
/// the window stays in front.
inline PlatformParts NullPartsWithRealClock()
{
    PlatformParts parts = MakeNullParts();
    parts.m_clock = std::make_unique<PosixHostClock>();
    return parts;
}
