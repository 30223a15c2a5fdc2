#pragma once

// What the logic nodes read of the game around them: the world-step clock in seconds, the game's
// shared random numbers, the progress tree and the registration of a node class.
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "missions/graph/MissionNode.h"

#include <cstdint>

class MissionProgressTree;

/// The logic nodes' pools: the fail node has one of its own.
enum ELogicNodePool : int
{
    ELogicNodePool_Logic = 38,
    ELogicNodePool_FailMission = 39,
};

/// The world steps taken, in seconds (0 without the clock).
float LogicNow();
/// A fresh number of the game's shared generator (0 without it).
uint32_t LogicRandom();
/// The progress tree, or null outside its life.
MissionProgressTree* LogicTree();
/// Whether blocking instances still wait for their world objects.
bool IsBlockingInstancePending();

/// Registers Class's creator under its object type in pool Pool.
template <typename Class, int Pool>
void RegisterLogicNode()
{
    RegisterObjectType(&CreateInPool<Class, Pool, MissionNode>, Class::kObjectType);
    DeclarePooledType<Class>(Pool);
}
