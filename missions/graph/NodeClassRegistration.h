#pragma once

// The registration of a mission node class: its creator under its object type, making its nodes in
// one of the mission node pools (EObjectPool_MissionNodesA, B or C).
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "missions/graph/MissionNode.h"

/// Registers Class's creator under its object type in pool Pool: part of the static registration
/// of the class's file.
template <typename Class, int Pool>
void RegisterNodeClass()
{
    RegisterObjectType(&CreateInPool<Class, Pool, MissionNode>, Class::kObjectType);
    DeclarePooledType<Class>(Pool);
}
