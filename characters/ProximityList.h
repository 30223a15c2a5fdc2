#pragma once

#include "vehicle_use/weapons/TargetRef.h"
#include "world/seams/SimulationSeams.h"

#include <cstdint>

/// Service 116: what there is to aim at near a point, as up to 32 target references (one per
/// traffic agent, occupant on foot, radar-marked entity, pedestrian or police unit in range), and
/// the chain of the registered references characters and controllers hold, newest first, which it
/// clears when their object goes and re-points when a character leaves a vehicle.
class ProximityList final : public ProximityListService
{
public:
    static constexpr int32_t kReferenceCapacity = 130;

    /// The records unset, both counts 0, the references' pool reserved.
    ProximityList();
    /// Deletes every reference still registered, releases their pool and resets the records.
    ~ProximityList() override;
    ProximityList(const ProximityList&) = delete;
    ProximityList& operator=(const ProximityList&) = delete;

    static ProximityList* Get();

    uint32_t GatherNear(const Vector4& point, float radius) override;
    TargetRef* Entry(uint32_t i) override { return i < kRecordCount ? &m_records[i] : nullptr; }
    /// Copies the i-th record (all but its smoothed size); unset past the records.
    void GetRecord(TargetRef& out, uint32_t i) const;
    TargetRef* NewTargetRef() override;
    void DeleteTargetRef(TargetRef*& holder) override;
    void ClearReferencesTo(const void* object, int32_t kind) override;
    void RetargetOnVehicleExit(CharacterInterface* character, VehicleBody* vehicle) override;

    uint32_t GetGatheredCount() const { return m_gatheredCount; }
    int32_t GetRegisteredCount() const { return m_registeredCount; }
    TargetRef* GetChainHead() const { return m_chainHead; }

private:
    /// Takes the thing as the next record of the kind (2-13) when it lies within the radius and a
    /// record is left.
    bool Take(const Vector4& position, int32_t kind, TargetableObject* object);
    void GatherTraffic();
    void GatherBlips();
    void GatherPedestrians();
    void GatherPolice();
    /// Points the reference at the character as the occupant, radar entity or officer it is.
    void RepointTo(TargetRef& reference, const CharacterInterface* character);

    uint32_t m_gatheredCount = 0;
    int32_t m_registeredCount = 0;
    TargetRef* m_chainHead = nullptr;
    TargetRef m_records[kRecordCount];
    // The gather's point and radius while it runs.
    Vector4 m_gatherPoint{0.0f, 0.0f, 0.0f, 1.0f};
    float m_gatherRadius = 0.0f;
};
