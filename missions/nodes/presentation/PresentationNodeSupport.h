#pragma once

// What the presentation nodes share: the check of a file name read from mission data before it is
// made into a path.
#include "missions/graph/MissionNode.h"

#include <cstdint>

/// Whether a name from mission data may be used as a file name: present, at most `maxChars`
/// characters, without "..", without '/' and, unless `folders`, without '\'; with `folders` a '\'
/// may separate folders but not begin the name.
bool IsSafeMissionFileName(const char* name, uint32_t maxChars, bool folders);
