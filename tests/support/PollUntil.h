#pragma once

#include "tests/support/HangGuard.h"

#include <chrono>
#include <thread>

/// Polls until `settled` answers true and gives the number of polls it took. A streamed read
/// runs on another thread, so the wait is measured in time, not in polls: on a busy machine a
/// count of polls can run out while the read is still writing into its buffer. A wait past
/// the hang guard's limit ends the program with a message naming `what`.
template <class Settled>
int PollUntil(const char* what, Settled settled)
{
    HangGuard guard(what);
    int polls = 0;
    while (!settled())
    {
        ++polls;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return polls;
}
