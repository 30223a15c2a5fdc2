#pragma once

// Ends a game run as its player quits. A run that waits for something in play posts the quit once
// that has come and bounds itself with a generous frame limit, so that a busy machine's long
// loading cannot use the run up before play has shown what the run checks.
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/time/EventDispatcher.h"

/// A generous frame bound for runs that end by their quit.
inline constexpr const char* kRunQuitFrameBound = "6000";

/// Posts "quit" once per run; `posted` keeps whether it was.
inline void PostRunQuit(bool& posted)
{
    if (posted)
        return;
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
    {
        events->Post("quit");
        posted = true;
    }
}
