#pragma once

#include "platform/PlatformBackends.h"

/// Every platform interface on its headless backend: the manual clock, files in memory, the
/// scripted process, window system and input devices, and the recording graphics system.
PlatformParts MakeNullParts();
