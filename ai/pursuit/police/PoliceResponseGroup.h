#pragma once

#include "ai/pursuit/police/PoliceDataRecords.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/maths/FixedVector.h"
#include "core/maths/RandomGenerator.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class PoliceResponse;
class PoliceUnit;
class PoliceWaypoint;
class VehicleBody;

/// The police of one pursuit channel: its officers, vehicles, parked records and police unit, and
/// how it spawns them (models, weapons, rate, vehicle count, the AI factor its vehicles take).
/// Each world step it keeps its police near the viewers: far vehicles are parked with their crew
/// standing in waypoints, and come back into the world when a viewer draws near.
class PoliceResponseGroup : public CharacterListener
{
public:
    static constexpr uint32_t kListCapacity = 5;
    static constexpr uint32_t kMemberCapacity = 10;
    static constexpr uint32_t kVehicleCapacity = 5;
    static constexpr uint32_t kWaypointCapacity = 10;
    static constexpr uint32_t kUnitCapacity = 1;
    static constexpr float kSpawnSteps = 1440.0f;
    static constexpr int32_t kChannel0SpawnKind = 1;
    static constexpr int32_t kChannel1SpawnKind = 2;
    static constexpr float kVehicleSpawnRadius = 400.0f;
    static constexpr float kVehicleKeepRadius = 430.0f;
    static constexpr float kDetailRadius = 200.0f;
    static constexpr float kFootKeepRadius = 210.0f;
    /// A viewer this near lets a police vehicle's AI drive at the group's factor.
    static constexpr float kFactorRadius = 100.0f;
    static constexpr uint32_t kRandomSeed = 123435;
    /// Hastening: the next spawn comes within 360 + (r mod 360) steps.
    static constexpr int32_t kHastenBase = 360;
    /// Creations refused are retried this many more times after making room.
    static constexpr int32_t kCreateRetries = 5;
    /// The HUD marker kinds of the two channels and the flag bits.
    static constexpr int32_t kMarkerKind0 = 5;
    static constexpr int32_t kMarkerKind1 = 6;
    static constexpr uint32_t kMarkerFlagAlerted = 1u << 0;
    static constexpr uint32_t kMarkerFlagOnFoot = 1u << 1;
    /// The character type masks the police picks ask of the roster.
    static constexpr uint32_t kOfficerRequired = 0x4;
    static constexpr uint32_t kOfficerExcluded = 0x4000;
    static constexpr uint32_t kPassengerRequired = 0x4004;
    static constexpr uint32_t kPassengerExcluded = 0x10000;

    using ModelList = FixedVector<int32_t, kListCapacity>;
    using MemberList = FixedVector<PoliceDataRecordA*, kMemberCapacity>;
    using VehicleList = FixedVector<PoliceDataRecordB*, kVehicleCapacity>;
    using WaypointList = FixedVector<PoliceWaypoint*, kWaypointCapacity>;
    using UnitList = FixedVector<PoliceUnit*, kUnitCapacity>;

    /// Where the group finds the viewers it keeps its police near (a test gives its own; null: the
    /// running world's stream viewers).
    struct Viewers
    {
        uint32_t (*m_gather)(Vector4* out, uint32_t max) = nullptr;
    };
    static void SetViewers(const Viewers& viewers);

    PoliceResponseGroup() = default;
    ~PoliceResponseGroup() override;
    PoliceResponseGroup(const PoliceResponseGroup&) = delete;
    PoliceResponseGroup& operator=(const PoliceResponseGroup&) = delete;

    /// Channel 0: the police (rate 0.7, 3 vehicles, factor 2.0, the era's car, the heavy car, the
    /// era's weapon); channel 1: the missions' pursuers, all empty until a mission fills them.
    /// `owner` is told of every vehicle the group lets go.
    void Configure(int32_t channel, bool eraNow, PoliceResponse* owner = nullptr);

    /// The spawn period for a rate: 1440 / rate truncated, 1 for a rate of 0; a negative or
    /// not-a-number rate counts as 0 and the period stays within 32 bits.
    static int32_t SpawnPeriodFor(float rate);

    int32_t GetChannel() const { return m_channel; }
    int32_t GetSpawnKind() const { return m_spawnKind; }

    // ---- Members, vehicle records, the police unit ----
    uint32_t GetMemberCount() const { return m_members.Count(); }
    PoliceDataRecordA* GetMember(uint32_t index) const
    {
        return index < m_members.Count() ? m_members[index] : nullptr;
    }
    uint32_t GetVehicleRecordCount() const { return m_vehicles.Count(); }
    PoliceDataRecordB* GetVehicleRecord(uint32_t index) const
    {
        return index < m_vehicles.Count() ? m_vehicles[index] : nullptr;
    }
    uint32_t GetWaypointCount() const { return m_waypoints.Count(); }
    uint32_t GetPoliceUnitCount() const { return m_unit.Count(); }
    PoliceUnit* GetPoliceUnit(uint32_t index) const { return index < m_unit.Count() ? m_unit[index] : nullptr; }
    /// Police vehicles alive (made and not removed; parked ones are not alive) and the heavy ones.
    uint32_t GetVehicleCount() const { return m_vehicleCount; }
    uint32_t GetHeavyVehicleCount() const { return m_heavyVehicleCount; }
    /// The index-th live police vehicle (in vehicle record order, parked records skipped; there
    /// are GetVehicleCount()), or null.
    VehicleBody* GetVehicle(uint32_t index) const;
    /// A vehicle that left the world on its own: its record keeps no pointer to it (the record
    /// goes at the next upkeep, as a wrecked one).
    void ForgetVehicle(const void* vehicle);
    /// A police vehicle of this group is the vehicle.
    bool HoldsVehicle(const VehicleBody* vehicle) const { return FindVehicleRecord(vehicle) != nullptr; }
    PoliceDataRecordB* FindVehicleRecord(const VehicleBody* vehicle) const;
    /// The member whose control record describes the character, or null.
    PoliceDataRecordA* FindMember(const CharacterInterface* character) const;
    /// The member's character (null while parked or for the unit's crew) and its position.
    static CharacterInterface* CharacterOf(const PoliceDataRecordA& member);
    static Vector4 PositionOf(const PoliceDataRecordA& member);
    /// The heading of what the member's control record describes (its HUD marker's value).
    static float HeadingOf(const PoliceDataRecordA& member);
    /// A vehicle record's position: its vehicle's, or its wheelman's while parked.
    static Vector4 PositionOf(const PoliceDataRecordB& record);
    /// Members (vehicle records) whose position lies within the radius (squared distance over all
    /// four components): up to max written, all such counted.
    uint32_t CollectMembersNear(const Vector4& position, float radius, PoliceDataRecordA** out, uint32_t max) const;
    uint32_t CollectVehicleRecordsNear(const Vector4& position, float radius, PoliceDataRecordB** out,
                                       uint32_t max) const;

    // ---- Making and removing police ----
    /// An officer on foot at the position, facing the heading; null when it cannot be made.
    PoliceDataRecordA* AddOfficerOnFoot(const Vector4& position, float heading);
    /// A police vehicle with its wheelman and passenger; null when the model's definition is not
    /// loaded, the lists are full or the wheelman cannot be made (nothing made is left behind).
    PoliceDataRecordB* AddPoliceVehicle(const Vector4& position, float heading, const Vector4& velocity,
                                        int32_t placement, bool heavy);
    /// The police unit with its crew, as the wheelman of a record without vehicle; null when the
    /// group has one already or it cannot be made.
    PoliceDataRecordB* AddPoliceUnit(const Vector4& position, float heading);
    void RemoveMember(PoliceDataRecordA* member);
    void RemoveVehicleRecord(PoliceDataRecordB* record);
    /// Test hooks: a member (a vehicle record) made by hand is listed, and taken out again before the
    /// group goes.
    bool AdoptMember(PoliceDataRecordA* member) { return m_members.PushBack(member); }
    void DisownMember(PoliceDataRecordA* member) { m_members.Erase(m_members.Find(member)); }
    bool AdoptVehicleRecord(PoliceDataRecordB* record) { return m_vehicles.PushBack(record); }
    void DisownVehicleRecord(PoliceDataRecordB* record) { m_vehicles.Erase(m_vehicles.Find(record)); }
    /// Removes every vehicle record, member and the police unit.
    void ClearGroup();
    /// Removes the vehicle record whose wheelman drives the index-th police unit.
    bool RemovePoliceUnit(uint32_t index);
    /// The member leaves the vehicle AI manager (released and unregistered).
    void ReleaseFromVehicleAi(PoliceDataRecordA& member);
    /// The member is handed to the on-foot AI and kept on foot (state 2, got out).
    void HandToFootAi(PoliceDataRecordA& member);

    // ---- HUD ----
    /// Submits a marker for every shown member driving or on foot; answers how many. `alerted`:
    /// the police are alerted (channel 0 markers carry the flag then).
    uint32_t SubmitHudMarkers(bool alerted) const;
    /// The flags of a member's marker.
    uint32_t MarkerFlags(const PoliceDataRecordA& member, bool alerted) const;

    // ---- Configuration ----
    float GetSpawnRate() const { return m_spawnRate; }
    void SetSpawnRate(float rate);
    int32_t GetSpawnPeriod() const { return m_spawnPeriod; }
    int32_t GetSpawnCountdown() const { return m_spawnCountdown; }
    void SetSpawnCountdown(int32_t steps) { m_spawnCountdown = steps; }
    uint32_t GetMaxVehicles() const { return m_maxVehicles; }
    void SetMaxVehicles(uint32_t count)
    {
        m_maxVehicles = static_cast<uint8_t>(count < kListCapacity ? count : kListCapacity);
    }
    float GetAiFactor() const { return m_aiFactor; }
    void SetAiFactor(float value) { m_aiFactor = value; }
    RandomGenerator& Random() { return m_random; }

    ModelList& VehicleModels(bool heavy) { return heavy ? m_heavyVehicleModels : m_vehicleModels; }
    const ModelList& VehicleModels(bool heavy) const { return heavy ? m_heavyVehicleModels : m_vehicleModels; }
    ModelList& CharacterModels() { return m_characterModels; }
    ModelList& Paints() { return m_paintIndices; }
    ModelList& Weapons() { return m_weapons; }
    const ModelList& Weapons() const { return m_weapons; }
    /// Adds to a list; false when it holds five. Removing takes the first equal entry.
    static bool AddTo(ModelList& list, int32_t value);
    static bool RemoveFrom(ModelList& list, int32_t value);

    /// One world step of upkeep (after the dispatch step): the spawn countdown, then the members
    /// on foot, the dead, and the vehicle records by their distance to the viewers.
    void Maintain();
    /// Brings the next spawn forward to 360 + (r mod 360) steps when that is sooner.
    void HastenSpawn();

    // ---- Character events of the officers in vehicles ----
    void OnCharacterEvent(int32_t event, int32_t seat, int32_t value, CharacterInterface* character) override;

private:
    /// An officer got into a vehicle of the group, at the wheel or not.
    void OnGotIn(PoliceDataRecordA& member, bool atWheel, CharacterInterface* character);

    struct Impl;
    friend struct Impl;

    int32_t m_channel = 0;
    PoliceResponse* m_owner = nullptr;
    MemberList m_members;
    VehicleList m_vehicles;
    WaypointList m_waypoints;
    UnitList m_unit;
    uint8_t m_vehicleCount = 0;
    uint8_t m_heavyVehicleCount = 0;
    ModelList m_characterModels;
    int32_t m_spawnKind = kChannel0SpawnKind;
    ModelList m_vehicleModels;
    ModelList m_heavyVehicleModels;
    ModelList m_paintIndices;
    ModelList m_weapons;
    float m_spawnRate = 0.0f;
    uint8_t m_maxVehicles = 0;
    float m_aiFactor = 0.0f;
    int32_t m_spawnPeriod = 1;
    int32_t m_spawnCountdown = 1;
    RandomGenerator m_random{kRandomSeed};
};
