/*
 * Builds the mission tree, adds a node for each registered marker, answers questions by mission id
 * and takes the tree down again. Nodes and statuses are kept apart: a node holds the index of its
 * pair in the status table, and a pair can exist without a node. Build must come first, because it
 * puts the root in m_path[0], and RegisterMarker ignores markers while the depth is 0.
 * MarkLevelMissions then records the level's completed missions and lets later markers request
 * their own data. Independent missions live in a separate list, so lookups and teardown handle
 * both places.
 */
#include "missions/progress/MissionProgressTreeService.h"

#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceTable.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/FilmStarter.h"
#include "world/seams/PresentationSeams.h"

#include <cstdio>
#include <cstring>

namespace
{
/// The pair the table starts with when the profile stores none: the root's, in progress.
constexpr MissionStatusPair kBasePair{-1, MissionProgressTreeService::EStatus_InProgress};
} // namespace

MissionProgressTreeService::~MissionProgressTreeService()
{
    Shutdown();
}

// ---- Nodes -------------------------------------------------------------------------------------------

MissionProgressNode* MissionProgressTreeService::NewNode(int32_t kind, int32_t pairIndex)
{
    auto* const node = CreateObjectOfType<MissionProgressNode>(EObjectType_MissionProgressNode);
    if (node == nullptr)
    {
        // Reads the mission id through the pair, so `pairIndex` must already be valid when this is
        // called.
        Refuse("the node pool is full", m_table.At(pairIndex).m_missionId);
        return nullptr;
    }
    node->m_kind = kind;
    node->m_pairIndex = pairIndex;
    ++m_nodeCount;
    return node;
}

// Frees the node, everything below it and the siblings after it. It recurses into children and
// loops over siblings, so the stack grows with the depth of the tree, not with the number of
// missions.
void MissionProgressTreeService::FreeSubtree(MissionProgressNode* node)
{
    while (node != nullptr)
    {
        // Fetched before the node goes back to the pool, after which its links must not be read.
        MissionProgressNode* const next = node->m_nextSibling;
        FreeSubtree(node->m_firstChild);
        node->~MissionProgressNode();
        ObjectPool::Free(EObjectPool_MissionProgressNodes, node);
        --m_nodeCount;
        node = next;
    }
}

// Walks the nodes depth first over the parent links, with no recursion. `top` itself is tested,
// its siblings are not, and a null `top` finds nothing.
MissionProgressNode* MissionProgressTreeService::FindBelow(MissionProgressNode* top, int32_t missionId) const
{
    MissionProgressNode* node = top;
    while (node != nullptr)
    {
        if (IdOf(*node) == missionId)
            return node;
        if (node->m_firstChild != nullptr)
        {
            node = node->m_firstChild;
            continue;
        }
        // Up to the nearest ancestor below `top` with a next sibling.
        while (node != top && node->m_nextSibling == nullptr)
            node = node->m_parent;
        // With A and B below the root and C below A, the search climbs from C to A and goes on to
        // B. Being back at `top` means the whole subtree has been seen.
        node = node == top ? nullptr : node->m_nextSibling;
    }
    return nullptr;
}

MissionProgressNode* MissionProgressTreeService::FindIndependent(int32_t missionId) const
{
    for (int32_t i = 0; i < m_independentCount; ++i)
    {
        if (IdOf(*m_independent[size_t(i)]) == missionId)
            return m_independent[size_t(i)];
    }
    return nullptr;
}

MissionProgressNode* MissionProgressTreeService::FindNode(int32_t missionId) const
{
    // The tree is searched first, so it wins if an independent mission has the same id.
    MissionProgressNode* const inTree = m_depth > 0 ? FindBelow(m_path[0], missionId) : nullptr;
    return inTree != nullptr ? inTree : FindIndependent(missionId);
}

bool MissionProgressTreeService::IsOpen(const MissionProgressNode& node) const
{
    for (int32_t i = 0; i < m_openCount; ++i)
    {
        if (m_open[size_t(i)] == &node)
            return true;
    }
    return false;
}

bool MissionProgressTreeService::IsOnPath(const MissionProgressNode& node) const
{
    for (int32_t i = 0; i < m_depth; ++i)
    {
        if (m_path[size_t(i)] == &node)
            return true;
    }
    return false;
}

void MissionProgressTreeService::RemoveOpen(const MissionProgressNode& node)
{
    for (int32_t i = 0; i < m_openCount; ++i)
    {
        if (m_open[size_t(i)] != &node)
            continue;
        // Later entries move down one place, which keeps the order: A, B, C without A becomes B,
        // C.
        for (int32_t j = i + 1; j < m_openCount; ++j)
            m_open[size_t(j - 1)] = m_open[size_t(j)];
        m_open[size_t(--m_openCount)] = nullptr;
        return;
    }
}

// Reports a full list, table or pool by a count and a line on stderr. It undoes nothing, so the
// caller has to leave out the step that did not fit.
void MissionProgressTreeService::Refuse(const char* what, int32_t missionId)
{
    ++m_refusals;
    std::fprintf(stderr, "Mission progress tree: %s; mission %d is refused\n", what, missionId);
}

// ---- Life cycle --------------------------------------------------------------------------------------

void MissionProgressTreeService::Build()
{
    // Clears an earlier tree first, giving back its requests and nodes before the table they refer
    // to is loaded anew.
    Shutdown();
    std::array<MissionStatusPair, MissionStatusTable::kCapacity> stored{};
    const int32_t count = MissionProfileAccess::Get().ReadStatusPairs(stored.data(), MissionStatusTable::kCapacity);
    m_table.Load(stored.data(), count);
    m_checkpointTable.Clear();
    m_firstMissionGate = MissionProfileAccess::Get().IsFirstMissionPending();
    // Reserved ahead of the root's creation. The outcome is remembered so that Shutdown releases
    // the pool only if it was reserved here.
    m_poolReserved = ObjectPool::Reserve(EObjectPool_MissionProgressNodes, kMaxNodes) != nullptr;
    // The root is tied to pair 0, so the table must not be empty. With nothing stored, the base
    // pair takes that place.
    if (m_table.Count() == 0)
        (void)m_table.FindOrAppend(kBasePair.m_missionId, kBasePair.m_status);
    MissionProgressNode* const root = NewNode(MissionProgressNode::EKind_Root, 0);
    // Without a root the depth stays 0, which the other methods take as having no tree.
    if (root == nullptr)
        return;
    m_path[0] = root;
    m_depth = 1;
}

void MissionProgressTreeService::MarkLevelMissions()
{
    const LevelData& level = LevelData::Get();
    const int32_t count = level.GetLevelCompleteMissionCount();
    for (int32_t n = 0; n < count; ++n)
    {
        const int32_t missionId = level.GetLevelCompleteMission(n);
        const int32_t index = m_table.FindOrAppend(missionId, EStatus_Completed);
        if (index < 0)
            Refuse("the status table is full", missionId);
        else
            m_table.At(index).m_status = EStatus_Completed;
    }
    // From now on RegisterMarker requests data for late markers itself; the call below covers
    // those already in the tree.
    m_levelMarked = true;
    if (m_depth > 0)
        RequestAround(*m_path[0]);
}

// Releases data first, then frees nodes, then clears the tables, since a release needs both the
// node and its mission id. A second call finds depth 0 and empty lists and does no harm.
void MissionProgressTreeService::Shutdown()
{
    if (m_depth > 0)
    {
        for (MissionProgressNode* child = m_path[0]->m_firstChild; child != nullptr; child = child->m_nextSibling)
            Release(*child);
    }
    ReleaseIndependentRequests(nullptr);
    // Kept aside because the path is cleared before the nodes are freed, so no path entry is left
    // pointing at a freed node.
    MissionProgressNode* const root = m_depth > 0 ? m_path[0] : nullptr;
    m_path.fill(nullptr);
    m_depth = 0;
    FreeSubtree(root);
    for (int32_t i = 0; i < m_independentCount; ++i)
    {
        // FreeSubtree follows sibling links, so the link is cut to keep each call to one
        // independent and whatever is below it.
        m_independent[size_t(i)]->m_nextSibling = nullptr;
        FreeSubtree(m_independent[size_t(i)]);
    }
    m_independent.fill(nullptr);
    m_independentCount = 0;
    m_independentInProgress = nullptr;
    m_checkpointNode = nullptr;
    m_deferredCount = 0;
    m_open.fill(nullptr);
    m_openCount = 0;
    m_table.Clear();
    m_checkpointTable.Clear();
    m_firstMissionStarted = false;
    m_firstMissionGate = false;
    m_freeRoamPending = false;
    m_levelMarked = false;
    // Comes after the last node has been returned to the pool.
    if (m_poolReserved)
        ObjectPool::Release(EObjectPool_MissionProgressNodes);
    m_poolReserved = false;
}

// Turns a marker into a node. Duplicates and full lists are dealt with before the node is created,
// so nothing has to be taken back.
void MissionProgressTreeService::RegisterMarker(const MissionStartPoint& point)
{
    if (m_depth == 0)
        return;
    const int32_t missionId = point.m_subMissionId;
    const bool independent = point.m_eventType == MissionProgressNode::EKind_Independent;
    MissionProgressNode* parent = nullptr;
    if (independent)
    {
        // Only the independent list is searched, so an independent may share its id with a mission
        // in the tree.
        if (FindIndependent(missionId) != nullptr)
            return;
        if (m_independentCount >= kMaxIndependent)
        {
            Refuse("the independent list is full", missionId);
            return;
        }
    }
    else
    {
        parent = FindBelow(m_path[0], point.m_missionId);
        // A parent that is not in the tree yet is replaced by the root: a marker naming mission 7
        // before 7 is registered stays directly below the root.
        if (parent == nullptr)
            parent = m_path[0];
        // The search includes the parent itself, so a marker that names its own, already
        // registered mission as parent is dropped too.
        if (FindBelow(parent, missionId) != nullptr)
            return;
    }
    // Unavailable is meant for a new pair; a mission the profile already stored keeps its saved
    // status.
    const int32_t pairIndex = m_table.FindOrAppend(missionId, EStatus_Unavailable);
    if (pairIndex < 0)
    {
        Refuse("the status table is full", missionId);
        return;
    }
    MissionProgressNode* const node = NewNode(point.m_eventType, pairIndex);
    if (node == nullptr)
        return;
    node->m_name = point.m_missionName;
    node->SetFilmName(point.m_filmName);
    node->m_position = point.m_position;
    node->m_flags = point.m_flags;
    node->m_icon = point.m_icon;
    if (independent)
    {
        // Independents get no parent or sibling link and make no request here;
        // RequestAvailableIndependents handles them.
        m_independent[size_t(m_independentCount++)] = node;
        return;
    }
    node->AttachTo(*parent);
    // A marker that comes with its mission after the level's start (free roam's, loaded with the
    // level) of a mission a loaded save holds open asks for its data as the start would have.
    // Not while a mission runs: its start released the other missions' data.
    if (m_levelMarked && parent == m_path[0] && m_depth == 1 && m_openCount == 0)
        RequestOrDefer(*node);
}

void MissionProgressTreeService::SetMarkerMatrix(int32_t missionId, const Matrix44& matrix)
{
    // An unknown id is ignored, so the marker has to be registered before its matrix arrives.
    if (MissionProgressNode* const node = FindNode(missionId))
    {
        node->m_markerMatrix = matrix;
        node->m_hasMatrix = true;
    }
}

// ---- Queries -----------------------------------------------------------------------------------------

int32_t MissionProgressTreeService::GetCurrentMissionValue() const
{
    const MissionProgressNode* const current = CurrentNode();
    // With the base pair the root's own id is -1, so having no tree and having no mission under
    // way then give the same answer.
    return current != nullptr ? IdOf(*current) : -1;
}

int32_t MissionProgressTreeService::GetMissionStatus(int32_t missionId) const
{
    // Asks the table, not the nodes, so missions whose marker has not been registered get an
    // answer too. -1 means no pair.
    const int32_t index = m_table.Find(missionId);
    return index >= 0 ? m_table.At(index).m_status : -1;
}

bool MissionProgressTreeService::IsMissionRunning(int32_t missionId) const
{
    switch (GetMissionStatus(missionId))
    {
    case EStatus_InProgress:
        return true;
    case -1:
    case EStatus_Available:
    case EStatus_Unavailable:
        return false;
    default:
    {
        // The remaining statuses do not settle the question: a completed or ending mission can
        // still be loaded, so the mission system decides.
        const auto* const missions = GetService<MissionSystem>(EWorldService_MissionSystem);
        return missions != nullptr && missions->IsMissionActive(missionId);
    }
    }
}

int32_t MissionProgressTreeService::GetMissionKind(int32_t missionId) const
{
    const MissionProgressNode* const node = FindNode(missionId);
    return node != nullptr ? node->m_kind : -1;
}

bool MissionProgressTreeService::IsMarkerShown(int32_t missionId) const
{
    const MissionProgressNode* const node = FindNode(missionId);
    return node != nullptr && node->Has(MissionProgressNode::kShowMarker);
}

TextRef MissionProgressTreeService::GetCurrentMissionText() const
{
    const MissionProgressNode* const current = CurrentNode();
    if (current == nullptr)
        return TextRef{};
    const bool unnamed = current->m_name.GetTextId() == TextRef::kNone && current->m_name.GetPlainText() == nullptr;
    // An unnamed first-look marker borrows the name of its story line in slot 1; the depth test
    // makes sure that slot is filled.
    if (current->m_kind == MissionProgressNode::EKind_Marker && unnamed && m_depth > 1)
        return m_path[1]->m_name;
    return current->m_name;
}

bool MissionProgressTreeService::MissionHasPreview(int32_t missionId) const
{
    const MissionProgressNode* const node = FindNode(missionId);
    return node != nullptr && node->HasFilm();
}

// With `once` set, a film already shown is not played again; without it the film can be repeated.
// The result is whatever the film starter reports.
bool MissionProgressTreeService::PlayMissionPreview(int32_t missionId, bool once)
{
    MissionProgressNode* const node = FindNode(missionId);
    if (node == nullptr || !node->HasFilm() || (once && node->m_previewShown))
        return false;
    // Set before the name is checked and the film started, so a film that does not start still
    // counts as shown.
    node->m_previewShown = true;
    // The film is a file of the film folder, named without a folder of its own.
    const char* const film = node->m_filmName;
    if (std::strpbrk(film, "/\\:") != nullptr || film[0] == '.')
        return false;
    char path[kPreviewPathChars];
    // The joined path is cut to the buffer if folder and name together are too long.
    std::snprintf(path, sizeof path, "%s%s", kPreviewFolder, film);
    return FilmStarter::Play(path, false, false);
}

bool MissionProgressTreeService::IsDataRequested(int32_t missionId) const
{
    const MissionProgressNode* const node = FindNode(missionId);
    // True means the data was asked for, not that it has finished loading.
    return node != nullptr && node->m_dataRequested;
}

bool MissionProgressTreeService::IsDeferred(int32_t missionId) const
{
    const MissionProgressNode* const node = FindNode(missionId);
    // Passes the node to the overload that searches the deferred list; an unknown id counts as not
    // deferred.
    return node != nullptr && IsDeferred(*node);
}
