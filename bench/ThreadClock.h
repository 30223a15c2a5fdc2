#pragma once

// The processor time of the calling thread, and the world step that per-step costs are a share of.
#include <ctime>

/// One world step at 120 Hz, seconds.
inline constexpr double kWorldStepSeconds = 1.0 / 120.0;

inline double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}
