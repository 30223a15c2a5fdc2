#pragma once

/// Keeps the OpenGL driver modules loaded until the process ends. Mesa unloads its DRI driver
/// when the display connection closes; the allocations the driver leaves behind at exit then
/// have stacks in no module, which no leak suppression can name. Pinned, their stacks name the
/// driver, which scripts/lsan.supp suppresses. Call once a context exists.
void KeepGlDriverLoaded();
