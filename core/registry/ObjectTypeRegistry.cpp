#include "core/registry/ObjectTypeRegistry.h"

ObjectTypeRegistry::Table& ObjectTypeRegistry::Instance()
{
    // Constant-initialised and never destroyed: ready before any static initialiser registers.
    static constinit Table table;
    return table;
}

bool RegisterObjectType(ObjectCreator creator, int typeNumber)
{
    return ObjectTypeRegistry::Instance().Register(creator, typeNumber);
}

void* CreateObjectOfType(int typeNumber)
{
    return ObjectTypeRegistry::Instance().Create(typeNumber);
}
