#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "core/text/TextRef.h"

#include <cstdint>
#include <memory>

/// A place in the city where a mission is offered to the player, as a mission's event marker
/// registers it.
struct MissionStartPoint
{
    /// The mission the marker offers.
    int32_t m_subMissionId = 0;
    /// The mission whose marker it is.
    int32_t m_missionId = -1;
    TextRef m_missionName{};
    /// The film shown before the mission, or null for none.
    const char* m_filmName = nullptr;
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t m_flags = 0;
    /// The marker's kind in the tree (1 root, 2, 3 and 5 marker looks, 4 independent).
    int32_t m_eventType = 0;
    int32_t m_icon = 0;
};

/// One mission's entry of the story's status table: the mission id and its status.
struct MissionStatusPair
{
    int32_t m_missionId = 0;
    int32_t m_status = 0;
};

/// The tree of missions and their statuses, at its least behaviour: it exists between its creation
/// and destruction by the root game state and marks nothing. One process-wide object.
class MissionProgressTree
{
public:
    virtual ~MissionProgressTree() = default;

    /// The tree, or null outside its creation and destruction.
    static MissionProgressTree* Get();
    /// Marks the missions of the level being started.
    virtual void MarkLevelMissions() {}
    /// Builds the tree from the player profile.
    virtual void Build() {}
    /// One world step: asks for the data of the missions the player has moved far enough from.
    virtual void UpdateDeferredRequests() {}
    /// One HUD frame: the start markers of the missions the player may start now.
    virtual void VisitCurrentChildren() {}
    /// Lets go of every mission's data and of the tree's nodes at the end of play.
    virtual void Shutdown() {}
    /// Puts back the mission statuses saved when the respawn point was stored.
    virtual void RestoreSavedStatuses() {}
    /// True while the player plays a mission.
    virtual bool IsInsideMission() const { return false; }
    /// True while a mission of the story runs.
    virtual bool HasCurrentMission() const { return false; }
    /// The id of the mission being played, −1 outside any.
    virtual int32_t GetCurrentMissionValue() const { return -1; }
    /// A mission's status, −1 for a mission the tree does not hold.
    virtual int32_t GetMissionStatus(int32_t /*missionId*/) const { return -1; }
    /// Whether the mission is being played.
    virtual bool IsMissionRunning(int32_t /*missionId*/) const { return false; }
    /// The kind of a mission's node, −1 without one.
    virtual int32_t GetMissionKind(int32_t /*missionId*/) const { return -1; }
    /// Whether the mission's start marker is shown on the map.
    virtual bool IsMarkerShown(int32_t /*missionId*/) const { return false; }
    /// Leaves the current mission and starts the one of the number as a replay; false (nothing
    /// started) while a replay runs or when the tree does not hold the mission, as the least tree
    /// holds none.
    virtual bool StartMissionReplay(int32_t /*missionNumber*/) { return false; }
    /// A mission's start point, offered by its event marker; the least tree keeps none.
    virtual void RegisterMarker(const MissionStartPoint& /*point*/) {}
    /// Where a mission starts, as its location instance places it; the least tree keeps none.
    virtual void SetMarkerMatrix(int32_t /*missionId*/, const Matrix44& /*matrix*/) {}
    /// A mission's status set (with the flag telling whether it is the mission's own change);
    /// true when it changed: the least tree holds no missions, so nothing changes.
    virtual bool SetStatus(int32_t /*missionId*/, int32_t /*status*/, bool /*flag*/) { return false; }
    /// A mission's run has finished, and, unless it restarts, the mission closes.
    virtual void OnMissionEnd(int32_t /*missionId*/) {}
    virtual void CloseMission(int32_t /*missionId*/) {}
    /// A mission's status; false (nothing written) when the tree holds no status for the id.
    virtual bool GetStatus(int32_t missionId, int32_t& status) const
    {
        const int32_t held = GetMissionStatus(missionId);
        if (held < 0)
            return false;
        status = held;
        return true;
    }
    /// Forgets the checkpoint a failed mission would restart from: the respawn point is no longer
    /// available.
    virtual void ClearCheckpoint();
    /// The story is left: the current missions' data goes and free roam's missions are offered.
    virtual void ReturnToFreeRoam() {}
    /// Lets go of the data of every mission the tree asked for.
    virtual void ReleaseAllRequests() {}
};

/// Makes the tree (a second call keeps the first one).
void CreateMissionProgressTree();
/// Deletes it; nothing happens when there is none.
void DestroyMissionProgressTree();
/// Puts the tree in place of the one held, which is deleted (null: none).
void InstallMissionProgressTree(std::unique_ptr<MissionProgressTree> tree);

/// The progress tree's view of the player's profile: the stored statuses, the rewards and options
/// it reads and the progress it saves. The game installs the profile's; the least one holds no
/// statuses and saves nothing.
class MissionProfileAccess
{
public:
    /// The most status pairs the profile stores.
    static constexpr int32_t kMaxStatusPairs = 256;

    virtual ~MissionProfileAccess() = default;
    /// Copies the stored status pairs into `out` (at most `capacity`); answers how many.
    virtual int32_t ReadStatusPairs(MissionStatusPair* /*out*/, int32_t /*capacity*/) const { return 0; }
    virtual bool IsRewardUnlocked(int32_t /*reward*/) const { return false; }
    /// The stored record of a mission: minutes in the low 16 bits, then signed seconds and signed
    /// hundredths a byte each; false when the profile keeps none.
    virtual bool GetMissionRecord(int32_t /*missionId*/, uint32_t& record) const
    {
        record = 0;
        return false;
    }
    /// Whether the story's first mission must be played before any other.
    virtual bool IsFirstMissionPending() const { return false; }
    /// Marks the story as left for free roam.
    virtual void SetStoryFlag() {}
    /// Saves the progress: the player's weapons, the garage nearest the player and the statuses.
    virtual void SaveProgressCheckpoint(const MissionStatusPair* /*pairs*/, int32_t /*count*/) {}
    /// Starts an autosave with its notice; false while one runs or without a save to write.
    virtual bool StartAutosaveWithNotice() { return false; }

    // What the mission nodes read and change of the profile (the profile watches read the money, a
    // mission's grade and the story's completion flag).
    virtual int32_t GetMoney() const { return 0; }
    /// Stores the amount within the profile's range.
    virtual void SetMoney(int32_t /*amount*/) {}
    /// Whether the story is complete (marked by SetStoryFlag).
    virtual bool IsStoryComplete() const { return false; }
    /// The level the profile starts in.
    virtual void SetLevelIndex(int32_t /*index*/) {}
    virtual int32_t GetMissionGrade(int32_t /*missionId*/) const { return 0; }
    virtual void SetMissionGrade(int32_t /*missionId*/, int32_t /*grade*/) {}
    /// Stores a mission's best result, in the layout GetMissionRecord reads.
    virtual void SetMissionRecord(int32_t /*missionId*/, uint32_t /*record*/) {}
    virtual int32_t GetExtraMissionGrade(int32_t /*missionId*/) const { return 0; }
    virtual void SetExtraMissionGrade(int32_t /*missionId*/, int32_t /*grade*/) {}

    /// The installed access, or the least one.
    static MissionProfileAccess& Get();
    /// Null: the least one again.
    static void Install(MissionProfileAccess* access);
};
