#pragma once

#include "ai/population/radio/PoliceRadioChatter.h"
#include "ai/pursuit/police/PursuitAssignment.h"
#include "core/maths/RandomGenerator.h"
#include "core/maths/Vector4.h"

#include <array>
#include <cstdint>

class PoliceResponseService;
class PoliceResponseGroup;
class RoadNetwork;
struct OffenderRecord;
struct PoliceDataRecordA;
struct PoliceSpawnPoint;
struct PoliceDataRecordB;

/// A member as one dispatch cycle sees it: where it is and looks, whether it can notice anything
/// (not dead, not incapacitated) and whether it can be sent (driving or on foot).
struct DispatchMember
{
    PoliceDataRecordA* m_record = nullptr;
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_forward{0.0f, 0.0f, 1.0f, 0.0f};
    bool m_present = true;
    bool m_available = true;
    /// A wheelman whose vehicle carries a passenger: it counts for two units.
    bool m_passengerAboard = false;
};

/// One dispatch cycle of a channel, every 12 world steps: perception (which offenders the group's
/// members see or are near, and how many units each calls for), assignment (which member goes
/// after which offender or the investigation, best weight first) and spawning (new police vehicles
/// where the streets cross the circle round the viewer). Its scratch is cleared at each start.
class PoliceDispatchCycle
{
public:
    using SeedSource = uint32_t (*)();
    static constexpr uint32_t kMemberSlots = PursuitAssignment::kMemberSlots;
    static constexpr float kHeavyFelony = 0.5f;
    static constexpr int32_t kHeavyModel = 89;
    static constexpr float kInvestigationWeight = 0.1f;
    static constexpr float kInvestigationSpeed = 25.0f;
    static constexpr float kArrivalRangeSq = 2500.0f;
    static constexpr uint16_t kSearchSteps = 1200;
    static constexpr float kFootBlockSpeed = 20.0f;
    /// Officers of a foot block stand this far to either side of the street's line, turned up to
    /// this far from its direction.
    static constexpr float kFootBlockSide = 1.5f;
    static constexpr float kFootBlockTurn = 0.15f;

    /// Where new cycles take the seed of their spawning draws (null: the game's own counter).
    static void SetSpawnSeedSource(SeedSource source);

    PoliceDispatchCycle();

    void Run(PoliceResponseService& police, int32_t channel, RoadNetwork* roads);

    /// The three steps, for a channel's members as the cycle sees them (tests give their own).
    void Perceive(PoliceResponseService& police, int32_t channel, const DispatchMember* members, uint32_t count,
                  RoadNetwork* roads);
    void Assign(PoliceResponseService& police, int32_t channel, const DispatchMember* members, uint32_t count);
    void Spawn(PoliceResponseService& police, int32_t channel, RoadNetwork* roads);

    const PursuitAssignments& GetAssignments() const { return m_assignments; }
    PursuitAssignments& Assignments() { return m_assignments; }
    bool WasUnitSent() const { return m_unitSent; }
    /// Lets go of the heavy vehicle's model when the police hold a request for it.
    static void ReleaseHeavyModel(PoliceResponseService& police);

private:
    /// Members state 3 once dead; passengers without a living wheelman go on foot; the views.
    uint32_t GatherMembers(PoliceResponseGroup& group, std::array<DispatchMember, kMemberSlots>& members);
    void PerceiveOffender(PoliceResponseService& police, int32_t channel, OffenderRecord& record, uint32_t k,
                          const DispatchMember* members, uint32_t count, RoadNetwork* roads, float& highestFelony);
    void UpdateHeavyEquipment(PoliceResponseService& police, float highestFelony);
    /// Sends the member after the record's target; false when it could not be sent.
    bool Send(PoliceResponseService& police, int32_t channel, PoliceDataRecordA& member, uint32_t record);
    void MarkPursued(PoliceResponseService& police, int32_t channel, const PursuitAssignment& record);
    void CheckArrival(PoliceResponseService& police, PoliceResponseGroup& group, PoliceDataRecordA& member,
                      uint32_t record);
    void PairOfficers(PoliceResponseGroup& group, const DispatchMember* members, uint32_t count);
    /// A pair of officers across the street at the point; false when none could be placed.
    bool PlaceFootBlock(PoliceResponseService& police, PoliceResponseGroup& group, int32_t channel,
                        const PoliceSpawnPoint& point, uint32_t target);
    /// A police vehicle at the point, sent after the target (none: a patrol that joins the traffic);
    /// `kind` is what the radio hears came.
    bool SpawnVehicle(PoliceResponseService& police, PoliceResponseGroup& group, int32_t channel,
                      const PoliceSpawnPoint& point, uint32_t target, bool heavy, int32_t kind);
    /// The vehicle drives with the traffic as an agent on its lane; false when no agent could be made.
    bool HandToTraffic(PoliceDataRecordB& record);

    PursuitAssignments m_assignments;
    std::array<bool, kMemberSlots> m_availableNow{};
    std::array<bool, kMemberSlots> m_assignedNow{};
    bool m_unitSent = false;
    bool m_arrivalCounted = false;
    RandomGenerator m_random;
};
