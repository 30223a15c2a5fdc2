#pragma once

// The missions the spooler has loaded: at most four slots, each holding a mission instance that
// the Mission kind's loader fills. The service runs and draws them, activates and deactivates them
// as play starts and ends, and gives each mission its nodes.
#include "missions/files/MissionInstance.h"
#include "world/Spooling/SpoolKindOwner.h"
#include "world/seams/PresentationSeams.h"

#include <cstdint>

class EntityUpdateLists;

class MissionSystemService final : public MissionSystem, public SpoolKindOwner, public MissionHost
{
public:
    static constexpr int32_t kSlotCapacity = 4;
    static constexpr int32_t kIdCapacity = 4;
    static constexpr int32_t kSlotInUse = 0;
    static constexpr int32_t kSlotToRelease = 3;

    MissionSystemService();
    ~MissionSystemService() override;
    MissionSystemService(const MissionSystemService&) = delete;
    MissionSystemService& operator=(const MissionSystemService&) = delete;

    // MissionSystem.
    SpoolKindOwner* GetSpoolKindOwner() override { return this; }
    ChunkInterface* CreateChunkResource() override;
    void ReleaseChunkResource(ChunkInterface* chunk) override;
    ChunkResource* GetChunkReceiver() override { return &m_receiver; }
    void ActivateAll() override;
    void DeactivateAll() override;
    void Update() override;
    void RunOpeningPass() override;
    void Draw(RenderView& view) override;
    bool ActivateMission(int32_t id) override;
    bool IsMissionActive(int32_t id) const override;
    void DeactivateMission(int32_t id, bool keepAnimation) override;
    bool ReactivateMission(int32_t id, bool resetTracker, bool deactivateFirst) override;
    bool IsRunningMissionCode() const override { return m_runningDepth > 0; }
    int32_t GetMissionCount() const override { return m_slotCount; }
    MissionInstance* GetActiveMission(int32_t slot) const override;
    MissionInstance* FindActiveMission(int32_t id) const override;

    // SpoolKindOwner: the ids of the loaded mission entities.
    int32_t AcquireSlot(uint16_t /*id*/, int /*mode*/, bool /*urgent*/) override { return kNoSlot; }
    void ReleaseSlot(uint16_t id) override;
    void ReleaseSlotOf(uint16_t id, int /*mode*/, int32_t /*displaced*/) override { ReleaseSlot(id); }
    bool AddEntity(uint16_t id, int mode) override;
    int32_t GetIdCount() const { return m_idCount; }
    uint16_t GetId(int32_t index) const { return m_ids[index]; }

    // MissionHost: the nodes of each mission.
    bool AreMissionsActivated() const override { return m_activated; }
    void CreateContents(MissionInstance& mission) override;
    bool StartFirstNode(MissionInstance& mission) override;
    void DestroyContents(MissionInstance& mission) override;
    void UpdateNodes(MissionInstance& mission) override;
    void EmptyActiveNodes(MissionInstance& mission) override;
    /// The progress tree's calls.
    bool SetMissionStatus(int32_t missionId, int32_t status) override;
    void OnMissionEnd(MissionInstance& mission) override;
    void CloseMission(MissionInstance& mission) override;
    /// A finished mission leaves through the system's own id operations.
    void DeactivateMission(MissionInstance& mission, bool keepAnimation) override;
    void ReactivateMission(MissionInstance& mission) override;

    EntityUpdateLists* GetEntityLists() const { return m_entityLists; }

private:
    /// Hands each Mission loader a new slot's mission and takes it back when the loader goes.
    class Receiver final : public ChunkResource
    {
    public:
        explicit Receiver(MissionSystemService& system)
            : ChunkResource(MissionFileLayout::kMissionTag), m_system(system)
        {
        }
        ChunkInterface* GetChunkInterface() override { return m_system.CreateChunkResource(); }
        void OnLoaderDestroyed(ChunkInterface*& chunk) override;
        void AttachChunk(const ChunkArchive& /*archive*/, uint32_t /*entryIndex*/) override {}
        void DetachChunk() override {}

    private:
        MissionSystemService& m_system;
    };

    struct Slot
    {
        int32_t m_state = kSlotInUse;
        int32_t m_reserved = -1;
        MissionInstance* m_mission = nullptr;
    };

    /// The loaded mission of the id, searched from the last slot; null for none.
    MissionInstance* FindLoaded(int32_t id) const;
    void RemoveSlot(int32_t index);
    /// A reactivation asked while mission code runs (a node of the mission itself reopening it, an
    /// instance's update) would delete the nodes or instances being walked: it waits until that
    /// code is done, then runs in the order asked.
    struct DeferredReactivation
    {
        int32_t m_id = -1;
        bool m_resetTracker = false;
        bool m_deactivateFirst = false;
    };
    void ApplyDeferredReactivations();

    Slot m_slots[kSlotCapacity];
    int32_t m_slotCount = 0;
    bool m_activated = false;
    uint16_t m_ids[kIdCapacity] = {};
    int32_t m_idCount = 0;
    EntityUpdateLists* m_entityLists = nullptr;
    /// How deeply mission nodes or instance updates are running now.
    int32_t m_runningDepth = 0;
    DeferredReactivation m_deferred[kSlotCapacity];
    int32_t m_deferredCount = 0;
    Receiver m_receiver{*this};
};
