#pragma once

// The vocabulary of a mission file's type bytes: the name each node type byte carries, and the
// class (object type and name) each actor type byte selects.
#include <cstdint>

/// The name of a node type byte; "Oh bugger!" for a byte without a name.
const char* MissionNodeTypeName(uint8_t type);
/// The node type byte of a name (compared exactly), or -1.
int32_t FindMissionNodeType(const char* name);

/// The object type of the class no type byte selects.
inline constexpr int32_t kNoClassObjectType = 336;

/// The object type of the node class a node type byte selects (kNoClassObjectType for none; the
/// network bytes select types that have no class registered).
int32_t MissionNodeTypeToClass(uint8_t type);

/// The actor type byte's class: its object type (336 for none) and its class name (null for a
/// byte without a class, and for 133, which names a type without a class).
struct MissionActorClass
{
    int32_t m_objectType = kNoClassObjectType;
    const char* m_className = nullptr;
};
MissionActorClass MissionActorTypeToClass(uint8_t type);
/// The actor type byte of a class name (compared exactly), or -1.
int32_t FindMissionActorType(const char* className);
