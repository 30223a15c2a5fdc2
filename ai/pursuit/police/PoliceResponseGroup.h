#pragma once

#include "core/maths/FixedVector.h"
#include "core/maths/RandomGenerator.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class VehicleBody;

/// The police of one pursuit channel: its officers, vehicles, parked records and police unit, and
/// how it spawns them (models, weapons, rate, vehicle count, the AI factor its vehicles take).
/// Spawning, members and maintenance come with the police units; until then the lists stay empty
/// and every query answers its empty value.
class PoliceResponseGroup
{
public:
    static constexpr uint32_t kListCapacity = 5;
    static constexpr uint32_t kMemberCapacity = 10;
    static constexpr float kSpawnSteps = 1440.0f;
    static constexpr int32_t kChannel0SpawnKind = 1;
    static constexpr int32_t kChannel1SpawnKind = 2;
    static constexpr float kVehicleSpawnRadius = 400.0f;
    static constexpr float kVehicleKeepRadius = 430.0f;
    static constexpr float kDetailRadius = 200.0f;
    static constexpr float kFootKeepRadius = 210.0f;

    using ModelList = FixedVector<int32_t, kListCapacity>;

    /// Channel 0: the police (rate 0.7, 3 vehicles, factor 2.0, the era's car, the heavy car, the
    /// era's weapon); channel 1: the missions' pursuers, all empty until a mission fills them.
    void Configure(int32_t channel, bool eraNow);

    /// The spawn period for a rate: 1440 / rate truncated, 1 for a rate of 0; a negative or
    /// not-a-number rate counts as 0 and the period stays within 32 bits.
    static int32_t SpawnPeriodFor(float rate);

    int32_t GetChannel() const { return m_channel; }
    int32_t GetSpawnKind() const { return m_spawnKind; }
    uint32_t GetMemberCount() const { return 0; }
    void* GetMember(uint32_t /*index*/) const { return nullptr; }
    uint32_t GetVehicleRecordCount() const { return 0; }
    void* GetVehicleRecord(uint32_t /*index*/) const { return nullptr; }
    uint32_t GetPoliceUnitCount() const { return 0; }
    void* GetPoliceUnit(uint32_t /*index*/) const { return nullptr; }
    uint32_t GetVehicleCount() const { return m_vehicleCount; }
    uint32_t GetHeavyVehicleCount() const { return m_heavyVehicleCount; }
    /// The live police vehicle of an index, or null.
    VehicleBody* GetVehicle(uint32_t /*index*/) const { return nullptr; }
    /// A police vehicle of this group holds the vehicle.
    bool HoldsVehicle(const VehicleBody* /*vehicle*/) const { return false; }
    /// Members (vehicle records) whose position lies within the radius; none while the group is empty.
    uint32_t CollectMembersNear(const Vector4& /*position*/, float /*radius*/, void** /*out*/, uint32_t /*max*/) const
    {
        return 0;
    }
    uint32_t CollectVehicleRecordsNear(const Vector4& /*position*/, float /*radius*/, void** /*out*/,
                                       uint32_t /*max*/) const
    {
        return 0;
    }
    /// Spawning an officer, a police vehicle with its crew, or the police unit: the police units
    /// make them; until then nothing is made (null).
    void* AddOfficerOnFoot(const Vector4& /*position*/, float /*heading*/) { return nullptr; }
    void* AddPoliceVehicle(const Vector4& /*position*/, float /*heading*/, const Vector4& /*velocity*/,
                           int32_t /*placement*/, bool /*heavy*/)
    {
        return nullptr;
    }
    void* AddPoliceUnit(const Vector4& /*position*/, float /*heading*/) { return nullptr; }
    /// Removing what the group holds: it holds nothing yet.
    void RemoveMember(void* /*member*/) {}
    void RemoveVehicleRecord(void* /*record*/) {}
    void ClearGroup() {}
    bool RemovePoliceUnit(uint32_t /*index*/) { return false; }
    /// The HUD markers of the members: none to submit.
    uint32_t SubmitHudMarkers() const { return 0; }

    float GetSpawnRate() const { return m_spawnRate; }
    void SetSpawnRate(float rate);
    int32_t GetSpawnPeriod() const { return m_spawnPeriod; }
    int32_t GetSpawnCountdown() const { return m_spawnCountdown; }
    uint32_t GetMaxVehicles() const { return m_maxVehicles; }
    void SetMaxVehicles(uint32_t count) { m_maxVehicles = static_cast<uint8_t>(count < kListCapacity ? count : kListCapacity); }
    float GetAiFactor() const { return m_aiFactor; }
    void SetAiFactor(float value) { m_aiFactor = value; }

    ModelList& VehicleModels(bool heavy) { return heavy ? m_heavyVehicleModels : m_vehicleModels; }
    const ModelList& VehicleModels(bool heavy) const { return heavy ? m_heavyVehicleModels : m_vehicleModels; }
    ModelList& CharacterModels() { return m_characterModels; }
    ModelList& Paints() { return m_paintIndices; }
    ModelList& Weapons() { return m_weapons; }
    const ModelList& Weapons() const { return m_weapons; }
    /// Adds to a list; false when it holds five. Removing takes the first equal entry.
    static bool AddTo(ModelList& list, int32_t value);
    static bool RemoveFrom(ModelList& list, int32_t value);

    /// One world step of upkeep: the spawn countdown, then the members' maintenance (no members yet).
    void Maintain();
    /// Brings the next spawn forward (a shot was heard, an investigation was sent).
    void HastenSpawn();

private:
    int32_t m_channel = 0;
    int32_t m_spawnKind = kChannel0SpawnKind;
    uint8_t m_vehicleCount = 0;
    uint8_t m_heavyVehicleCount = 0;
    ModelList m_characterModels;
    ModelList m_vehicleModels;
    ModelList m_heavyVehicleModels;
    ModelList m_paintIndices;
    ModelList m_weapons;
    float m_spawnRate = 0.0f;
    uint8_t m_maxVehicles = 0;
    float m_aiFactor = 0.0f;
    int32_t m_spawnPeriod = 1;
    int32_t m_spawnCountdown = 1;
    RandomGenerator m_random{RandomGenerator::kDefaultSeed};
};
