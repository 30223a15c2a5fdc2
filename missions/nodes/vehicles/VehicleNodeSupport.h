#pragma once

// What the vehicle nodes share: the behaviour manager that hands out the vehicle AI's pilots and
// the registration of a node class under its object type and pool.
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "missions/graph/MissionNode.h"

class AiBehaviourManagerService;

/// The behaviour manager (service 170), or null.
AiBehaviourManagerService* Behaviours();

/// Registers Class's creator under its object type in its pool.
template <typename Class>
void RegisterVehicleNode()
{
    RegisterObjectType(&CreateInPool<Class, Class::kPool, MissionNode>, Class::kObjectType);
    DeclarePooledType<Class>(Class::kPool);
}
