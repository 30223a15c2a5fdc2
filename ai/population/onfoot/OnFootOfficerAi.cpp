/*
 * Keeps a record for each tracked character and sorts the records into groups, either round a
 * point or round a target. Records live in fixed storage and do not move, so the record list, the
 * groups and the speech turn hold plain pointers to them. A record must therefore leave its groups
 * before it is erased, and it leaves its old ones before it joins another. The group counts and
 * the record count are kept in step with the used marks, and the searches for a free slot rely on
 * that.
 */
#include "ai/population/onfoot/OnFootOfficerAi.h"

#include "ai/population/onfoot/OnFootOfficerChecks.h"
#include "ai/population/onfoot/OnFootSteeringShared.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/app/seams/TargetableObject.h"
#include "core/maths/ScalarFunctions.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/PerfTimer.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"
#include "world/WorldServiceIds.h"

#include <cmath>

namespace
{
using namespace OnFootSteeringShared;
constexpr int32_t kNowWeapon = 7;
constexpr int32_t kThenWeapon = 0;
constexpr uint32_t kRounds = Weapon::kUnlimitedAmmunition;
constexpr int32_t kSpeechBase = 15;
constexpr int32_t kSpeechSpread = 120;
constexpr float kRingBase = 1.0f;
constexpr float kRingSpread = 6.0f;

// Null selects PerfTimer. Both pointers are constant-initialised, so they are already null when a
// static constructor elsewhere builds the global object.
OnFootOfficerAi::CounterSource s_counter = nullptr;
OnFootOfficerAi::FrequencySource s_frequency = nullptr;

int64_t CounterNow()
{
    return s_counter != nullptr ? s_counter() : PerfTimer::GetCounter();
}

float CounterFrequency()
{
    return s_frequency != nullptr ? s_frequency() : PerfTimer::GetFrequency();
}

// Compares all four components within a tolerance, so a point worked out twice with rounding
// differences still finds its group, but one with another w does not.
bool SamePoint(const Vector4& a, const Vector4& b)
{
    return FloatNearlyEqual(a.x, b.x) && FloatNearlyEqual(a.y, b.y) && FloatNearlyEqual(a.z, b.z) &&
           FloatNearlyEqual(a.w, b.w);
}

// Closes the gap so that the members stay in order and packed at the front. It stops at the first
// match, as a record is in a group at most once. The count may reach 0, and the caller then has to
// free the group.
template <typename Group>
bool RemoveMember(Group& group, const FootCharacterRecord* record)
{
    for (uint32_t i = 0; i < group.m_count; ++i)
    {
        if (group.m_members[i] != record)
            continue;
        for (uint32_t j = i + 1; j < group.m_count; ++j)
            group.m_members[j - 1] = group.m_members[j];
        group.m_members[--group.m_count] = nullptr;
        return true;
    }
    return false;
}
} // namespace

OnFootOfficerAi::OnFootOfficerAi()
{
    Initialise(CounterNow());
}

// Built on the first call, so it exists for whichever static initialiser asks for it first.
OnFootOfficerAi& OnFootOfficerAi::Global()
{
    static OnFootOfficerAi s_global;
    return s_global;
}

void OnFootOfficerAi::SetCounterSource(CounterSource counter, FrequencySource frequency)
{
    s_counter = counter;
    s_frequency = frequency;
}

void OnFootOfficerAi::Initialise(int64_t startCounter)
{
    Reset();
    m_random.Seed(kFirstSeed);
    const float frequency = CounterFrequency();
    // A frequency of 0 counts as no time passed, which avoids a division by zero and gives the
    // seed 1.
    const double seconds =
        frequency > 0.0f ? static_cast<double>(CounterNow() - startCounter) / static_cast<double>(frequency) : 0.0;
    // Two seconds give 24690, and the set low bit makes it 24691, so the seed is never 0. Going
    // through int64_t keeps a large or negative product from being converted straight to uint32_t,
    // which would be undefined.
    m_random.Seed(static_cast<uint32_t>(static_cast<int64_t>(seconds * kReseedFactor)) | 1u);
    m_speechCountdown = DrawCount(kSpeechBase, kSpeechSpread, m_random);
    m_speechTurn = nullptr;
}

// Drops records and groups together, since they point at each other. The random generator and the
// speech countdown keep their values.
void OnFootOfficerAi::Reset()
{
    m_obstacleCount = 0;
    m_baseObstacleCount = 0;
    for (FootPositionGroup& group : m_positionGroups)
        group = FootPositionGroup{};
    for (FootTargetGroup& group : m_targetGroups)
        group = FootTargetGroup{};
    m_positionGroupCount = 0;
    m_targetGroupCount = 0;
    for (uint32_t i = 0; i < kMaxRecords; ++i)
    {
        m_storage[i] = FootCharacterRecord{};
        m_storageUsed[i] = false;
        m_records[i] = nullptr;
    }
    m_recordCount = 0;
    m_speechTurn = nullptr;
}

FootCharacterRecord* OnFootOfficerAi::FindRecord(const CharacterInterface* character)
{
    for (uint32_t i = 0; i < m_recordCount; ++i)
        if (m_records[i]->m_character == character)
            return m_records[i];
    return nullptr;
}

const FootTargetGroup* OnFootOfficerAi::FindTargetGroup(const TargetableObject* target) const
{
    for (const FootTargetGroup& group : m_targetGroups)
        if (group.m_used && group.m_target == target)
            return &group;
    return nullptr;
}

// Falls back to the fixed definitions while the service is not registered. The weapon is set up in
// place inside the record, replacing what was there.
void OnFootOfficerAi::ResetWeapon(FootCharacterRecord& record, int32_t definition)
{
    const auto* const definitions = GetService<WeaponDefinitions>(EWorldService_WeaponDefinitions);
    const WeaponDefinition& chosen =
        definitions != nullptr ? definitions->GetDefinition(definition) : FixedWeaponDefinition(definition);
    record.m_weapon.Initialise(chosen, kRounds, true, 0);
}

FootCharacterRecord* OnFootOfficerAi::MakeRecord(CharacterInterface* character)
{
    if (character == nullptr || m_recordCount >= kMaxRecords)
        return nullptr;
    uint32_t slot = 0;
    // Needs no bound: fewer than kMaxRecords records exist, and each one marks exactly one slot as
    // used, so a free slot is found.
    while (m_storageUsed[slot])
        ++slot;
    m_storageUsed[slot] = true;
    FootCharacterRecord& record = m_storage[slot];
    record = FootCharacterRecord{};
    record.m_character = character;
    ResetWeapon(record, m_eraNow ? kNowWeapon : kThenWeapon);
    // The two marks start as opposites, but later calls change m_onFoot by itself.
    const bool inVehicle = OnFootOfficerChecks::IsSittingInVehicle(*character);
    record.m_inVehicle = inVehicle ? 1 : 0;
    record.m_onFoot = inVehicle ? 0 : 1;
    record.m_wanderCentre = OnFootOfficerChecks::CharacterPosition(*character);
    record.m_wander.Init(record.m_wanderCentre, m_random);
    m_records[m_recordCount++] = &record;
    return &record;
}

FootCharacterRecord* OnFootOfficerAi::FindOrMake(CharacterInterface* character)
{
    FootCharacterRecord* const found = FindRecord(character);
    return found != nullptr ? found : MakeRecord(character);
}

// Takes the record out of its groups, frees those left empty and returns it to wandering alone.
// The record itself stays tracked.
void OnFootOfficerAi::LeaveGroups(FootCharacterRecord& record)
{
    bool wasInGroup = false;
    for (FootPositionGroup& group : m_positionGroups)
    {
        if (!group.m_used || !RemoveMember(group, &record))
            continue;
        wasInGroup = true;
        if (group.m_count == 0)
        {
            group = FootPositionGroup{};
            --m_positionGroupCount;
        }
    }
    for (FootTargetGroup& group : m_targetGroups)
    {
        if (!group.m_used || !RemoveMember(group, &record))
            continue;
        wasInGroup = true;
        if (group.m_count == 0)
        {
            group = FootTargetGroup{};
            --m_targetGroupCount;
        }
    }
    record.m_positionGroup = nullptr;
    record.m_targetGroup = nullptr;
    // A record that was already alone keeps its wander. Starting it again on each call would move
    // the centre to wherever the character happens to be.
    if (wasInGroup || record.m_state != EFootRecordState_Alone)
    {
        record.m_state = EFootRecordState_Alone;
        if (record.m_character != nullptr)
            record.m_wanderCentre = OnFootOfficerChecks::CharacterPosition(*record.m_character);
        record.m_wander.Init(record.m_wanderCentre, m_random);
    }
}

// The record must have left its groups first, as they would keep a pointer to a blanked slot. The
// index counts in m_records and not in the storage.
void OnFootOfficerAi::EraseRecord(uint32_t index)
{
    FootCharacterRecord* const record = m_records[index];
    if (m_speechTurn == record)
        m_speechTurn = nullptr;
    for (uint32_t j = index + 1; j < m_recordCount; ++j)
        m_records[j - 1] = m_records[j];
    m_records[--m_recordCount] = nullptr;
    // The list order and the storage order drift apart after removals, so the slot comes from the
    // address: a record at list index 2 may sit in slot 5.
    const auto slot = static_cast<uint32_t>(record - m_storage.data());
    m_storageUsed[slot] = false;
    *record = FootCharacterRecord{};
}

// A grouped character is released and gets null on this call. It is alone from then on, so the
// next call answers its record.
FootCharacterRecord* OnFootOfficerAi::Track(CharacterInterface* character)
{
    FootCharacterRecord* const found = FindRecord(character);
    if (found == nullptr)
        return MakeRecord(character);
    if (found->m_state == EFootRecordState_Alone)
        return found;
    LeaveGroups(*found);
    return nullptr;
}

FootCharacterRecord* OnFootOfficerAi::TrackAndActivate(CharacterInterface* character)
{
    FootCharacterRecord* const record = FindOrMake(character);
    // Also ends a boarding, as SetVehicleSeat marks that with m_onFoot at 0. The groups are left
    // as they are.
    if (record != nullptr)
        record->m_onFoot = 1;
    return record;
}

FootCharacterRecord* OnFootOfficerAi::SetVehicleSeat(CharacterInterface* character, VehicleBody* vehicle, int32_t seat)
{
    FootCharacterRecord* const record = FindOrMake(character);
    if (record == nullptr)
        return nullptr;
    // Asking again for the same seat must not reset m_approach, or a caller that repeats its order
    // on each update would restart the approach each time.
    if (record->m_onFoot == 0 && record->m_seatVehicle == vehicle && record->m_seat == seat)
        return record;
    record->m_seatVehicle = vehicle;
    record->m_seat = seat;
    record->m_approach = ApproachPhase{};
    record->m_onFoot = 0;
    return record;
}

void OnFootOfficerAi::RemoveCharacter(CharacterInterface* character)
{
    for (uint32_t i = 0; i < m_recordCount; ++i)
    {
        if (m_records[i]->m_character != character)
            continue;
        // Call this while the character still exists: leaving a group reads its position.
        LeaveGroups(*m_records[i]);
        EraseRecord(i);
        // The list has just shifted, so the loop must not go on with the old index.
        return;
    }
}

// Moves the character into the group round the target, making the record and the group as needed.
// A character already in that group gets true and keeps its steering and ring radius.
bool OnFootOfficerAi::AssignToGroup(CharacterInterface* character, TargetableObject* target)
{
    if (target == nullptr)
        return false;
    FootTargetGroup* group = nullptr;
    for (FootTargetGroup& candidate : m_targetGroups)
        if (candidate.m_used && candidate.m_target == target)
            group = &candidate;
    FootCharacterRecord* record = FindRecord(character);
    if (group != nullptr && record != nullptr && record->m_targetGroup == group)
        return true;
    // The limits are checked before anything changes, so a refusal leaves the character in its old
    // groups and adds no record.
    if (group == nullptr && m_targetGroupCount >= kMaxTargetGroups)
        return false;
    if (group != nullptr && group->m_count >= FootTargetGroup::kMembers)
        return false;
    if (record == nullptr && (record = MakeRecord(character)) == nullptr)
        return false;
    // This cannot free the group found above: a record that belonged to it has already returned.
    LeaveGroups(*record);
    if (group == nullptr)
    {
        // A free group is certain here, because the count was below the limit and leaving groups
        // can only lower it.
        for (FootTargetGroup& candidate : m_targetGroups)
            if (!candidate.m_used)
            {
                group = &candidate;
                break;
            }
        *group = FootTargetGroup{};
        group->m_used = true;
        group->m_target = target;
        group->m_startAngle = m_random.NextUnitFloat() * kTwoPiValue;
        ++m_targetGroupCount;
    }
    group->m_members[group->m_count] = record;
    // A unit draw of 0.5 gives 1 + 6 * 0.5 = 4, so the members stand at different distances from
    // the target.
    group->m_ringRadius[group->m_count] = kRingBase + kRingSpread * m_random.NextUnitFloat();
    ++group->m_count;
    record->m_targetGroup = group;
    record->m_state = EFootRecordState_TargetGroup;
    record->m_follow = FollowState{};
    record->m_closeContact = 0;
    record->m_sightCountdown = 30;
    record->m_targetVisible = 1;
    const Vector4 from = OnFootOfficerChecks::CharacterPosition(*character);
    const Vector4 to = target->GetTargetPosition();
    // Both steerings start from the same two positions, so either one is ready for the first
    // update.
    record->m_shortSteering.Start(from, to, m_random);
    record->m_steering.Start(from, to, 15, 150, 4, 4, m_random);
    return true;
}

// Follows the same order as AssignToGroup: find, check the limits, make the record, leave, then
// join. Groups are matched by point, so callers naming nearly the same point share one.
bool OnFootOfficerAi::AssignToPositionGroup(CharacterInterface* character, const Vector4& point)
{
    FootPositionGroup* group = nullptr;
    for (FootPositionGroup& candidate : m_positionGroups)
        if (candidate.m_used && SamePoint(candidate.m_point, point))
            group = &candidate;
    FootCharacterRecord* record = FindRecord(character);
    if (group != nullptr && record != nullptr && record->m_positionGroup == group)
        return true;
    if (group == nullptr && m_positionGroupCount >= kMaxPositionGroups)
        return false;
    if (group != nullptr && group->m_count >= FootPositionGroup::kMembers)
        return false;
    if (record == nullptr && (record = MakeRecord(character)) == nullptr)
        return false;
    LeaveGroups(*record);
    if (group == nullptr)
    {
        for (FootPositionGroup& candidate : m_positionGroups)
            if (!candidate.m_used)
            {
                group = &candidate;
                break;
            }
        *group = FootPositionGroup{};
        group->m_used = true;
        group->m_point = point;
        ++m_positionGroupCount;
    }
    group->m_members[group->m_count++] = record;
    record->m_positionGroup = group;
    record->m_state = EFootRecordState_PositionGroup;
    // Wanders round the group's point, while m_wander was centred by LeaveGroups on the place
    // where the character stood.
    record->m_shortWander.Init(point, m_random);
    return true;
}

void OnFootOfficerAi::DisbandTargetGroup(TargetableObject* target)
{
    // No group is made for a null target, so null disbands nothing.
    for (FootTargetGroup& group : m_targetGroups)
    {
        if (!group.m_used || group.m_target != target)
            continue;
        // Each leaving member shifts the list; the last one deletes the group.
        while (group.m_used && group.m_count > 0)
            LeaveGroups(*group.m_members[0]);
    }
}

// The vehicle and seat stay in the record. Since m_onFoot is 1 again, a later SetVehicleSeat for
// the same seat counts as new and restarts the approach.
void OnFootOfficerAi::CancelBoarding(VehicleBody* vehicle)
{
    for (uint32_t i = 0; i < m_recordCount; ++i)
        if (m_records[i]->m_seatVehicle == vehicle && m_records[i]->m_onFoot == 0)
            m_records[i]->m_onFoot = 1;
}

void OnFootOfficerAi::ClearCharacterFlag(CharacterInterface* character)
{
    if (FootCharacterRecord* const record = FindRecord(character))
        record->m_made = 0;
}

// A character that is not tracked is ignored, and no record is made for it. A tracked one gets a
// fresh weapon with unlimited rounds.
void OnFootOfficerAi::GiveWeapon(CharacterInterface* character, int32_t definition)
{
    if (FootCharacterRecord* const record = FindRecord(character))
        ResetWeapon(*record, definition);
}

// Takes the radius squared to save a square root: pass 100 for a radius of 10. Height counts as
// well, and a character exactly at the radius is not near.
bool OnFootOfficerAi::HasTrackedCharacterNear(const Vector4& point, float squaredRadius) const
{
    for (uint32_t i = 0; i < m_recordCount; ++i)
    {
        const CharacterInterface* const character = m_records[i]->m_character;
        if (character == nullptr)
            continue;
        const Vector4 offset = OnFootOfficerChecks::CharacterPosition(*character).Subtract(point);
        if (offset.Dot3(offset) < squaredRadius)
            return true;
    }
    return false;
}

// Builds the global object and installs it as the shared one, so callers reach it through
// FootCharacterAi without naming this class.
static const StaticRegistration s_registration{[] { FootCharacterAi::SetShared(&OnFootOfficerAi::Global()); }};
