#pragma once

#include "ai/common/AiTargetRef.h"
#include "ai/population/radio/PoliceRadioChatter.h"
#include "ai/pursuit/manager/VehicleRemovalWatch.h"
#include "ai/pursuit/police/OffenderRecord.h"
#include "ai/pursuit/police/PoliceDispatchCycle.h"
#include "ai/pursuit/police/PoliceResponseGroup.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/app/seams/TargetableObject.h"
#include "core/app/seams/VehicleProvider.h"
#include "core/maths/RandomGenerator.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/seams/SimulationSeams.h"

#include <array>
#include <cstdint>

/// The vehicles the police watch for removal: the felony map's 20, the last wanted and the investigated.
inline constexpr size_t PoliceRemovalWatchSize = 22;

/// Service 44: how wanted each tracked character is and what the police do about it. It keeps up
/// to five offenders with a felony per pursuit channel, turns what it hears (contacts, shots,
/// vehicles entered and left, speeding, wrong-way driving, stop controls run) into offences that
/// raise felony, lets recognition fade while nobody sees an offender, hangs felony on vehicles
/// offenders leave, and every 12 world steps runs a dispatch cycle for one of its two groups.
class PoliceResponseService : public PoliceResponse,
                              public VehicleProvider,
                              public CharacterListener,
                              public VehicleRemovalWatch<PoliceRemovalWatchSize>
{
public:
    static constexpr int32_t kChannelCount = OffenderRecord::kChannelCount;
    static constexpr uint32_t kMaxOffenders = 5;
    static constexpr uint32_t kMaxVehicleFelonies = 20;
    static constexpr int32_t kDispatchPeriod = 12;
    static constexpr uint8_t kRadioSamplePeriod = 10;
    static constexpr uint16_t kSearchSteps = 1200;
    static constexpr float kWorldStepsPerSecond = 120.0f;
    static constexpr float kInvestigationRangeSq = 40000.0f;
    static constexpr float kInvestigationShift = 5000.0f;
    static constexpr float kSampleDistanceSq = 100.0f;
    static constexpr float kRecognitionRate = 1.0f / 600.0f;
    static constexpr float kFastRecognitionRate = 1.0f / 300.0f;
    static constexpr float kRecognitionDecay = 1.0f / 2400.0f;
    static constexpr float kActiveRecognitionScale = 625.0f;
    static constexpr float kInVehicleUnarmedScale = 0.2f;
    /// The character event codes heard.
    static constexpr int32_t kEventEntering = 1;
    static constexpr int32_t kEventGotIn = 4;
    static constexpr int32_t kEventGotOut = 5;

    /// An offender as the officers on foot see it: the thing their group forms round and fires at.
    /// Kept in slots of their own, so that a group's pointer to one stays good while the offender
    /// records move.
    class OffenderTarget final : public TargetableObject
    {
    public:
        Vector4 GetTargetPosition() const override;
        CharacterInterface* GetTargetCharacter() const override { return m_character; }
        VehicleBody* GetTargetVehicle() const override;

        CharacterInterface* m_character = nullptr;
    };

    struct VehicleFelony
    {
        const VehicleBody* m_vehicle = nullptr;
        float m_felony = 0.0f;
    };

    /// Where the police read the player and the model kind of the player's character; a test
    /// gives its own (null: the running world).
    struct Surroundings
    {
        CharacterInterface* (*m_player)() = nullptr;
        int32_t (*m_playerModelKind)() = nullptr;
        int32_t (*m_missionId)() = nullptr;
        bool (*m_viewerVelocity)(Vector4& out) = nullptr;
    };
    static void SetSurroundings(const Surroundings& surroundings);

    PoliceResponseService();
    ~PoliceResponseService() override;
    PoliceResponseService(const PoliceResponseService&) = delete;
    PoliceResponseService& operator=(const PoliceResponseService&) = delete;

    // ---- Vehicle provider ----
    float GetMaxHeightDifference() const override { return kEntryHeightTolerance; }
    float GetEntryReach() const override { return kDefaultEntryReach; }
    uint32_t GetCount() const override;
    VehicleBody* GetVehicle(uint32_t index) const override;
    VehicleBody* FindNearestEnterable(const CharacterInterface* character, float radius, float maxSpeed) override;
    void TakeVehicle(VehicleBody* vehicle) override;
    void ReleaseVehicle(VehicleBody*& vehicle) override;

    // ---- The world step ----
    void Update(RoadNetwork* roads) override;
    void ForgetEntity(const void* entity) override;
    void OnPlayerDead() override { NotePlayerDead(); }
    void OnPlayerOutOfPlay() override { NotePlayerDown(); }
    void NotePlayerDead();
    void NotePlayerDown();

    // ---- Offenders ----
    bool AddOffender(CharacterInterface* character, float felony0, float felony1, uint16_t felonyTicks0,
                     uint16_t felonyTicks1, bool priority) override;
    bool RemoveOffender(CharacterInterface* character) override;
    bool RemoveAllOffenders();
    bool IsOffender(const CharacterInterface* character) const;
    int32_t GetOffenderIndex(const CharacterInterface* character) const;
    uint32_t GetOffenderCount() const { return m_offenderCount; }
    CharacterInterface* GetOffender(uint32_t index) const;
    VehicleBody* GetOffenderVehicle(const CharacterInterface* character) const;
    bool IsPursued(const CharacterInterface* character, int32_t channel) const override;
    float GetPoliceFelony(const CharacterInterface* character) const { return GetOffenderFelony(character, 0); }
    float GetChannel1Felony(const CharacterInterface* character) const { return GetOffenderFelony(character, 1); }
    float GetOffenderFelony(const CharacterInterface* character, int32_t channel) const override;
    void SetFelony(CharacterInterface* character, float value, int32_t channel) override;
    float GetVehicleFelonyOf(const CharacterInterface* character, int32_t channel) const;
    void SetDrivingFelony(CharacterInterface* character, float value, int32_t channel);
    float GetFelony(const VehicleBody* vehicle, int32_t channel) const override;
    void SetVehicleFelony(VehicleBody* vehicle, float value, int32_t channel) override;
    float GetRecognition(const CharacterInterface* character, int32_t channel) const;
    void SetRecognition(CharacterInterface* character, float value, int32_t channel);
    bool IsAnonymous(const CharacterInterface* character, int32_t channel) const;
    uint16_t GetFelonyTicks0(const CharacterInterface* character) const { return FelonyTicks(character, 0); }
    void SetFelonyTicks0(CharacterInterface* character, uint16_t value) { SetFelonyTicks(character, value, 0); }
    uint16_t GetFelonyTicks1(const CharacterInterface* character) const { return FelonyTicks(character, 1); }
    void SetFelonyTicks1(CharacterInterface* character, uint16_t value) { SetFelonyTicks(character, value, 1); }
    bool TestPursuitTargetFlags(const CharacterInterface* character, uint8_t mask, int32_t channel) const;
    void SetPursuitTargetFlags(CharacterInterface* character, bool on, uint8_t mask, int32_t channel);
    bool IsIgnored(const CharacterInterface* character, int32_t channel) const;
    void SetIgnored(CharacterInterface* character, bool value, int32_t channel);

    // ---- Groups ----
    PoliceResponseGroup& GetGroup(int32_t channel) { return m_groups[channel != 0 ? 1 : 0]; }
    const PoliceResponseGroup& GetGroup(int32_t channel) const { return m_groups[channel != 0 ? 1 : 0]; }
    bool IsPoliceAlerted() const override { return m_perceptionWide != 0; }
    /// The smoothed ground velocity of the main stream viewer (x, z; y and w 0).
    Vector4 GetViewerVelocity() const { return Vector4{m_viewerVelocity[0], 0.0f, m_viewerVelocity[1], 0.0f}; }
    /// Both groups' markers on the HUD's map; answers how many.
    uint32_t SubmitHudMarkers() override;
    void SetPoliceEnabled(bool enabled) { m_policeDisabled = enabled ? 0 : 1; }
    void AdjustDispatchSuppression(bool raise) override { m_dispatchSuppression += raise ? 1 : -1; }
    int32_t GetDispatchSuppression() const { return m_dispatchSuppression; }
    void SetDispatchSuppression(int32_t value) { m_dispatchSuppression = value; }

    // ---- Offences ----
    void OnVehicleContact(VehicleBody* vehicleA, VehicleBody* vehicleB, const Vector4& impulse);
    void OnWorldContact(VehicleBody* vehicle, const Vector4& impulse);
    void ReportVehicleHitCharacter(VehicleBody* vehicle, CharacterInterface* character) override;
    void ReportShotA(CharacterInterface* character);
    void ReportShotB(CharacterInterface* character);
    void ReportShotHitObject(CharacterInterface* character, const void* object);
    void ReportShotHitCharacter(CharacterInterface* character, CharacterInterface* victim);
    void ReportAttackHitCharacter(CharacterInterface* character, CharacterInterface* victim) override;
    void ReportWeaponFired(CharacterInterface* character);
    void ReportPoliceVehicleBodyContact(CharacterInterface* character, const void* physicsBody) override;
    void ReportVehicleNearPedestrian(const Vector4& position) override;

    // ---- What the world frame and weapons tell (the seam's names) ----
    void ReportEntityContact(void* entity, void* other, const Vector4& impulse) override;
    void ReportStaticContact(void* entity, const Vector4& impulse) override;
    void ReportGunfire(CharacterInterface* shooter) override;
    void ReportCharacterShot(CharacterInterface* shooter, CharacterInterface* victim) override;
    void ReportPropShot(CharacterInterface* shooter) override;
    void ReportVehicleShot(CharacterInterface* shooter, VehicleBody* vehicle) override;
    void ReportShotFired(CharacterInterface* shooter) override;
    // What the aim gathers: the group's members (officers) and its vehicle records (police
    // vehicles and the unit).
    uint32_t GetOfficerCount(int32_t group) const override { return GetGroup(group).GetMemberCount(); }
    uint32_t CountMembersNear(int32_t group, const Vector4& position, float radius) const override
    {
        return GetGroup(group).CollectMembersNear(position, radius, nullptr, 0);
    }
    TargetableObject* GetOfficer(int32_t group, uint32_t n) override;
    uint32_t GetUnitCount(int32_t group) const override { return GetGroup(group).GetVehicleRecordCount(); }
    TargetableObject* GetUnit(int32_t group, uint32_t n) override;
    uint32_t GetPoliceUnitCount(int32_t group) const override { return GetGroup(group).GetPoliceUnitCount(); }
    bool RemovePoliceUnit(int32_t group, uint32_t index) override { return GetGroup(group).RemovePoliceUnit(index); }
    bool AddOfficerOnFoot(const Vector4& position, float heading) override
    {
        return GetGroup(0).AddOfficerOnFoot(position, heading) != nullptr;
    }
    bool AddPoliceVehicle(const Vector4& position, float heading, const Vector4& velocity, int32_t placement,
                          bool heavy) override
    {
        return GetGroup(0).AddPoliceVehicle(position, heading, velocity, placement, heavy) != nullptr;
    }
    /// The police unit of the police, else of the mission pursuers: the draw pass shows its light.
    PoliceUnit* GetArmedUnit() override
    {
        for (const int32_t channel : {0, 1})
            if (PoliceUnit* const unit = GetGroup(channel).GetPoliceUnit(0))
                return unit;
        return nullptr;
    }
    bool ReadHeatMeter(const CharacterInterface* character, float (&values)[3], bool& flag) const override;

    // ---- Character events ----
    void OnCharacterEvent(int32_t event, int32_t seat, int32_t value, CharacterInterface* character) override;
    // ---- Vehicle removals ----
    /// A vehicle the police watch (the felony map's, the last wanted, the investigated) left.
    void OnWatchedVehicleRemoved(const VehicleBody* vehicle) override;

    // ---- Investigation ----
    void MoveInvestigation(const Vector4& point, int32_t trafficRow, int32_t footRow, int32_t vehicleRow);
    int32_t GetInvestigationState() const { return m_investigationState; }
    uint16_t GetSearchCountdown() const { return m_searchCountdown; }
    /// Ends the investigation: its target withdrawn and none, the state 3 (over).
    void ResetInvestigation();
    const AiPursuitTargetRef& GetInvestigationTarget() const { return m_investigationTarget; }

    // ---- Reading the state (HUD, radio, tests) ----
    /// The offender's target for the officers on foot, or null when the character is not tracked.
    TargetableObject* FindOffenderTarget(const CharacterInterface* character);
    OffenderRecord* FindRecord(const CharacterInterface* character);
    const OffenderRecord* FindRecord(const CharacterInterface* character) const;
    const OffenderRecord* GetPlayerRecord() const { return m_playerRecord; }
    template <typename Visit>
    void ForEachOffender(Visit visit)
    {
        for (uint32_t i = 0; i < m_offenderCount; ++i)
            visit(m_offenders[i]);
    }
    PoliceRadioChatter& GetRadio() { return m_radio; }
    const PoliceRadioChatter& GetRadio() const { return m_radio; }
    int32_t GetPoliceMode() const { return m_policeMode; }
    int32_t GetDispatchCountdown() const { return m_dispatchCountdown; }
    uint8_t GetDispatchChannel() const { return m_dispatchChannel; }
    uint32_t GetVehicleFelonyCount() const { return m_vehicleFelonyCount; }
    const VehicleBody* GetLastWantedVehicle() const { return m_lastWantedVehicle; }
    /// The HUD's alert: the player is pursued or searched for.
    bool IsHudAlert() const { return m_hudAlert; }

    /// The table walk of one record for channel 0 (public for its tests).
    void EvaluateOffences(OffenderRecord& record);
    /// Raises the row's event for the record.
    static void Raise(OffenderRecord& record, EOffenceTable table, int32_t row);
    /// The detectors of one record; the road check only on dispatch steps.
    void RunDetectors(OffenderRecord& record, RoadNetwork* roads, bool dispatchStep);
    /// One step of recognition on a channel.
    void UpdateRecognition(OffenderRecord& record, int32_t channel);
    /// The district of a position and the heading sector of a movement.
    static int32_t DistrictAt(float x, float z);
    static int32_t HeadingSector(float dx, float dz);
    static int32_t HeadingSectorOfAngle(float angle);

private:
    friend class PoliceDispatchCycle;

    void SetPoliceMode();
    void StepInvestigation();
    void StepChannels(OffenderRecord& record);
    void FeedGroups(OffenderRecord& record);
    void Dispatch(RoadNetwork* roads);
    void SampleDistrictAndHeading();
    /// The main stream viewer's ground velocity over the last dispatch period; false without a viewer
    /// or before its first sample.
    bool ReadMainViewerVelocity(Vector4& out);
    void TellRadioOfPursuit(bool timerWasRunning);
    void FireOffence(OffenderRecord& record, EOffenceTable table, int32_t row);
    void CheckRoad(OffenderRecord& record, const VehicleBody& vehicle, RoadNetwork& roads);
    void OnVehicleEntered(OffenderRecord& record, VehicleBody* vehicle);
    void OnVehicleLeft(OffenderRecord& record, VehicleBody* vehicle);
    void RemoveAt(uint32_t index);
    void WithdrawTarget(AiPursuitTargetRef* target, int32_t channel);
    /// The first other tracked offender in the character's vehicle, or null.
    OffenderRecord* OtherInVehicle(const OffenderRecord& record);
    bool IsWitnessed(const OffenderRecord& record);
    /// The offender's row on foot, or its from-vehicle counterpart, and the other offender's.
    void RaiseAssault(OffenderRecord& record, int32_t footRow, int32_t otherRow);
    bool IsPoliceVehicle(const VehicleBody* vehicle) const;
    /// A police vehicle for contacts: one of channel 0's that nobody has taken.
    bool IsContactPolice(const VehicleBody* vehicle) const;
    /// One of the two answers the vehicle message query as a trailer, the other as a tractor.
    static bool IsCoupledPair(VehicleBody& vehicleA, VehicleBody& vehicleB);
    bool IsPoliceCharacter(const CharacterInterface* character) const;
    int32_t FindVehicleFelony(const VehicleBody* vehicle) const;
    void EraseVehicleFelony(int32_t index);
    bool AddVehicleFelony(const VehicleBody* vehicle, float felony);
    void SetFelonyTicks(CharacterInterface* character, uint16_t value, int32_t channel);
    uint16_t FelonyTicks(const CharacterInterface* character, int32_t channel) const;
    CharacterInterface* PlayerCharacter() const;
    bool IsPlayerRecord(const OffenderRecord& record) const { return &record == m_playerRecord; }

    std::array<OffenderRecord, kMaxOffenders> m_offenders{};
    uint32_t m_offenderCount = 0;
    OffenderRecord* m_playerRecord = nullptr;
    const VehicleBody* m_lastWantedVehicle = nullptr;
    std::array<VehicleFelony, kMaxVehicleFelonies> m_vehicleFelony{};
    uint32_t m_vehicleFelonyCount = 0;
    AiPursuitTargetRef m_investigationTarget{};
    int32_t m_investigationState = 3;
    uint8_t m_unitSentThisCycle = 0;
    uint16_t m_searchCountdown = 0;
    int32_t m_perceptionWide = 0;
    int32_t m_dispatchSuppression = 0;
    int32_t m_dispatchCountdown = 0;
    uint8_t m_dispatchChannel = 0;
    std::array<PoliceResponseGroup, kChannelCount> m_groups{};
    /// What the radio reads: the player as the police see it, and their offender test.
    class RadioWorld final : public PoliceRadioWorld
    {
    public:
        explicit RadioWorld(const PoliceResponseService& police) : m_police(police) {}
        CharacterInterface* GetPlayerEntity() const override { return m_police.PlayerCharacter(); }
        bool IsOffender(const CharacterInterface* character) const override { return m_police.IsOffender(character); }

    private:
        const PoliceResponseService& m_police;
    };
    RadioWorld m_radioWorld{*this};
    PoliceRadioChatter m_radio;
    PoliceDispatchCycle m_dispatchCycle;
    RandomGenerator m_random{RandomGenerator::kDefaultSeed};
    std::array<OffenderTarget, kMaxOffenders> m_offenderTargets{};
    float m_viewerVelocity[2] = {0.0f, 0.0f};
    /// Where the main viewer stood at the last dispatch step, to read its velocity from.
    Vector4 m_lastViewerPosition{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_viewerSampled = false;
    Vector4 m_lastPlayerPosition{0.0f, 0.0f, 0.0f, 1.0f};
    uint8_t m_heavyModelsActive = 0;
    uint8_t m_heavyVehicleRequested = 0;
    uint8_t m_policeDisabled = 0;
    uint8_t m_radioSampleCountdown = 0;
    int32_t m_policeMode = 0;
    bool m_hudAlert = false;
};
