// How a status change moves the tree: what is streamed, which mission runs, what an end settles.
#include "missions/progress/MissionProgressTreeService.h"

#include "core/app/flow/GameFlowFlags.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/registry/ServiceTable.h"
#include "missions/files/MissionInstance.h"
#include "ui/hud/HudItemSet.h"
#include "ui/hud/OverlayManager.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"

// Entry point for status changes. It checks whether the change is allowed, writes the new status,
// then runs the follow-up that moves data requests, the path and the open list. The result is
// false for an unknown or refused mission and for a status that stays the same.
bool MissionProgressTreeService::SetStatus(int32_t missionId, int32_t status, bool flag)
{
    MissionProgressNode* const node = FindNode(missionId);
    if (node == nullptr)
        return false;
    // Until the story's first mission has started, only replayable markers change.
    if (m_firstMissionGate && !m_firstMissionStarted && node->m_kind != MissionProgressNode::EKind_ReplayMarker)
        return false;
    // Read before the write below, because the follow-ups choose their branch by the status the
    // mission had.
    const int32_t oldStatus = StatusOf(*node);
    if (!MayChange(*node, oldStatus))
        return false;
    SetStatusOf(*node, status);
    const bool changed = oldStatus != status;
    // This mission's status is kept without the change's follow-up.
    if (missionId == kQuietMissionId)
        return changed;
    // Runs ahead of the test for no change, so setting Available again can still request data not
    // yet asked for. MakeAvailable answers false in that case and nothing more happens.
    if (status == EStatus_Available && !MakeAvailable(*node, oldStatus))
        return changed;
    if (!changed)
        return false;
    switch (status)
    {
    case EStatus_Unavailable:
        MakeUnavailable(*node);
        break;
    case EStatus_InProgress:
        StartMission(*node);
        break;
    case EStatus_Completed:
        CompleteMission(*node, oldStatus);
        break;
    case EStatus_Failed:
        FailMission(*node, oldStatus, flag);
        break;
    // Available also ends here, its work being done above; the remaining statuses are only
    // recorded.
    default:
        break;
    }
    return true;
}

bool MissionProgressTreeService::MayChange(const MissionProgressNode& node, int32_t oldStatus) const
{
    if (oldStatus != EStatus_Completed)
        return true;
    // A completed mission is final, except a replayable one and a first-look one below the missions
    // the level offers directly.
    if (node.m_kind == MissionProgressNode::EKind_ReplayMarker)
        return true;
    // The node needs a grandparent. With root, A below it and B below A, a completed B may change
    // again, while a completed A may not.
    return node.m_kind == MissionProgressNode::EKind_Marker && node.m_parent != nullptr &&
           node.m_parent->m_parent != nullptr;
}

// Returns true when the mission has newly become available, and false when it already was and only
// its data request needed renewing.
bool MissionProgressTreeService::MakeAvailable(MissionProgressNode& node, int32_t oldStatus)
{
    if (oldStatus == EStatus_Completed)
    {
        // Still loaded: it runs again where it stands.
        auto* const missions = GetService<MissionSystem>(EWorldService_MissionSystem);
        if (missions == nullptr || !missions->ReactivateMission(IdOf(node), true, true))
            Request(node);
    }
    else
    {
        if (!node.m_dataRequested && !node.Has(MissionProgressNode::kNoAutomaticStreaming))
            Request(node);
        // Leaves before the progress signal, so setting the same status twice does not signal
        // twice.
        if (oldStatus == EStatus_Available)
            return false;
    }
    if (node.Has(MissionProgressNode::kPreviewAndProgress))
    {
        auto* const overlays = GetService<OverlayManager>(EService_OverlayManager);
        if (HudItemSet* const items = overlays != nullptr ? overlays->GetHudItemSet() : nullptr)
            items->SignalProgress();
    }
    return true;
}

// A node without requested data may still wait in the deferred list; left there,
// UpdateDeferredRequests would later ask for the data of an unavailable mission.
void MissionProgressTreeService::MakeUnavailable(MissionProgressNode& node)
{
    if (node.m_dataRequested)
        Release(node);
    else
        DropDeferred(node);
}

// Moves the tree into a running mission: the competing data is released, the mission joins the
// path and a restart checkpoint is saved.
void MissionProgressTreeService::StartMission(MissionProgressNode& node)
{
    if (node.m_kind == MissionProgressNode::EKind_Independent)
    {
        // An independent mission stays off the path and takes no restart checkpoint here. Only the
        // other independents lose their data; the tree's requests stay.
        ReleaseIndependentRequests(&node);
        m_independentInProgress = &node;
        return;
    }
    if (node.Has(MissionProgressNode::kPreviewAndProgress))
        (void)PlayMissionPreview(IdOf(node), true);
    // Comes before the path grows, since the children to release belong to the node that is
    // current before this mission joins.
    if (MissionProgressNode* const current = CurrentNode())
        ReleaseChildren(*current, &node);
    ReleaseIndependentRequests(nullptr);
    if (m_depth >= kMaxDepth)
        Refuse("the path is full", IdOf(node));
    else
        m_path[size_t(m_depth++)] = &node;
    SaveRestartCheckpoint(node);
}

// Independents are requested again only at depth 1, with just the root on the path. Deeper down a
// story mission is running, and its start released them.
void MissionProgressTreeService::EndIndependent()
{
    m_independentInProgress = nullptr;
    if (m_depth == 1)
        RequestAvailableIndependents();
}

// Moves an ended mission from the path to the open list, where it stays until EndMission takes it
// out. The last path entry is removed without comparing it to `node`, so the ending mission must
// be the innermost one.
void MissionProgressTreeService::LeavePath(MissionProgressNode& node)
{
    // Slot 0 holds the root and is not popped; other methods read m_path[0] without a null test.
    if (m_depth > 1)
        m_path[size_t(--m_depth)] = nullptr;
    // One entry a mission: RemoveOpen takes out a single entry, so a duplicate would keep
    // m_openCount above zero.
    if (IsOpen(node))
        return;
    if (m_openCount >= kMaxOpen)
        Refuse("the open list is full", IdOf(node));
    else
        m_open[size_t(m_openCount++)] = &node;
}

void MissionProgressTreeService::CompleteMission(MissionProgressNode& node, int32_t oldStatus)
{
    if (node.m_kind == MissionProgressNode::EKind_Independent)
    {
        EndIndependent();
    }
    else if (oldStatus == EStatus_InProgress || oldStatus == EStatus_Ending)
    {
        LeavePath(node);
        if (node.Has(MissionProgressNode::kProgressCheckpoint))
        {
            // SetStatus has already written Completed to the table, so the saved pairs include
            // this mission.
            SaveProgressCheckpoint();
            (void)MissionProfileAccess::Get().StartAutosaveWithNotice();
        }
        // Tested after LeavePath has shortened the path. Depth 2 falls to 1 and health is
        // restored; a nested mission going from 3 to 2 leaves it alone.
        if (m_depth == 1)
            RestorePlayerHealth();
    }
    else if (oldStatus == EStatus_Available)
    {
        // Completed without having run, so there is no path entry to remove, only requested data
        // to give back.
        Release(node);
    }
    ClearRestartCheckpoint();
}

void MissionProgressTreeService::FailMission(MissionProgressNode& node, int32_t oldStatus, bool flag)
{
    if (node.m_kind == MissionProgressNode::EKind_Independent)
    {
        EndIndependent();
    }
    else if (oldStatus != EStatus_Available)
    {
        // At depth 1 there is no story line to abandon: the failure is a plain one.
        if (flag && m_depth > 1)
            AbandonStoryLine();
        else
            LeavePath(node);
    }
    // Failed does not last: the mission can be tried again. SetStatusOf is used so that
    // MakeAvailable's follow-up does not run here.
    SetStatusOf(node, EStatus_Available);
}

// Drops a whole story line after a failure inside it. The depth must be above 1, which FailMission
// checks, because the line is the mission in m_path[1].
void MissionProgressTreeService::AbandonStoryLine()
{
    MissionProgressNode& line = *m_path[1];
    for (MissionProgressNode* child = line.m_firstChild; child != nullptr; child = child->m_nextSibling)
    {
        EndLoadedMission(IdOf(*child), EMissionResult_Cancelled);
        Release(*child);
        SetStatusOf(*child, EStatus_Unavailable);
    }
    EndLoadedMission(IdOf(line), EMissionResult_Restart);
    // Starts at 1 to keep the root. The open list is emptied too, as the whole line is given up.
    for (int32_t i = 1; i < m_depth; ++i)
        m_path[size_t(i)] = nullptr;
    m_depth = 1;
    m_open.fill(nullptr);
    m_openCount = 0;
    // Must come last: it looks only at children that are available and not yet requested, so the
    // releases and the new depth have to be in place.
    RequestAround(*m_path[0]);
}

// Does nothing for a mission that is not active, so callers may pass each child without checking.
void MissionProgressTreeService::EndLoadedMission(int32_t missionId, int32_t result)
{
    auto* const missions = GetService<MissionSystem>(EWorldService_MissionSystem);
    if (MissionInstance* const mission = missions != nullptr ? missions->FindActiveMission(missionId) : nullptr)
        mission->SetEnd(result, TextRef{}, 0.0f);
}

void MissionProgressTreeService::SaveProgressCheckpoint()
{
    MissionProfileAccess::Get().SaveProgressCheckpoint(m_table.Pairs(), m_table.Count());
}

void MissionProgressTreeService::RestorePlayerHealth() const
{
    const GameWorld* const world = GameWorld::Get();
    if (CharacterInterface* const character = world != nullptr ? world->GetPlayerCharacter() : nullptr)
        character->SetHealth(MissionProfileAccess::Get().IsRewardUnlocked(kStartingHealthReward) ? kRewardHealth
                                                                                                  : kPlainHealth);
}

// ---- Ends and changes of course ------------------------------------------------------------------------

bool MissionProgressTreeService::EndMission(int32_t missionId)
{
    const MissionProgressNode* const node = FindNode(missionId);
    // Looked up before the removal, since the result tells the caller whether the mission was
    // open.
    const bool wasOpen = node != nullptr && IsOpen(*node);
    if (wasOpen)
        RemoveOpen(*node);
    // The tree is idle again only when nothing is open and just the root is on the path. Until
    // then no new data is requested.
    if (m_openCount == 0 && m_depth == 1)
    {
        RequestAround(*m_path[0]);
        RequestAvailableIndependents();
        if (m_firstMissionGate)
        {
            // The return may only be marked as pending if mission code is running; the gate is
            // lifted either way.
            ReturnToFreeRoam();
            m_firstMissionGate = false;
        }
    }
    return wasOpen;
}

// Gives back the data only; status, path and open list stay as they are.
void MissionProgressTreeService::CloseMission(int32_t missionId)
{
    if (MissionProgressNode* const node = FindNode(missionId))
        Release(*node);
}

void MissionProgressTreeService::RestoreSavedStatuses()
{
    // Nothing was saved: the statuses stay as they are.
    if (m_checkpointNode == nullptr)
        return;
    // Copied first, because the test below must see the restored status and not the one the
    // failure left.
    m_table.CopyFrom(m_checkpointTable);
    // A failure took the mission off the path; its retry runs inside it again, as its start did, so
    // that the restored status 5 is not a mission that runs outside the story.
    MissionProgressNode& node = *m_checkpointNode;
    if (node.m_kind == MissionProgressNode::EKind_Independent || StatusOf(node) != EStatus_InProgress ||
        IsOnPath(node))
        return;
    // The failure put the mission on the open list. Left there while it runs again, it would keep
    // EndMission from seeing an idle tree.
    RemoveOpen(node);
    if (m_depth >= kMaxDepth)
        Refuse("the path is full", IdOf(node));
    else
        m_path[size_t(m_depth++)] = &node;
}

// Releasing data and changing statuses is put off while mission code runs; UpdateDeferredRequests
// calls this again until it goes through.
void MissionProgressTreeService::ReturnToFreeRoam()
{
    const auto* const missions = GetService<MissionSystem>(EWorldService_MissionSystem);
    if (missions != nullptr && missions->IsRunningMissionCode())
    {
        m_freeRoamPending = true;
        return;
    }
    ReturnToFreeRoamNow();
}

void MissionProgressTreeService::ReturnToFreeRoamNow()
{
    m_freeRoamPending = false;
    MissionProgressNode* const current = CurrentNode();
    if (current == nullptr)
        return;
    ReleaseChildren(*current, nullptr);
    ReleaseIndependentRequests(nullptr);
    for (MissionProgressNode* child = current->m_firstChild; child != nullptr; child = child->m_nextSibling)
    {
        // Replay markers keep their status, so they are what can still be offered below the
        // current node afterwards.
        if (child->m_kind != MissionProgressNode::EKind_ReplayMarker)
            SetStatusOf(*child, EStatus_Unavailable);
    }
    MissionProfileAccess::Get().SetStoryFlag();
    RequestAround(*m_path[0]);
}

// Works once per built tree: m_firstMissionStarted stays set until Shutdown. Setting it also ends
// the hold that SetStatus puts on missions other than replay markers.
bool MissionProgressTreeService::StartFirstMission(int32_t missionId)
{
    MissionProgressNode* const node = FindNode(missionId);
    if (node == nullptr || m_firstMissionStarted)
        return false;
    m_firstMissionStarted = true;
    if (MissionProgressNode* const current = CurrentNode())
        ReleaseChildren(*current, nullptr);
    ReleaseIndependentRequests(nullptr);
    // Written past SetStatus, so MayChange does not apply, and requested without a distance test.
    // Request still honours kNeverStream.
    SetStatusOf(*node, EStatus_Available);
    Request(*node);
    return true;
}

bool MissionProgressTreeService::StartMissionReplay(int32_t missionNumber)
{
    GameFlowFlags& flags = GameFlowFlags::Get();
    MissionProgressNode* const node = FindNode(missionNumber);
    // The shared flag refuses a second replay while one is active. It is set at the end, after the
    // node has been found and the request made.
    if (flags.m_missionReplayActive || node == nullptr)
        return false;
    if (HasCurrentMission())
        CloseMission(GetCurrentMissionValue());
    // Room is made before the replay's own request, which would be released again if the node were
    // among these children and the order were reversed.
    if (MissionProgressNode* const current = CurrentNode())
        ReleaseChildren(*current, nullptr);
    ReleaseIndependentRequests(nullptr);
    SetStatusOf(*node, EStatus_Available);
    Request(*node);
    flags.m_missionReplayActive = true;
    return true;
}

void MissionProgressTreeService::ReleaseAllRequests()
{
    if (m_depth > 0)
    {
        // Goes through each level of the path, not just the current node, because requests can
        // remain on any of them.
        for (int32_t i = 0; i < m_depth; ++i)
            ReleaseChildren(*m_path[size_t(i)], nullptr);
    }
    ReleaseIndependentRequests(nullptr);
    // Waiting entries are dropped as well, or the next UpdateDeferredRequests could ask for data
    // again.
    m_deferredCount = 0;
}
