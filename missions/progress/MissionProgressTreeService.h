#pragma once

#include "missions/progress/MissionProgressNode.h"
#include "missions/progress/MissionStatusTable.h"
#include "world/seams/MissionProgressTree.h"

#include <array>
#include <cstdint>

class HudScreen;

/// The story's bookkeeping: the status of every mission id (the table the profile stores) and the
/// tree of the missions the level offers, built from the start markers of the loaded missions. It
/// decides which missions' data is streamed in, which markers the map shows, which mission runs,
/// what a completion or failure changes, and the checkpoint from which a failed mission restarts.
/// The game makes it in place of the least tree. Main thread only.
class MissionProgressTreeService final : public MissionProgressTree
{
public:
    /// The root and the missions in progress.
    static constexpr int32_t kMaxDepth = 4;
    /// Missions that ended but whose follow-up is not settled yet.
    static constexpr int32_t kMaxOpen = 4;
    static constexpr int32_t kMaxIndependent = 40;
    static constexpr int32_t kMaxNodes = 256;
    /// A preview film's path: its name in the film folder.
    static constexpr const char* kPreviewFolder = "FMV\\";
    static constexpr int32_t kPreviewPathChars = 64;
    /// Added to the squared load time for the distance beyond which a mission is far (metres²).
    static constexpr float kFarMargin = 10000.0f;
    /// Answered without the change's follow-up.
    static constexpr int32_t kQuietMissionId = 93;
    static constexpr int32_t kStartingHealthReward = 13;
    static constexpr float kRewardHealth = 1.5f;
    static constexpr float kPlainHealth = 1.0f;

    /// The statuses the tree gives a meaning.
    enum EStatus : int32_t
    {
        EStatus_Available = 1,
        EStatus_Unavailable = 2,
        EStatus_Completed = 3,
        EStatus_Failed = 4,
        EStatus_InProgress = 5,
        EStatus_Ending = 6,
    };

    MissionProgressTreeService() = default;
    ~MissionProgressTreeService() override;
    MissionProgressTreeService(const MissionProgressTreeService&) = delete;
    MissionProgressTreeService& operator=(const MissionProgressTreeService&) = delete;

    // ---- Life cycle ------------------------------------------------------------------------------
    void Build() override;
    void MarkLevelMissions() override;
    void Shutdown() override;
    void RegisterMarker(const MissionStartPoint& point) override;
    void SetMarkerMatrix(int32_t missionId, const Matrix44& matrix) override;

    // ---- Statuses ---------------------------------------------------------------------------------
    bool SetStatus(int32_t missionId, int32_t status, bool flag) override;
    void OnMissionEnd(int32_t missionId) override { (void)EndMission(missionId); }
    /// OnMissionEnd: true when the mission was in the open list.
    bool EndMission(int32_t missionId);
    void CloseMission(int32_t missionId) override;
    /// The statuses of the last checkpoint come back, and its mission, in progress again, goes back
    /// on the path as its start put it there.
    void RestoreSavedStatuses() override;
    /// Asked while mission code runs (a node completing the game), it waits for the next step's
    /// deferred requests: the data it releases may be that of the mission whose nodes are running.
    void ReturnToFreeRoam() override;
    /// Once per session: offers the mission alone, its data asked for at once.
    bool StartFirstMission(int32_t missionId);
    /// A replay from the pause menu: refused while one is marked active (the process-wide mark
    /// the pause menu clears on quitting or switching era) or for a mission the tree does not
    /// hold; otherwise the mission being played is left, the replayed one offered alone with its
    /// data asked for at once, and the replay marked active.
    bool StartMissionReplay(int32_t missionNumber) override;
    void ReleaseAllRequests() override;

    // ---- Per step ---------------------------------------------------------------------------------
    void UpdateDeferredRequests() override;
    void VisitCurrentChildren() override;
    /// The markers of the frame, handed to the screen.
    void VisitCurrentChildren(HudScreen& screen);

    // ---- Queries ----------------------------------------------------------------------------------
    bool IsInsideMission() const override { return m_depth > 1 || m_openCount > 0; }
    bool HasCurrentMission() const override { return m_depth > 1; }
    int32_t GetCurrentMissionValue() const override;
    int32_t GetMissionStatus(int32_t missionId) const override;
    bool IsMissionRunning(int32_t missionId) const override;
    int32_t GetMissionKind(int32_t missionId) const override;
    bool IsMarkerShown(int32_t missionId) const override;
    /// The deepest mission's name; for a first-look marker without one, the name of the mission the
    /// path entered first.
    TextRef GetCurrentMissionText() const;
    bool MissionHasPreview(int32_t missionId) const;
    /// Plays the mission's preview film (a file of the film folder) through the film starter and
    /// marks it shown; with `once`, only when it was not shown yet. True when the film was started.
    bool PlayMissionPreview(int32_t missionId, bool once);
    int32_t GetDepth() const { return m_depth; }
    int32_t GetOpenCount() const { return m_openCount; }
    int32_t GetIndependentCount() const { return m_independentCount; }
    int32_t GetDeferredCount() const { return m_deferredCount; }
    bool IsDataRequested(int32_t missionId) const;
    bool IsDeferred(int32_t missionId) const;
    const MissionStatusTable& GetStatusTable() const { return m_table; }
    const MissionStatusTable& GetCheckpointTable() const { return m_checkpointTable; }
    /// Pushes refused because a list or the table was full, since the tree was made.
    int32_t GetRefusalCount() const { return m_refusals; }

private:
    /// The return to free roam itself, at once.
    void ReturnToFreeRoamNow();
    struct DeferredRequest
    {
        MissionProgressNode* m_node = nullptr;
        float m_squaredDistance = 0.0f;
    };

    // ---- Nodes (MissionProgressTreeService.cpp) ---------------------------------------------------
    MissionProgressNode* NewNode(int32_t kind, int32_t pairIndex);
    void FreeSubtree(MissionProgressNode* node);
    MissionProgressNode* FindNode(int32_t missionId) const;
    MissionProgressNode* FindIndependent(int32_t missionId) const;
    /// The node of the id in the subtree of `top` (`top` included), or null.
    MissionProgressNode* FindBelow(MissionProgressNode* top, int32_t missionId) const;
    int32_t IdOf(const MissionProgressNode& node) const { return m_table.At(node.m_pairIndex).m_missionId; }
    int32_t StatusOf(const MissionProgressNode& node) const { return m_table.At(node.m_pairIndex).m_status; }
    void SetStatusOf(const MissionProgressNode& node, int32_t status) { m_table.At(node.m_pairIndex).m_status = status; }
    MissionProgressNode* CurrentNode() const { return m_depth > 0 ? m_path[size_t(m_depth - 1)] : nullptr; }
    bool IsOpen(const MissionProgressNode& node) const;
    bool IsOnPath(const MissionProgressNode& node) const;
    void RemoveOpen(const MissionProgressNode& node);
    void Refuse(const char* what, int32_t missionId);

    // ---- Status changes (MissionProgressStatus.cpp) -----------------------------------------------
    bool MayChange(const MissionProgressNode& node, int32_t oldStatus) const;
    /// Status 1: false when the change stops there.
    bool MakeAvailable(MissionProgressNode& node, int32_t oldStatus);
    void MakeUnavailable(MissionProgressNode& node);
    void StartMission(MissionProgressNode& node);
    void CompleteMission(MissionProgressNode& node, int32_t oldStatus);
    void FailMission(MissionProgressNode& node, int32_t oldStatus, bool flag);
    void EndIndependent();
    void LeavePath(MissionProgressNode& node);
    void AbandonStoryLine();
    void SaveProgressCheckpoint();
    void RestorePlayerHealth() const;
    static void EndLoadedMission(int32_t missionId, int32_t result);

    // ---- Requests (MissionProgressRequests.cpp) ---------------------------------------------------
    void Request(MissionProgressNode& node);
    void Release(MissionProgressNode& node);
    /// Whether the player is farther from the node than its data takes to load; the squared
    /// distance in `squaredDistance`.
    bool IsFar(const MissionProgressNode& node, float& squaredDistance) const;
    bool IsFar(const MissionProgressNode& node) const;
    void RequestAround(MissionProgressNode& node);
    /// An available child's data: asked for when the player is far from it, else deferred.
    void RequestOrDefer(MissionProgressNode& child);
    void ReleaseChildren(MissionProgressNode& node, const MissionProgressNode* keep);
    void RequestAvailableIndependents();
    void ReleaseIndependentRequests(const MissionProgressNode* keep);
    void Defer(MissionProgressNode& node, float squaredDistance);
    void DropDeferred(const MissionProgressNode& node);
    bool IsDeferred(const MissionProgressNode& node) const;
    void SubmitMarker(HudScreen& screen, const MissionProgressNode& node) const;

    // ---- Restart checkpoint (MissionRestartCheckpoint.cpp) ----------------------------------------
    void SaveRestartCheckpoint(MissionProgressNode& node);
    static void ClearRestartCheckpoint();

    MissionStatusTable m_table;
    MissionStatusTable m_checkpointTable;
    std::array<MissionProgressNode*, kMaxDepth> m_path{};
    int32_t m_depth = 0;
    std::array<MissionProgressNode*, kMaxOpen> m_open{};
    int32_t m_openCount = 0;
    std::array<MissionProgressNode*, kMaxIndependent> m_independent{};
    int32_t m_independentCount = 0;
    MissionProgressNode* m_independentInProgress = nullptr;
    /// The mission whose start saved the checkpoint copy of the statuses; null before any.
    MissionProgressNode* m_checkpointNode = nullptr;
    std::array<DeferredRequest, kMaxNodes> m_deferred{};
    int32_t m_deferredCount = 0;
    int32_t m_nodeCount = 0;
    int32_t m_refusals = 0;
    bool m_poolReserved = false;
    bool m_firstMissionStarted = false;
    bool m_firstMissionGate = false;
    /// A return to free roam asked while mission code ran, made at the next step.
    bool m_freeRoamPending = false;
    /// The level's start has asked for the data of the missions open then: markers registered later
    /// ask for their own.
    bool m_levelMarked = false;
};
