#pragma once

#include "ai/pursuit/driving/VehicleAi.h"
#include "ai/pursuit/manager/VehicleAiChannel.h"
#include "ai/pursuit/manager/VehicleAiTrafficLink.h"
#include "ai/pursuit/navigation/NavGrid.h"
#include "ai/pursuit/navigation/RoadPlanner.h"
#include "ai/pursuit/navigation/RoadSpan.h"
#include "ai/pursuit/navigation/SearchNodePool.h"
#include "ai/pursuit/navigation/TrailSet.h"
#include "world/seams/SimulationSeams.h"

#include <array>
#include <cstdint>
#include <memory>

struct AiPursuitTargetRef;
struct AiTargetRef;
class HudScreen;
class VehicleAiGroup;

/// The one place vehicles go under AI: three channels (0 and 1 the police's pursuits, 2 the
/// missions') mapping control records to their AI and targets to their pursuit groups, the global
/// limits, the planning resources all AIs share, and the ten-step rotation of their work.
class VehicleAiManagerService : public VehicleAiManager
{
public:
    static constexpr int32_t kChannelCount = 3;
    static constexpr int32_t kPoliceMarkerKind = 5;
    static constexpr int32_t kOtherMarkerKind = 6;
    static constexpr uint32_t kSeed = 123435;
    static constexpr uint8_t kBehaviourMode = 6;
    using SeedSource = uint32_t (*)();

    VehicleAiManagerService();
    ~VehicleAiManagerService() override;

    void Reset() override;
    void RefreshNavGrids();
    void Update() override;
    void ReleaseAll();
    bool AddTarget(AiPursuitTargetRef* target, int32_t channel);
    void RemoveTarget(AiPursuitTargetRef* target, int32_t channel);
    bool CreateGroup(AiPursuitTargetRef* target, int32_t channel);
    void RemoveGroup(AiPursuitTargetRef* target, int32_t channel);
    VehicleAiGroup* FindGroup(const AiPursuitTargetRef* target, int32_t channel);
    bool RegisterVehicle(AiControlRecord* record, int32_t channel);
    void UnregisterVehicle(AiControlRecord* record, int32_t channel);
    bool AssignAi(AiControlRecord* record, int32_t channel);
    void ReleaseAi(AiControlRecord* record, int32_t channel);
    void ResumeVehicle(AiControlRecord* record, int32_t channel);
    void HaltVehicle(AiControlRecord* record, int32_t channel);
    uint32_t GetVehicleCount(int32_t channel) const;
    uint32_t GetTotalVehicleCount() const;
    AiControlRecord* GetVehicle(uint32_t index, int32_t channel) const;
    /// The record whose AI lies nearest the position, and that squared distance (999999: none).
    AiControlRecord* FindNearestVehicle(const Vector4& position, int32_t channel, float* distanceSq = nullptr) const;
    VehicleAiGroup* GetPursuitGroup(const AiControlRecord* record, int32_t channel);
    bool AddAvoidTarget(AiTargetRef* target, int32_t channel);
    void RemoveAvoidTarget(AiTargetRef* target, int32_t channel);
    int32_t GetVehicleStatus(const AiControlRecord* record, int32_t channel);
    VehicleAiGroup* SetPursuit(AiControlRecord* record, AiPursuitTargetRef* target, int32_t channel);
    bool LeavePursuit(AiControlRecord* record, int32_t channel);
    bool SetAvoidTarget(AiControlRecord* record, AiTargetRef* avoidTarget, int32_t channel);
    void ClearAvoidTarget(AiControlRecord* record, AiTargetRef* avoidTarget, int32_t channel);
    bool ReleaseVehicle(AiControlRecord* record, int32_t channel);
    /// A map marker per registered vehicle of each channel, at its record's position and heading:
    /// kind 5 on the police's channel, blinking while the police are alerted, kind 6 blinking on the
    /// others. Answers how many.
    uint32_t SubmitHudMarkers() override;
    /// The same onto the screen (null: counted only), with the police's alert as given.
    uint32_t SubmitHudMarkers(HudScreen* screen, bool alerted) const;
    void OnControlLeftCharacter(AiControlRecord* record, int32_t channel) override;
    void OnControlReturnedToCharacter(AiControlRecord* record, int32_t channel) override;
    const VehicleAiChannel* GetChannel(int32_t channel) const;
    uint32_t GetTotalTargetCount() const;
    uint32_t GetTotalGroupCount() const;
    VehicleAi* FindAiOfVehicle(const AiControlRecord* record, int32_t channel) const override;

    uint8_t GetStepCounter() const { return m_stepCounter; }
    uint8_t GetRotation() const { return m_rotation; }
    void SetRotation(uint8_t rotation) { m_rotation = rotation % 5; }
    bool HasAnyAi() const { return m_anyAi; }
    const VehicleAiShared& GetShared() const { return m_shared; }
    /// The traffic the manager hands vehicles to and takes them from (null: the running traffic).
    void SetTrafficLink(VehicleAiTrafficLink* link) { m_traffic = link != nullptr ? link : &m_defaultTraffic; }
    /// Where new groups and agents take their seeds.
    static void SetSeedSource(SeedSource source);

private:
    uint32_t TotalAiCount() const;
    VehicleAiChannel* Channel(int32_t channel);
    void UpdateRouteSet();
    void UpdateGroups(VehicleAiChannel& channel);
    void DestroyGroup(VehicleAiChannel::TargetEntry& entry, VehicleAiChannel& channel);
    void DestroyAi(VehicleAiChannel::VehicleEntry& entry, VehicleAiChannel& channel);
    /// Dynamics mode 1 and a traffic agent on the nearest lane; the record keeps none when no
    /// agent could be made.
    void AdoptIntoTraffic(AiControlRecord& record, VehicleBody& vehicle);

    std::array<VehicleAiChannel, kChannelCount> m_channels{};
    uint8_t m_maxVehicles = 5;
    uint8_t m_maxAi = 5;
    uint8_t m_maxTargets = 6;
    uint8_t m_maxGroups = 6;
    uint8_t m_maxAvoidTargets = 0;
    uint8_t m_avoidTargetCount = 0;
    uint8_t m_stepCounter = 0;
    uint8_t m_rotation = 0;
    bool m_anyAi = false;
    std::unique_ptr<RoadPlanner> m_roadPlanner;
    std::unique_ptr<NavGrid> m_avoidGrid;
    std::unique_ptr<NavGrid> m_followGrid;
    std::unique_ptr<SearchNodePool<RoadSpan, 1000>> m_roadNodes;
    std::unique_ptr<SearchNodePool<NavCell, 1000>> m_cellNodes;
    std::unique_ptr<TrailSet> m_trails;
    VehicleAiShared m_shared;
    VehicleAiTrafficLink m_defaultTraffic;
    VehicleAiTrafficLink* m_traffic = &m_defaultTraffic;
};

/// The running manager, or null.
VehicleAiManagerService* GetVehicleAiManager();
