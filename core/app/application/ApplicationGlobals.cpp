/*
 * Defines the process-wide start-up state with the values it has before any start-up code runs.
 */
#include "core/app/application/ApplicationGlobals.h"

bool WindowedMode = true;
bool MainLoopRunning = false;
WindowHandle MainWindowHandle = nullptr;
std::vector<std::string> ProgramArguments;
