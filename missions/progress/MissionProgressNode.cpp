/*
 * Fills and links the nodes of the mission tree, and registers their type during static
 * initialisation with a creator bound to the node pool.
 */
#include "missions/progress/MissionProgressNode.h"

#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"

#include <cstring>

void MissionProgressNode::SetFilmName(const char* name)
{
    m_filmName[0] = '\0';
    if (name == nullptr)
        return;
    // strncpy writes no terminator when the name fills the room, so the last byte is set by hand.
    std::strncpy(m_filmName, name, kFilmNameBytes - 1);
    m_filmName[kFilmNameBytes - 1] = '\0';
}

void MissionProgressNode::AttachTo(MissionProgressNode& parent)
{
    m_parent = &parent;
    // Cleared because the node becomes the last child; the walk to the end keeps children in the
    // order they were attached.
    m_nextSibling = nullptr;
    MissionProgressNode** link = &parent.m_firstChild;
    while (*link != nullptr)
        link = &(*link)->m_nextSibling;
    *link = this;
}

static const StaticRegistration s_registration{[] {
    RegisterObjectType(&CreateInPool<MissionProgressNode, EObjectPool_MissionProgressNodes>,
                       EObjectType_MissionProgressNode);
    DeclarePooledType<MissionProgressNode>(EObjectPool_MissionProgressNodes);
}};
