/*
 * Buffers adds and removes in a fixed array, then replays them on the list, so the list keeps its
 * shape while RunDue walks it. The registered flag of a node changes when the operation is queued,
 * the list only at ApplyPending.
 */
#include "missions/graph/ActiveNodeSet.h"

#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "missions/graph/MissionNodeList.h"

#include <cstdio>

ActiveNodeSet::ActiveNodeSet() : m_list(CreateObjectOfType<MissionNodeList>(EObjectType_ActiveNodeList))
{
}

ActiveNodeSet::~ActiveNodeSet()
{
    // The list holds nodes the mission's node list owns: forget them before it goes.
    if (m_list != nullptr)
        m_list->Forget();
    DeleteObject(m_list);
}

bool ActiveNodeSet::Queue(EActiveNodeOperation operation, MissionNode* node)
{
    if (m_pendingCount >= kQueueCapacity)
    {
        std::fprintf(stderr, "Mission active node queue full: %d operations; one is refused\n", kQueueCapacity);
        return false;
    }
    m_pending[m_pendingCount] = Pending{operation, node};
    ++m_pendingCount;
    return true;
}

void ActiveNodeSet::ApplyPending()
{
    // Replayed in queue order: an add followed by a remove of the same node leaves it out of the
    // list.
    for (int32_t i = 0; i < m_pendingCount; ++i)
    {
        if (m_list == nullptr)
            break;
        if (m_pending[i].m_operation == EActiveNodeOperation_Add)
            m_list->Add(m_pending[i].m_node);
        else
            m_list->FindAndRemove(m_pending[i].m_node);
    }
    // Emptied even when there is no list, or the queue would fill up and refuse everything.
    m_pendingCount = 0;
}

void ActiveNodeSet::RunDue()
{
    if (m_list != nullptr)
        m_list->UpdateDue();
}

void ActiveNodeSet::Clear()
{
    if (m_list != nullptr)
        m_list->Forget();
    m_pendingCount = 0;
}
