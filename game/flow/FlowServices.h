#pragma once

#include <cstdint>

/// Asks the renderer (when there is one) for a render mode (ERenderMode).
void RequestRenderMode(uint32_t mode);

/// Runs the JobQueue until it is idle, or until the quit bound runs out (one report naming
/// `what`); false when it gave up. Nothing queued is freed here.
bool RunJobsUntilIdle(const char* what);
