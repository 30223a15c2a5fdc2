#pragma once

#include "platform/host/WindowSystem.h"

#include <string>
#include <vector>

/// True when the program loads; the start-up clears it before the window is made, so the game
/// runs full screen. The graphics device, the input devices and the display options read it.
extern bool WindowedMode;

/// Set while the frame loop runs; the window procedure handles size changes only then.
extern bool MainLoopRunning;

/// The game window from the moment it exists until it is destroyed; null otherwise. The sound
/// device reads it.
extern WindowHandle MainWindowHandle;

/// The program's arguments as the start-up split them, narrowed to 8-bit (UTF-8) text; the
/// first is the program path as it was started.
extern std::vector<std::string> ProgramArguments;
