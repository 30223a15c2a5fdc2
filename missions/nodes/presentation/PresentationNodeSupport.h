#pragma once

// What the presentation nodes share: their pool, the registration of a node class and the check of
// a file name read from mission data before it is made into a path.
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "missions/graph/MissionNode.h"

#include <cstdint>

/// The presentation nodes' pool.
constexpr int kPresentationNodePool = 38;

/// Whether a name from mission data may be used as a file name: present, at most `maxChars`
/// characters, without "..", without '/' and, unless `folders`, without '\'; with `folders` a '\'
/// may separate folders but not begin the name.
bool IsSafeMissionFileName(const char* name, uint32_t maxChars, bool folders);

/// Registers Class's creator under its object type in the presentation pool.
template <typename Class>
void RegisterPresentationNode()
{
    RegisterObjectType(&CreateInPool<Class, kPresentationNodePool, MissionNode>, Class::kObjectType);
    DeclarePooledType<Class>(kPresentationNodePool);
}
