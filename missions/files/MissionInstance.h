#pragma once

// A mission as the spooler delivers it: the "EM__" entry, read into its tables, activated and
// run by the mission system, showing its end-of-mission message.
#include "core/files/ChunkResource.h"
#include "missions/files/MissionFileCheck.h"
#include "missions/files/MissionFileLayout.h"
#include "missions/files/MissionRunState.h"
#include "missions/files/MissionSoundTables.h"
#include "missions/files/MissionTables.h"
#include "missions/files/PropertyReader.h"

#include <cstdint>

class ActiveNodeSet;
class MissionInstance;
class TextQuadTarget;

/// What a mission instance asks of the mission system above it: making and running its actors and
/// nodes, the progress tree, and deactivating or reactivating missions. The least behaviour makes
/// nothing and acts on the instance itself.
class MissionHost
{
public:
    virtual ~MissionHost() = default;
    /// Whether the system has activated its missions (a mission attached then activates at once).
    virtual bool AreMissionsActivated() const { return false; }
    /// Gives the tables to each other, makes the actors and nodes and initialises them.
    virtual void CreateContents(MissionInstance& /*mission*/) {}
    /// Starts node 0; the start result.
    virtual bool StartFirstNode(MissionInstance& /*mission*/) { return false; }
    /// The progress tree's status change of a mission, with its flag set; its answer.
    virtual bool SetMissionStatus(int32_t /*missionId*/, int32_t /*status*/) { return false; }
    /// Releases what the entity tracker holds for the mission, empties its active nodes and deletes
    /// its nodes and actors.
    virtual void DestroyContents(MissionInstance& /*mission*/) {}
    /// The active node set's queued changes and due updates.
    virtual void UpdateNodes(MissionInstance& /*mission*/) {}
    virtual void EmptyActiveNodes(MissionInstance& /*mission*/) {}
    /// The progress tree hears that the mission ended; then, unless it restarts, that it closes.
    virtual void OnMissionEnd(MissionInstance& /*mission*/) {}
    virtual void CloseMission(MissionInstance& /*mission*/) {}
    virtual void DeactivateMission(MissionInstance& mission, bool keepAnimation);
    virtual void ReactivateMission(MissionInstance& mission);
};

class MissionInstance : public ChunkResource
{
public:
    static constexpr int32_t kObjectType = 292;
    /// One world step.
    static constexpr float kStepSeconds = 0.008333334f;
    /// The mission whose activation also tells the progress tree about another.
    static constexpr int32_t kLinkedMissionId = 5;
    static constexpr int32_t kLinkedStatusMission = 15;
    // The end-of-mission message's style.
    static constexpr float kMessageX = 0.1f;
    static constexpr float kMessageY = 0.25f;
    static constexpr float kMessageWrap = 0.8f;

    /// The host every mission asks (null: the least behaviour).
    static void SetHost(MissionHost* host);
    static MissionHost& Host();

    MissionInstance();
    ~MissionInstance() override;
    MissionInstance(const MissionInstance&) = delete;
    MissionInstance& operator=(const MissionInstance&) = delete;

    // The chunk interface.
    void AttachChunk(const ChunkArchive& archive, uint32_t entryIndex) override;
    void DetachChunk() override;
    bool IsReady() override { return true; }

    /// Reads an "EM__" entry's data in place (the caller keeps it alive); a mission the check
    /// refuses reads as an empty mission and answers its fault.
    EMissionFileFault Attach(const uint8_t* data, uint64_t size);

    bool Activate();
    void Deactivate(bool keepAnimation);
    void Update();
    void Draw(TextQuadTarget* target);

    bool IsLoaded() const { return m_loaded; }
    bool IsActive() const { return m_active; }
    /// The "FING" mission id widened without sign (0xFFFF until read).
    uint32_t GetMissionId() const { return m_infoMissionId; }
    int32_t GetCurrentMissionId() const { return m_currentMissionId; }
    MissionRunState& GetRunState() { return m_runState; }
    void SetEnd(int32_t result, const TextRef& message, float delay) { m_runState.SetEnd(result, message, delay); }
    bool IsRestarting() const { return m_runState.IsRestarting(); }
    bool IsCompleted() const { return m_runState.IsCompleted(); }
    bool IsStreamedBankReady() { return m_streamedBank.IsReady(); }
    EMissionFileFault GetFault() const { return m_fault; }

    // The tables.
    MissionStringTable& Strings() { return m_strings; }
    MissionStreamedBank& StreamedBank() { return m_streamedBank; }
    MissionSoundBankList& SoundBanks() { return m_soundBanks; }
    WireCollectionTable& WireCollections() { return m_wireCollections; }
    MissionCounterTable& Counters() { return m_counters; }
    MissionNodeEntryTable& NodeEntries() { return m_nodeEntries; }
    MissionActorTable& Actors() { return m_actors; }
    PropertyReader& ActorProperties() { return m_actorProperties; }
    MissionNodeTable& Nodes() { return m_nodes; }
    PropertyReader& NodeProperties() { return m_nodeProperties; }
    ActorSetTable& ActorSets() { return m_actorSets; }
    int32_t GetAnimationCount() const { return m_animationCount; }
    int16_t GetAnimationId() const { return m_animationId; }
    const uint8_t* GetInfoBlocks() const { return m_infoBlocks; }
    /// The set of nodes that need time, while the mission is active (null otherwise).
    ActiveNodeSet* GetActiveNodes() const { return m_activeNodes; }
    void SetActiveNodes(ActiveNodeSet* nodes) { m_activeNodes = nodes; }

private:
    EMissionFileFault ReadChunk(const MissionChunk& chunk);
    void ForgetTables();
    void Finish();
    void ReleaseAnimation();

    bool m_loaded = false;
    bool m_active = false;
    MissionRunState m_runState;
    MissionStringTable m_strings;
    MissionStreamedBank m_streamedBank;
    MissionSoundBankList m_soundBanks;
    WireCollectionTable m_wireCollections;
    MissionCounterTable m_counters;
    MissionNodeEntryTable m_nodeEntries;
    MissionActorTable m_actors;
    PropertyReader m_actorProperties;
    MissionNodeTable m_nodes;
    PropertyReader m_nodeProperties;
    ActorSetTable m_actorSets;
    int32_t m_animationCount = 0;
    int16_t m_animationId = 0;
    uint32_t m_infoMissionId = MissionFileLayout::kNoMissionId;
    uint8_t m_infoBlocks[MissionFileLayout::kInfoBlockBytes] = {};
    int32_t m_currentMissionId = -1;
    EMissionFileFault m_fault = EMissionFileFault_None;
    ActiveNodeSet* m_activeNodes = nullptr;
};
