/*
 * Holds nodes in a flat array with a tick counter and an interval beside each. The same class
 * serves as the owning list, whose destructor deletes the nodes, and as the active list, which
 * must be emptied with Forget before it is destroyed.
 */
#include "missions/graph/MissionNodeList.h"

#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "missions/graph/MissionNode.h"

#include <cstdio>

MissionNodeList::~MissionNodeList()
{
    // A node still running holds registrations in the world (listeners, hazards, camera modes):
    // it lets go of them first, while every node still exists.
    m_releasing = true;
    for (int32_t i = 0; i < m_count; ++i)
    {
        if (m_entries[i].m_node != nullptr)
            m_entries[i].m_node->ReleaseBeforeDeletion();
    }
    for (int32_t i = 0; i < m_count; ++i)
    {
        DeleteObject(m_entries[i].m_node);
        m_entries[i].m_node = nullptr;
    }
    m_count = 0;
}

bool MissionNodeList::FindAndRemove(const MissionNode* node)
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        if (m_entries[i].m_node == node)
            return RemoveAt(i);
    }
    return false;
}

bool MissionNodeList::RemoveAt(int32_t index)
{
    if (index < 0 || index >= m_count)
        return false;
    // Removal does not keep the order: taking index 1 from A, B, C leaves A, C only because C
    // moves down. Removing from a list addressed by node index would therefore break its wire
    // targets. The node itself is not deleted.
    m_entries[index] = m_entries[m_count - 1];
    --m_count;
    return true;
}

bool MissionNodeList::Add(MissionNode* node)
{
    if (m_count >= kCapacity)
    {
        std::fprintf(stderr, "Mission node list full: %d entries; the node is not added\n", kCapacity);
        return false;
    }
    m_entries[m_count] = Entry{0, 1, node};
    ++m_count;
    return true;
}

MissionNode* MissionNodeList::Get(int32_t index) const
{
    return index >= 0 && index < m_count ? m_entries[index].m_node : nullptr;
}

void MissionNodeList::UpdateDue()
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        // The reference stays valid during Update because nodes started or stopped there only
        // queue their change.
        Entry& entry = m_entries[i];
        ++entry.m_ticks;
        // Ticks are at least 1 here, so an interval of 0 or less never matches and the node is not
        // updated again. A new entry, with interval 1, is due on the first call.
        if (entry.m_ticks != entry.m_interval)
            continue;
        if (entry.m_node != nullptr && entry.m_node->IsRegistered())
            entry.m_interval = entry.m_node->Update();
        entry.m_ticks = 0;
    }
}

void MissionNodeList::DrawAll(TextQuadTarget* view)
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        if (m_entries[i].m_node != nullptr)
            m_entries[i].m_node->Draw(view);
    }
}

// Both object types create the same class from one pool, so owning and active lists share its
// room.
static const StaticRegistration s_registration{[] {
    RegisterObjectType(&CreateInPool<MissionNodeList, EObjectPool_MissionNodeLists>, EObjectType_MissionNodeList);
    RegisterObjectType(&CreateInPool<MissionNodeList, EObjectPool_MissionNodeLists>, EObjectType_ActiveNodeList);
    DeclarePooledType<MissionNodeList>(EObjectPool_MissionNodeLists);
}};
