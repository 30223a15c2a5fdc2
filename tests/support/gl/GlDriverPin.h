#pragma once

/// Keeps the OpenGL driver modules loaded until the process ends. Mesa unloads its DRI driver
/// when the display connection closes; the allocations the driver leaves behind at exit then
/// have stacks in no module, which no leak suppression can name. Pinned, their stacks name the
/// driver, which scripts/lsan.supp suppresses. Call once a context exists.
/// Also keeps one connection to the X display open to the end (see `KeepDisplayConnected`).
void KeepGlDriverLoaded();

/// Opens one connection to the X display the program runs on, once, and keeps it to the end. An X
/// server resets itself when its last client leaves, and while it resets it refuses new clients:
/// a test that closes its window system and the next one that opens it again would race with that
/// reset, and a window system refused by the X server falls back to drawing off screen. Held
/// open, the server never sees its last client leave. Nothing happens without a display.
void KeepDisplayConnected();
