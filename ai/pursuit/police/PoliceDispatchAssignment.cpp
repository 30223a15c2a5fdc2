/*
 * Hands the weighted pursuit targets out to the police members, then finds vehicles for officers
 * left over on foot. Assign repeatedly picks the member with the highest total weight, passes it
 * to Send and marks the offender as pursued, until no available member has weight left. Send
 * starts a vehicle pursuit or a foot attack, and a vehicle pursuit ends in CheckArrival, which can
 * put the crew on foot. The weights in m_assignments must already be filled for the same member
 * order, since a member's index is also its weight slot.
 */
#include "ai/pursuit/police/PoliceDispatchCycle.h"

#include "ai/common/AiControlRecord.h"
#include "ai/pursuit/manager/VehicleAiGroup.h"
#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "ai/pursuit/police/PoliceDispatchHelpers.h"
#include "ai/pursuit/police/PoliceDispatchPairing.h"
#include "ai/pursuit/police/PoliceResponseService.h"
#include "core/registry/ServiceTable.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>

namespace
{
/// Speeds below which a target counts as slow enough for officers to get out.
constexpr float kSlowObject = 5.0f;
constexpr float kSlowVehicle = 4.0f;
/// A police unit damaged beyond this is sent nowhere.
constexpr float kUnitDamageLimit = 0.75f;

// Concerns the crew of a police unit alone; damage of exactly 0.75 still lets it go. Assign treats
// a true result as a total of zero, so the crew drops out like a member with nothing to chase.
bool UnitTooDamaged(const PoliceResponseGroup& group, const PoliceDataRecordA* member)
{
    if (member == nullptr || member->m_unitCrew == 0)
        return false;
    const PoliceUnit* const unit = group.GetPoliceUnit(0);
    return unit != nullptr && unit->GetDamage() > kUnitDamageLimit;
}
} // namespace

using namespace PoliceDispatchHelpers;

// ---- Assignment ----------------------------------------------------------------------------

void PoliceDispatchCycle::Assign(PoliceResponseService& police, int32_t channel, const DispatchMember* members,
                                 uint32_t count)
{
    count = std::min(count, kMemberSlots);
    // Cleared here and not earlier because perception, which Run calls first, still reads the
    // flags of the previous pass.
    police.ForEachOffender([channel](OffenderRecord& record) { record.m_channels[channel].m_pursued = 0; });
    m_unitSent = false;
    m_arrivalCounted = false;
    bool investigationSent = false;
    VehicleAiManagerService* const manager = GetVehicleAiManager();
    const PoliceResponseGroup& group = police.GetGroup(channel);
    // These flags outlive the call, so slots past count are reset too; otherwise a group that
    // shrank would leave old members marked.
    for (uint32_t j = 0; j < kMemberSlots; ++j)
    {
        m_availableNow[j] = j < count && members[j].m_available;
        m_assignedNow[j] = false;
    }
    for (;;)
    {
        // Each round makes its chosen member unavailable whatever comes of the target, so the loop
        // ends after at most count choices. Totals are read afresh each round because sending and
        // rescaling can change what the others are worth. On equal totals the lower index wins.
        uint32_t best = kMemberSlots;
        float bestTotal = 0.0f;
        for (uint32_t j = 0; j < count; ++j)
        {
            if (!m_availableNow[j])
                continue;
            const float total = UnitTooDamaged(group, members[j].m_record) ? 0.0f : m_assignments.TotalFor(j);
            if (total > 0.0f)
            {
                if (total > bestTotal)
                {
                    best = j;
                    bestTotal = total;
                }
                continue;
            }
            // Without weight the member is out for this pass. A wheelman is taken off his pursuit
            // here only if its tick count is zero; a pursuit with a higher count is left running.
            m_availableNow[j] = false;
            PoliceDataRecordA* const record = members[j].m_record;
            if (record != nullptr && manager != nullptr && IsWheelman(*record))
            {
                const VehicleAiGroup* const pursuit = manager->GetPursuitGroup(record->m_control, channel);
                if (pursuit != nullptr && pursuit->GetPursuitTicks() == 0)
                    manager->LeavePursuit(record->m_control, channel);
            }
        }
        if (best == kMemberSlots)
            break;
        const uint32_t target = m_assignments.BestTargetFor(best);
        m_assignments.Withdraw(best);
        if (target == PursuitAssignments::kNone)
        {
            m_availableNow[best] = false;
            continue;
        }
        // A member without a record counts as sent, with no call to Send.
        const bool sent = members[best].m_record == nullptr || Send(police, channel, *members[best].m_record, target);
        if (sent && target != PursuitAssignments::kInvestigationRecord)
            MarkPursued(police, channel, m_assignments[target]);
        investigationSent = investigationSent || (sent && target == PursuitAssignments::kInvestigationRecord);
        m_assignments.CountSent(target, members[best].m_passengerAboard);
        m_availableNow[best] = false;
        m_assignedNow[best] = true;
        m_assignments.RescaleContested();
    }
    PairOfficers(police.GetGroup(channel), members, count);
    // CheckArrival may have set state 2 during this very pass; the second test keeps it from
    // falling back to 1.
    if (investigationSent && !m_arrivalCounted)
        police.m_investigationState = 1;
}

// Starts one member on an assignment's target. A wheelman or unit crew gets a vehicle pursuit, and
// an officer on foot is given to the foot AI. Anyone else, such as a passenger, gets false; a
// passenger is armed along with his wheelman instead.
bool PoliceDispatchCycle::Send(PoliceResponseService& police, int32_t channel, PoliceDataRecordA& member,
                               uint32_t record)
{
    AiPursuitTargetRef* const target = m_assignments[record].m_target;
    const bool investigation = record == PursuitAssignments::kInvestigationRecord;
    PoliceResponseGroup& group = police.GetGroup(channel);
    VehicleAiManagerService* const manager = GetVehicleAiManager();
    FootCharacterAi& foot = FootCharacterAi::Shared();
    const PoliceResponseGroup::ModelList& weapons = group.Weapons();
    // Officers go at an offender in its group; to the investigation they go as a group to the point.
    const auto* const offender =
        target->m_kind == EAiTargetKind_Entity ? dynamic_cast<const CharacterInterface*>(target->m_entity) : nullptr;
    TargetableObject* const offenderTarget = offender != nullptr ? police.FindOffenderTarget(offender) : nullptr;
    // Skipping null lets the vehicle branch call this for a crew that has no character. An
    // offender for whom no aim target is found is treated like a point: the officer joins the
    // group for its position. The count test also keeps the remainder from dividing by zero.
    const auto arm = [&](CharacterInterface* character) {
        if (character == nullptr)
            return;
        if (offenderTarget != nullptr)
            foot.AssignToGroup(character, offenderTarget);
        else
            foot.AssignToPositionGroup(character, target->GetPosition());
        if (weapons.Count() != 0)
            foot.GiveWeapon(character, weapons[m_random.Next() % weapons.Count()]);
    };
    if (IsWheelman(member) || member.m_unitCrew != 0)
    {
        PoliceDataRecordB* const vehicle = member.m_vehicle;
        if (manager == nullptr || member.m_control == nullptr)
            return false;
        // PairOfficers sets this flag when it sends an officer to the second seat; the vehicle is
        // released instead of driving off without him.
        if (vehicle != nullptr && vehicle->m_awaitingCrew != 0)
        {
            manager->ReleaseVehicle(member.m_control, channel);
            return false;
        }
        // Nothing in the member or vehicle record changes until the pursuit is accepted, so a
        // refusal leaves m_undispatched as it was.
        if (manager->SetPursuit(member.m_control, target, channel) == nullptr)
            return false;
        member.m_undispatched = 0;
        member.m_control->m_speed =
            investigation ? kInvestigationSpeed : kPoliceModeParameters[police.m_policeMode].m_pursuitSpeed;
        if (vehicle != nullptr)
        {
            vehicle->m_undispatched = 0;
            if (vehicle->m_passenger != nullptr)
                vehicle->m_passenger->m_undispatched = 0;
            arm(PoliceResponseGroup::CharacterOf(member));
            if (vehicle->m_passenger != nullptr)
                arm(PoliceResponseGroup::CharacterOf(*vehicle->m_passenger));
            if (channel == 0)
                SetLamps(vehicle->m_vehicle);
        }
        // Comes last because an arrival can hand the crew to the foot AI; by then both officers
        // have been given their target and weapon.
        CheckArrival(police, group, member, record);
        return true;
    }
    CharacterInterface* const character = PoliceResponseGroup::CharacterOf(member);
    if (member.m_state != EPoliceMemberState_OnFoot || character == nullptr)
        return false;
    if (PedestrianManager* const pedestrians = GetService<PedestrianManager>(EWorldService_PedestrianManager))
        pedestrians->RemoveCharacter(character);
    member.m_undispatched = 0;
    arm(character);
    return true;
}

// Finds the offender by the address of the pursuit target, not by its position or character. It
// also sets m_unitSent, which holds back the investigation in the next perception.
void PoliceDispatchCycle::MarkPursued(PoliceResponseService& police, int32_t channel, const PursuitAssignment& record)
{
    m_unitSent = true;
    police.ForEachOffender([&](OffenderRecord& offender) {
        FelonyChannel& felony = offender.m_channels[channel];
        if (felony.m_pursuitTarget != record.m_target)
            return;
        felony.m_pursued = 1;
        felony.m_searchTimer = kSearchSteps;
        // Whoever rides in the same vehicle is chased with it.
        VehicleBody* const vehicle =
            offender.m_character != nullptr ? offender.m_character->GetCurrentVehicle() : nullptr;
        if (vehicle == nullptr)
            return;
        // Companions are marked even if their own pursuit targets differ. With two offenders in
        // one car and a unit sent after the driver, both count as pursued and both search timers
        // restart.
        police.ForEachOffender([&](OffenderRecord& other) {
            if (&other != &offender && other.m_character != nullptr &&
                other.m_character->GetCurrentVehicle() == vehicle)
            {
                other.m_channels[channel].m_pursued = 1;
                other.m_channels[channel].m_searchTimer = kSearchSteps;
            }
        });
    });
}

// Acts only when the control record reports an arrival and the target is within range at this
// moment, so a target that has since moved away keeps the crew in the vehicle. The distance is
// compared squared, which avoids a square root.
void PoliceDispatchCycle::CheckArrival(PoliceResponseService& police, PoliceResponseGroup& group,
                                       PoliceDataRecordA& member, uint32_t record)
{
    const AiPursuitTargetRef* const target = m_assignments[record].m_target;
    if (member.m_control == nullptr || member.m_control->m_arrived == 0 || target == nullptr)
        return;
    const Vector4 d = target->GetPosition().Subtract(member.m_control->GetPosition());
    if (d.x * d.x + d.y * d.y + d.z * d.z >= kArrivalRangeSq)
        return;
    // The first arrival moves the investigation to state 2. The flag keeps a second vehicle in the
    // same pass from restarting the countdown, and perception offers the investigation in states 0
    // and 1 only, so later passes send nobody more while it stays at 2.
    if (record == PursuitAssignments::kInvestigationRecord && !m_arrivalCounted)
    {
        m_arrivalCounted = true;
        police.m_investigationState = 2;
        police.m_searchCountdown = kSearchSteps;
        police.m_radio.NoteInvestigationArrival();
    }
    // Officers get out for a point, something slow, or a character on foot or in a slow vehicle.
    bool getOut = target->m_kind == EAiTargetKind_Point;
    if (!getOut && target->m_kind == EAiTargetKind_Object)
        getOut = target->GetSpeed() < kSlowObject;
    // The limit is exclusive: a character's vehicle at 3.9 lets the officers out, one at 4.0 does
    // not. An entity that is no character leaves them seated.
    if (!getOut && target->m_kind == EAiTargetKind_Entity && target->m_entity != nullptr)
    {
        const auto* const character = dynamic_cast<const CharacterInterface*>(target->m_entity);
        const VehicleBody* const vehicle = character != nullptr ? character->GetCurrentVehicle() : nullptr;
        getOut = character != nullptr && (vehicle == nullptr || vehicle->GetSpeed() < kSlowVehicle);
    }
    if (!getOut || member.m_vehicle == nullptr)
        return;
    PoliceDataRecordB& vehicle = *member.m_vehicle;
    // A dead passenger is not handed over, but the wheelman still gets out.
    if (vehicle.m_passenger != nullptr && vehicle.m_passenger->m_state != EPoliceMemberState_Dead)
        group.HandToFootAi(*vehicle.m_passenger);
    group.HandToFootAi(member);
    police.m_radio.NoteOfficersOut();
}

// Serves the officers on foot whom Assign did not choose in this pass. Each is either sent to a
// seat in an idle vehicle or left to the foot AI to track on his own.
void PoliceDispatchCycle::PairOfficers(PoliceResponseGroup& group, const DispatchMember* members, uint32_t count)
{
    std::array<Vector4, kMemberSlots> officerAt{};
    std::array<PoliceDataRecordA*, kMemberSlots> officers{};
    uint32_t officerCount = 0;
    for (uint32_t j = 0; j < count; ++j)
    {
        PoliceDataRecordA* const record = members[j].m_record;
        if (record != nullptr && !m_assignedNow[j] && record->m_state == EPoliceMemberState_OnFoot &&
            PoliceResponseGroup::CharacterOf(*record) != nullptr)
        {
            officers[officerCount] = record;
            officerAt[officerCount++] = members[j].m_position;
        }
    }
    if (officerCount == 0)
        return;
    const VehicleAiManagerService* const manager = GetVehicleAiManager();
    // Vehicles already under the vehicle AI use up places, counted up to five so that the
    // subtraction does not grow past that. Without a manager there are no places and no vehicle is
    // gathered.
    const uint32_t freeSlots =
        manager != nullptr ? PoliceDispatchPairing::kMaxVehicles - std::min(manager->GetTotalVehicleCount(), 5u) : 0u;
    std::array<Vector4, PoliceDispatchPairing::kMaxVehicles> vehicleAt{};
    std::array<PoliceDataRecordB*, PoliceDispatchPairing::kMaxVehicles> vehicles{};
    uint32_t vehicleCount = 0;
    for (uint32_t v = 0; v < group.GetVehicleRecordCount() && vehicleCount < std::min(freeSlots, 5u); ++v)
    {
        PoliceDataRecordB* const record = group.GetVehicleRecord(v);
        if (record == nullptr || record->m_vehicle == nullptr || record->m_taken != 0)
            continue;
        // A wheelman who is recorded but not driving, for example a dead one, leaves the vehicle
        // open for boarding. A unit's vehicle record is passed over whatever its crew is doing.
        const bool driven = record->m_wheelman != nullptr && record->m_wheelman->m_state == EPoliceMemberState_Driving;
        if (driven || (record->m_wheelman != nullptr && record->m_wheelman->m_unitCrew != 0))
            continue;
        vehicles[vehicleCount] = record;
        vehicleAt[vehicleCount++] = PoliceResponseGroup::PositionOf(*record);
    }
    std::array<uint32_t, kMemberSlots> boards{};
    PoliceDispatchPairing::Pair(officerAt.data(), officerCount, vehicleAt.data(), vehicleCount, boards.data());
    FootCharacterAi& foot = FootCharacterAi::Shared();
    for (uint32_t i = 0; i < officerCount; ++i)
    {
        CharacterInterface* const character = PoliceResponseGroup::CharacterOf(*officers[i]);
        // The pairing result is an index into the vehicles gathered above, not into the group's
        // own records, which may include skipped ones.
        if (boards[i] == PoliceDispatchPairing::kUnpaired)
        {
            foot.TrackAndActivate(character);
            continue;
        }
        PoliceDataRecordB& vehicle = *vehicles[boards[i]];
        // Seat 0 is offered only when no wheelman is recorded. Otherwise the officer takes seat 1,
        // and the flag makes Send hold the vehicle back meanwhile.
        const int32_t seat = vehicle.m_wheelman == nullptr ? 0 : 1;
        if (seat == 1)
            vehicle.m_awaitingCrew = 1;
        foot.SetVehicleSeat(character, vehicle.m_vehicle, seat);
    }
}
