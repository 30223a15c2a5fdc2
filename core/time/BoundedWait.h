#pragma once

#include "core/app/application/DevReport.h"
#include "core/time/PerfTimer.h"

#include <cstdint>

/// Calls `poll` until it answers true or `seconds` of performance-counter time have passed since
/// the first call. True when the poll answered true; false when the bound ran out, after one
/// report naming `what`. For waits on reads and jobs that may never finish (a file that stays
/// unreadable), where waiting for ever would hang the game.
template <typename Poll>
bool WaitBounded(Poll&& poll, const char* what, float seconds)
{
    const int64_t start = PerfTimer::GetCounter();
    const int64_t bound = PerfTimer::SecondsToTicks(seconds);
    while (!poll())
    {
        if (PerfTimer::GetCounter() - start >= bound)
        {
            TAMSOL_DEV_REPORT("gave up waiting for %s after %.0f s\n", what, double(seconds));
            return false;
        }
    }
    return true;
}
