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
    int32_t m_subMissionId = 0;
    /// The mission whose marker it is.
    int32_t m_missionId = -1;
    TextRef m_missionName{};
    /// The film shown before the mission, or null for none.
    const char* m_filmName = nullptr;
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t m_flags = 0;
    int32_t m_eventType = 0;
    int32_t m_icon = 0;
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
    /// One world step of the tree.
    virtual void Update() {}
    /// Clears the tree and lets its pool go at the end of play.
    virtual void Clear() {}
    /// Puts back the mission statuses saved when the respawn point was stored.
    virtual void RestoreSavedStatuses() {}
    /// True while the player plays a mission.
    virtual bool IsInsideMission() const { return false; }
    /// The id of the mission being played, −1 outside any.
    virtual int32_t GetCurrentMissionValue() const { return -1; }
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
    /// A mission's status; false (nothing written) when the tree holds no status for the id, as
    /// the least tree holds none.
    virtual bool GetStatus(int32_t /*missionId*/, int32_t& /*status*/) const { return false; }
    /// True while the mission of the id runs; the least tree runs none.
    virtual bool IsMissionRunning(int32_t /*missionId*/) const { return false; }
    /// Forgets the checkpoint a failed mission would restart from: the respawn point is no longer
    /// available.
    virtual void ClearCheckpoint();
};

/// Makes the tree (a second call keeps the first one).
void CreateMissionProgressTree();
/// Deletes it; nothing happens when there is none.
void DestroyMissionProgressTree();
/// Puts the tree in place of the one held, which is deleted (null: none).
void InstallMissionProgressTree(std::unique_ptr<MissionProgressTree> tree);
