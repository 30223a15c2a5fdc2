// Which missions' data the tree asks the spooler for, and the start markers it shows on the map.
#include "missions/progress/MissionProgressTreeService.h"

#include "core/registry/ServiceTable.h"
#include "core/text/StringTableManager.h"
#include "ui/hud/HudScreen.h"
#include "ui/hud/OverlayManager.h"
#include "world/GameWorld.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/Spooling/TextTableChunkManager.h"
#include "world/WorldServiceIds.h"

#include <cstdint>
#include <limits>

namespace
{
SpoolableResourceManager* Spooler()
{
    return GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
}

/// Mission ids the spooler can name (its ids are 16 bits wide).
bool IsSpoolableId(int32_t missionId)
{
    return missionId >= 0 && missionId <= int32_t(std::numeric_limits<uint16_t>::max());
}
} // namespace

// Asks the spooler for the mission and, where the package has one, its localisation. It tests
// neither status nor distance; RequestOrDefer does that for automatic requests.
void MissionProgressTreeService::Request(MissionProgressNode& node)
{
    if (node.Has(MissionProgressNode::kNeverStream))
        return;
    const int32_t missionId = IdOf(node);
    // The id is checked before it is narrowed: 65536 would wrap to 0 and name another mission. The
    // root's -1 is turned away here as well.
    if (SpoolableResourceManager* const spooler = Spooler(); spooler != nullptr && IsSpoolableId(missionId))
    {
        const SpoolPosition at{node.m_position.x, node.m_position.z};
        const auto id = uint16_t(missionId);
        spooler->RequestEntity(EResourceKind_Mission, id, &at, ERequestMode_Pinned);
        // Release repeats this test, so the localisation is given back under the same condition it
        // was asked for.
        if (spooler->IsInPackage(EResourceKind_Localisation, id))
            spooler->RequestEntity(EResourceKind_Localisation, id, &at, ERequestMode_Pinned);
    }
    node.m_dataRequested = true;
}

void MissionProgressTreeService::Release(MissionProgressNode& node)
{
    // Only what the tree asked for is given back: a count it never raised is not its to lower.
    if (node.Has(MissionProgressNode::kNeverStream) || !node.m_dataRequested)
        return;
    const int32_t missionId = IdOf(node);
    if (SpoolableResourceManager* const spooler = Spooler(); spooler != nullptr && IsSpoolableId(missionId))
    {
        const auto id = uint16_t(missionId);
        spooler->ReleaseEntity(EResourceKind_Mission, id, nullptr, ERequestMode_Pinned);
        if (spooler->IsInPackage(EResourceKind_Localisation, id))
            spooler->ReleaseEntity(EResourceKind_Localisation, id, nullptr, ERequestMode_Pinned);
    }
    node.m_dataRequested = false;
}

// Compares squared values, so no root is taken. The distance is also handed back for the deferred
// list; it stays 0 when there is no player to measure from.
bool MissionProgressTreeService::IsFar(const MissionProgressNode& node, float& squaredDistance) const
{
    squaredDistance = 0.0f;
    const GameWorld* const world = GameWorld::Get();
    Vector4 player;
    // Without a player nobody stands near the mission.
    if (world == nullptr || !world->GetPlayerPosition(player))
        return true;
    const float dx = player.x - node.m_position.x;
    const float dy = player.y - node.m_position.y;
    const float dz = player.z - node.m_position.z;
    squaredDistance = dx * dx + dy * dy + dz * dz;
    const SpoolableResourceManager* const spooler = Spooler();
    const int32_t missionId = IdOf(node);
    const float loadTime =
        spooler != nullptr && missionId >= 0 ? spooler->EstimateLoadTime(uint32_t(missionId)) : 0.0f;
    // The load time is used as a distance: a load time of 20 puts the limit at 400 plus
    // kFarMargin. Without a spooler or a valid id only the margin counts.
    return squaredDistance > loadTime * loadTime + kFarMargin;
}

bool MissionProgressTreeService::IsFar(const MissionProgressNode& node) const
{
    float squaredDistance = 0.0f;
    return IsFar(node, squaredDistance);
}

void MissionProgressTreeService::RequestAround(MissionProgressNode& node)
{
    for (MissionProgressNode* child = node.m_firstChild; child != nullptr; child = child->m_nextSibling)
        RequestOrDefer(*child);
}

// Sorts an available child by distance: a far one is requested at once, a near one waits in the
// deferred list. Children already requested or barred from automatic streaming are passed over, so
// calling this again raises no second request.
void MissionProgressTreeService::RequestOrDefer(MissionProgressNode& child)
{
    if (StatusOf(child) != EStatus_Available || child.m_dataRequested ||
        child.Has(MissionProgressNode::kNoAutomaticStreaming) || child.Has(MissionProgressNode::kNeverStream))
        return;
    float squaredDistance = 0.0f;
    if (IsFar(child, squaredDistance))
        Request(child);
    else
        Defer(child, squaredDistance);
}

// Passing null for `keep` releases every child; otherwise the kept child holds on to its data, as
// StartMission needs for the mission that is starting.
void MissionProgressTreeService::ReleaseChildren(MissionProgressNode& node, const MissionProgressNode* keep)
{
    for (MissionProgressNode* child = node.m_firstChild; child != nullptr; child = child->m_nextSibling)
    {
        if (child != keep)
            Release(*child);
    }
}

void MissionProgressTreeService::RequestAvailableIndependents()
{
    for (int32_t i = 0; i < m_independentCount; ++i)
    {
        // Independents are requested without the distance test, so they do not enter the deferred
        // list from here.
        MissionProgressNode& node = *m_independent[size_t(i)];
        if (StatusOf(node) == EStatus_Available && !node.m_dataRequested &&
            !node.Has(MissionProgressNode::kNoAutomaticStreaming))
            Request(node);
    }
}

void MissionProgressTreeService::ReleaseIndependentRequests(const MissionProgressNode* keep)
{
    for (int32_t i = 0; i < m_independentCount; ++i)
    {
        if (m_independent[size_t(i)] != keep)
            Release(*m_independent[size_t(i)]);
    }
}

void MissionProgressTreeService::Defer(MissionProgressNode& node, float squaredDistance)
{
    for (int32_t i = 0; i < m_deferredCount; ++i)
    {
        if (m_deferred[size_t(i)].m_node == &node)
        {
            // A node already waiting only gets its distance refreshed; a second entry would lead
            // to a second request once the player is far.
            m_deferred[size_t(i)].m_squaredDistance = squaredDistance;
            return;
        }
    }
    // One entry a node at most: the list cannot outgrow the node pool.
    if (m_deferredCount < kMaxNodes)
        m_deferred[size_t(m_deferredCount++)] = DeferredRequest{&node, squaredDistance};
}

void MissionProgressTreeService::DropDeferred(const MissionProgressNode& node)
{
    for (int32_t i = 0; i < m_deferredCount; ++i)
    {
        if (m_deferred[size_t(i)].m_node != &node)
            continue;
        // The last entry fills the gap, so the order is not kept. Dropping index 0 of three moves
        // entry 2 to index 0 and leaves a count of 2.
        m_deferred[size_t(i)] = m_deferred[size_t(--m_deferredCount)];
        return;
    }
}

bool MissionProgressTreeService::IsDeferred(const MissionProgressNode& node) const
{
    for (int32_t i = 0; i < m_deferredCount; ++i)
    {
        if (m_deferred[size_t(i)].m_node == &node)
            return true;
    }
    return false;
}

// Finishes what earlier calls had to put off: first a pending return to free roam, then the data
// of missions the player stood too close to.
void MissionProgressTreeService::UpdateDeferredRequests()
{
    // Done first because the return may itself defer nodes, which the loop below then looks at in
    // the same pass. ReturnToFreeRoam tests again whether mission code is running and may stay
    // pending.
    if (m_freeRoamPending)
        ReturnToFreeRoam();
    int32_t i = 0;
    while (i < m_deferredCount)
    {
        DeferredRequest& entry = m_deferred[size_t(i)];
        // Besides deciding, this call writes the current squared distance into the entry that
        // stays.
        if (!IsFar(*entry.m_node, entry.m_squaredDistance))
        {
            ++i;
            continue;
        }
        Request(*entry.m_node);
        // The index stays where it is, because this slot now holds the former last entry, which
        // has not been tested yet.
        entry = m_deferred[size_t(--m_deferredCount)];
    }
}

void MissionProgressTreeService::VisitCurrentChildren()
{
    auto* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    if (HudScreen* const screen = overlays != nullptr ? overlays->GetHudScreen() : nullptr)
        VisitCurrentChildren(*screen);
}

// Offers markers for the direct children of the current node only, so the markers change as
// missions join and leave the path.
void MissionProgressTreeService::VisitCurrentChildren(HudScreen& screen)
{
    const MissionProgressNode* const current = CurrentNode();
    if (current == nullptr)
        return;
    for (const MissionProgressNode* child = current->m_firstChild; child != nullptr; child = child->m_nextSibling)
    {
        // A deferred child is held back until its data has been requested, and an open one until
        // EndMission has removed it from the open list.
        if (StatusOf(*child) != EStatus_Available || !child->Has(MissionProgressNode::kShowMarker) ||
            IsDeferred(*child) || IsOpen(*child))
            continue;
        // While some mission is still open, only markers far from the player are shown; with none
        // open, distance does not matter.
        if (m_openCount == 0 || IsFar(*child))
            SubmitMarker(screen, *child);
    }
}

namespace
{
/// The marker's name into the node's label: an entry of its mission's text table, or a plain
/// string; empty when it cannot be read (no name, the table not loaded).
const char16_t* MarkerLabel(const MissionProgressNode& node)
{
    // The text is kept in the node, so the returned pointer outlives this call. The next call for
    // the same node overwrites it.
    char16_t* const label = node.m_label;
    label[0] = u'\0';
    const TextRef& name = node.m_name;
    if (name.IsLocalised())
    {
        const auto* const tables = GetService<TextTableChunkManager>(EWorldService_TextTableChunkManager);
        const auto* const strings = GetService<StringTableManager>(EService_StringTableManager);
        const int32_t table =
            tables != nullptr ? tables->FindTable(name.GetTableKey()) : TextTableChunkManager::kNoTable;
        const char16_t* const entry = strings != nullptr && table != TextTableChunkManager::kNoTable
                                          ? strings->GetString(table, uint32_t(name.GetTextId()))
                                          : nullptr;
        int i = 0;
        // At most 47 characters are copied, leaving room for the terminator. A null entry ends the
        // loop at once and the label stays empty.
        for (; entry != nullptr && i + 1 < MissionProgressNode::kLabelChars && entry[i] != u'\0'; ++i)
            label[i] = entry[i];
        label[i] = u'\0';
    }
    else if (const char* const plain = name.GetPlainText())
    {
        int i = 0;
        // The cast through uint8_t matters where char is signed: byte 0xE9 must become 0x00E9, not
        // 0xFFE9.
        for (; i + 1 < MissionProgressNode::kLabelChars && plain[i] != '\0'; ++i)
            label[i] = char16_t(uint8_t(plain[i]));
        label[i] = u'\0';
    }
    // An empty label is reported as null, so the caller has a single value for a marker without
    // text.
    return label[0] != u'\0' ? label : nullptr;
}
} // namespace

void MissionProgressTreeService::SubmitMarker(HudScreen& screen, const MissionProgressNode& node) const
{
    // A node kind with no case below keeps the plain icon.
    int32_t kind = EHudElementKind_Icon;
    if (node.m_kind == MissionProgressNode::EKind_Marker)
        kind = EHudElementKind_MissionIcon;
    else if (node.m_kind == MissionProgressNode::EKind_ReplayMarker)
        kind = EHudElementKind_RedIcon;
    else if (node.m_kind == MissionProgressNode::EKind_HiddenMarker)
        kind = EHudElementKind_Hidden;
    HudElementRecord element = HudElementRecord::Make(kind, node.m_position, 0.0f);
    // Only the two mission icons get an icon number, a mission id and a label; the other kinds go
    // out with kind and position alone.
    if (kind == EHudElementKind_MissionIcon || kind == EHudElementKind_RedIcon)
    {
        element.m_mission.m_icon = node.m_icon;
        element.m_mission.m_missionId = IdOf(node);
        element.m_label = MarkerLabel(node);
    }
    screen.SubmitElement(element);
}
