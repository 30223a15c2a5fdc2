/*
 * Builds a mission's nodes in record order, hands each its property block and starts the first.
 * The index is the link between record, node and block, so records without a class keep an empty
 * entry. CreateNodes must come before InitialiseNodes, since that takes the list from the table.
 */
#include "missions/graph/MissionNodeGraph.h"

#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "missions/files/MissionNodeTypes.h"
#include "missions/files/MissionTables.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/MissionNode.h"
#include "missions/graph/MissionNodeList.h"

bool CreateNodes(MissionNodeTable& table, WireCollectionTable& wires)
{
    // A list from an earlier call goes first, as the table is about to get a new one.
    DestroyNodes(table, wires);
    MissionNodeList* const list = CreateObjectOfType<MissionNodeList>(EObjectType_MissionNodeList);
    if (list == nullptr)
        return false;
    const uint32_t count = table.Count();
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t type = table.GetType(i);
        const int32_t objectType = MissionNodeTypeToClass(type);
        MissionNode* const node =
            objectType == kNoClassObjectType ? nullptr : CreateObjectOfType<MissionNode>(objectType);
        if (node != nullptr)
            node->SetName(MissionNodeTypeName(type));
        // A null node is added too, to keep later indices in step with their records.
        if (!list->Add(node))
        {
            DeleteObject(node);
            break;
        }
    }
    table.SetNodeList(list);
    wires.SetNodeList(list);
    return true;
}

void InitialiseNodes(MissionNodeTable& table, WireCollectionTable& wires, PropertyReader& reader,
                     MissionInstance* mission)
{
    MissionNodeList* const list = table.GetNodeList();
    if (list == nullptr)
        return;
    reader.Rewind();
    for (int32_t i = 0; i < list->Count(); ++i)
    {
        if (MissionNode* const node = list->Get(i))
        {
            wires.SetCurrentOwner(node);
            node->Initialise(reader, mission, table.GetWordA(uint32_t(i)), table.GetWordB(uint32_t(i)));
            wires.SetCurrentOwner(nullptr);
        }
        // Advanced for empty entries as well: if record 1 has no node, record 2 still reads block
        // 2.
        reader.NextBlock();
    }
}

bool StartMission(MissionNodeTable& table)
{
    MissionNodeList* const list = table.GetNodeList();
    MissionNode* const first = list != nullptr ? list->Get(0) : nullptr;
    if (first == nullptr)
        return false;
    first->Start();
    return true;
}

void DestroyNodes(MissionNodeTable& table, WireCollectionTable& wires)
{
    MissionNodeList* const list = table.GetNodeList();
    // Both tables let go of the list before it is deleted, so an OnStop run by its destructor
    // cannot reach it through them.
    table.SetNodeList(nullptr);
    wires.SetNodeList(nullptr);
    DeleteObject(list);
}
