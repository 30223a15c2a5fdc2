#pragma once

// A game run's own mission system: the real one, which loads the missions and places the player
// and the demo's vehicles, with room for the run's own work in the world step's mission slot.
#include "missions/system/MissionSystemService.h"
#include "world/seams/PresentationSeams.h"

class RealMissionSystem : public MissionSystem
{
public:
    SpoolKindOwner* GetSpoolKindOwner() override { return m_real.GetSpoolKindOwner(); }
    ChunkInterface* CreateChunkResource() override { return m_real.CreateChunkResource(); }
    void ReleaseChunkResource(ChunkInterface* chunk) override { m_real.ReleaseChunkResource(chunk); }
    ChunkResource* GetChunkReceiver() override { return m_real.GetChunkReceiver(); }
    void ActivateAll() override { m_real.ActivateAll(); }
    void DeactivateAll() override { m_real.DeactivateAll(); }
    /// The missions' step; a run's own work follows it.
    void Update() override { m_real.Update(); }
    float GetTimeFactor() const override { return m_real.GetTimeFactor(); }
    void Draw(RenderView& view) override { m_real.Draw(view); }
    bool ActivateMission(int32_t id) override { return m_real.ActivateMission(id); }
    bool IsMissionActive(int32_t id) const override { return m_real.IsMissionActive(id); }
    void DeactivateMission(int32_t id, bool keepAnimation) override { m_real.DeactivateMission(id, keepAnimation); }
    bool ReactivateMission(int32_t id, bool resetTracker, bool deactivateFirst) override
    {
        return m_real.ReactivateMission(id, resetTracker, deactivateFirst);
    }
    bool IsRunningMissionCode() const override { return m_real.IsRunningMissionCode(); }
    int32_t GetMissionCount() const override { return m_real.GetMissionCount(); }
    MissionInstance* GetActiveMission(int32_t slot) const override { return m_real.GetActiveMission(slot); }
    MissionInstance* FindActiveMission(int32_t id) const override { return m_real.FindActiveMission(id); }

private:
    MissionSystemService m_real;
};
