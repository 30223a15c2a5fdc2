/*
 * Turns actor records into entity instances in two passes: all are made first, then configured
 * from their property blocks. Records, list entries and property blocks correspond by index, which
 * is why a record without an instance still takes up a null entry.
 */
#include "missions/system/MissionActorInstances.h"

#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "missions/files/MissionNodeTypes.h"
#include "missions/files/MissionTables.h"
#include "missions/files/PropertyReader.h"
#include "world/EntityInstance.h"

#include <cstdio>

void CreateInstances(MissionActorTable& table)
{
    ReleaseInstances(table);
    const uint32_t count = table.Count();
    for (uint32_t i = 0; i < count && i < MissionActorTable::kMaxInstances; ++i)
    {
        const int32_t objectType = MissionActorTypeToClass(table.GetType(i)).m_objectType;
        // A type without a registered creator gives a null entry silently; a creator that yields
        // nothing is reported below.
        const bool hasClass = objectType != kNoClassObjectType && ObjectTypeRegistry::Instance().HasCreator(objectType);
        EntityInstance* const instance = hasClass ? CreateObjectOfType<EntityInstance>(objectType) : nullptr;
        if (hasClass && instance == nullptr)
            std::fprintf(stderr, "Mission actor %u: no room left for an instance of type %d; it is left out\n",
                         unsigned(i), int(objectType));
        table.AddInstance(instance);
    }
}

void InitialiseInstances(MissionActorTable& table, PropertyReader& reader, MissionInstance* mission)
{
    reader.Rewind();
    for (uint32_t i = 0; i < table.InstanceCount(); ++i)
    {
        if (EntityInstance* const instance = table.GetInstance(int32_t(i)))
            instance->Create(reader, table.GetActorWord(i), table.GetWordA(i), table.GetWordB(i), mission);
        // Moves on for null entries too: without this, the instances after a gap would read their
        // neighbour's properties.
        reader.NextBlock();
    }
}

void ReleaseInstances(MissionActorTable& table)
{
    // Deleted last to first: an instance may refer to an earlier one while it goes.
    for (uint32_t i = table.InstanceCount(); i > 0; --i)
        DeleteObject(table.GetInstance(int32_t(i - 1)));
    // Emptied last, as the loop above reads its pointers from the list.
    table.ClearInstances();
}
