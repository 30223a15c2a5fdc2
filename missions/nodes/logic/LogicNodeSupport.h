#pragma once

// What the logic nodes read of the game around them: the world-step clock in seconds, the game's
// shared random numbers and the progress tree.
#include "missions/graph/MissionNode.h"

#include <cstdint>

class MissionProgressTree;

/// The world steps taken, in seconds (0 without the clock).
float LogicNow();
/// A fresh number of the game's shared generator (0 without it).
uint32_t LogicRandom();
/// The progress tree, or null outside its life.
MissionProgressTree* LogicTree();
/// Whether blocking instances still wait for their world objects.
bool IsBlockingInstancePending();
