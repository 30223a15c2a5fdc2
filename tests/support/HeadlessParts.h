#pragma once

#include "platform/PlatformBackends.h"
#include "platform/null/NullParts.h"
#include "platform/posix/PosixHostClock.h"
#include "platform/posix/PosixHostFileSystem.h"
#include "platform/posix/PosixHostProcess.h"

#include <memory>

/// The platform without a window, graphics or input (all headless), and with the host services
/// (clock, files, process) on POSIX when `host` is the real backend, or headless too: the manual
/// clock, files in memory, the scripted process.
inline PlatformParts HeadlessParts(EPlatformBackend host)
{
    PlatformParts parts = MakeNullParts();
    if (host == EPlatformBackend_Real)
    {
        parts.m_clock = std::make_unique<PosixHostClock>();
        parts.m_fileSystem = std::make_unique<PosixHostFileSystem>();
        parts.m_process = std::make_unique<PosixHostProcess>();
    }
    return parts;
}
