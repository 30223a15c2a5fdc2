/*
 * Holds the table of wanted characters and the felony each one carries on two channels.
 * AddOffender builds a record, gives it pursuit targets and starts listening to the character;
 * RemoveAt undoes all of that. Between the two, OnCharacterEvent follows the character in and out
 * of vehicles, and felony moves between the offender and the vehicle used. Records lie packed in
 * address order and shift on insertion and removal, so m_playerRecord is looked up again after
 * each change. The queries go through FindRecord and give a default answer for a character without
 * a record.
 */
#include "ai/pursuit/police/PoliceResponseService.h"

#include "core/maths/VehicleClassFunctions.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/VehicleDefinition.h"

#include <algorithm>
#include <functional>

float ClampFelony(float value);

namespace
{
// Applied to a new pursuit target by clearing bits 2 to 4 and setting bit 5, with the others kept:
// flags of 0x1F become 0x23.
constexpr uint8_t kTargetFlagsCleared = (1u << 2) | (1u << 3) | (1u << 4);
constexpr uint8_t kTargetFlagsSet = 1u << 5;

// No vehicle and no definition both answer false, so a caller that treats walkers like riders must
// test for null itself, as SetFelony does.
bool IsMotorbike(const VehicleBody* vehicle)
{
    const VehicleDefinition* const definition = vehicle != nullptr ? vehicle->GetDefinition() : nullptr;
    return definition != nullptr && IsMotorbikeClass(definition->GetVehicleClass());
}

// Folds every non-zero channel to 1, so the result can index the two channels whatever the caller
// passes: -1 and 7 both give 1.
int32_t Channel(int32_t channel)
{
    return channel != 0 ? 1 : 0;
}

/// drivingFelony and footFelony keep a sum of at most 1 by lowering the one not raised.
void KeepSumBelowOne(FelonyChannel& channel, bool drivingRaised)
{
    // With driving raised to 0.8 and foot at 0.5 the sum is 1.3, so foot drops to 0.2. The lower
    // bound of 0 keeps the yielding share from going negative.
    if (channel.m_drivingFelony + channel.m_footFelony <= 1.0f)
        return;
    if (drivingRaised)
        channel.m_footFelony = std::max(1.0f - channel.m_drivingFelony, 0.0f);
    else
        channel.m_drivingFelony = std::max(1.0f - channel.m_footFelony, 0.0f);
}
} // namespace

// A plain scan that does not rely on the address order. The pointer returned is into the table
// itself, so it may name another offender after an insertion or removal.
OffenderRecord* PoliceResponseService::FindRecord(const CharacterInterface* character)
{
    if (character == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < m_offenderCount; ++i)
        if (m_offenders[i].m_character == character)
            return &m_offenders[i];
    return nullptr;
}

// Shares the scan of the other overload. The const is cast away for the call alone and comes back
// with the return type.
const OffenderRecord* PoliceResponseService::FindRecord(const CharacterInterface* character) const
{
    return const_cast<PoliceResponseService*>(this)->FindRecord(character);
}

// Refuses null and characters already recorded. A full table takes only a priority newcomer, and
// only if some record without priority can make way.
bool PoliceResponseService::AddOffender(CharacterInterface* character, float felony0, float felony1,
                                        uint16_t felonyTicks0, uint16_t felonyTicks1, bool priority)
{
    if (character == nullptr || FindRecord(character) != nullptr)
        return false;
    if (m_offenderCount >= kMaxOffenders)
    {
        uint32_t evicted = kMaxOffenders;
        // The priority test sits in the loop condition, so an ordinary newcomer never looks for a
        // victim and evicted keeps kMaxOffenders, which stands for none found.
        for (uint32_t i = 0; i < m_offenderCount && priority; ++i)
            if (m_offenders[i].m_channels[0].m_priority == 0)
            {
                evicted = i;
                break;
            }
        if (evicted == kMaxOffenders)
            return false;
        // Going through RemoveOffender also lowers the count, frees the victim's target slot and
        // renews m_playerRecord, on which the insertion below depends.
        RemoveOffender(m_offenders[evicted].m_character);
    }
    OffenderRecord record;
    record.m_character = character;
    record.m_onFoot = character->GetCurrentVehicle() == nullptr ? 1 : 0;
    const float felonies[kChannelCount] = {ClampFelony(felony0), ClampFelony(felony1)};
    const uint16_t ticks[kChannelCount] = {felonyTicks0, felonyTicks1};
    for (int32_t c = 0; c < kChannelCount; ++c)
    {
        FelonyChannel& channel = record.m_channels[c];
        // Each share takes half so that the two add up to the clamped felony: 0.6 is stored as 0.3
        // and 0.3.
        channel.m_drivingFelony = channel.m_footFelony = felonies[c] / 2.0f;
        channel.m_felonyTicks = ticks[c];
        channel.m_priority = priority ? 1 : 0;
        // An offender added while in a vehicle starts anonymous, one on foot does not.
        channel.m_anonymous = record.m_onFoot != 0 ? 0 : 1;
        // Each channel gets its own target object, which the record holds until RemoveAt deletes
        // it. If creation fails the offender is still added, and the flag methods test for a
        // missing target.
        if (auto* target = CreateObjectOfType<AiPursuitTargetRef>(EObjectType_AiPursuitTargetRef))
        {
            target->SetEntity(character);
            target->m_flags = static_cast<uint8_t>((target->m_flags & ~kTargetFlagsCleared) | kTargetFlagsSet);
            channel.m_pursuitTarget = target;
        }
    }
    // The map keeps its records in the order of their characters' addresses.
    uint32_t at = 0;
    // std::less gives a total order even for unrelated pointers, which the built-in comparison
    // does not promise. Duplicates were refused above, so the position is unique.
    while (at < m_offenderCount && std::less<const void*>()(m_offenders[at].m_character, character))
        ++at;
    // The player is remembered by character, because the slot m_playerRecord points at may hold
    // another record after the shift.
    const CharacterInterface* const player = m_playerRecord != nullptr ? m_playerRecord->m_character : nullptr;
    // The ranges overlap and move to the right, so copying must run from the back. The slot past
    // the end is free because a full table has evicted or returned by now.
    std::move_backward(m_offenders.begin() + at, m_offenders.begin() + m_offenderCount,
                       m_offenders.begin() + m_offenderCount + 1);
    m_offenders[at] = record;
    ++m_offenderCount;
    // Takes the first free slot. If none is left the offender stays recorded, but
    // FindOffenderTarget answers null for it.
    for (OffenderTarget& target : m_offenderTargets)
        if (target.m_character == nullptr)
        {
            target.m_character = character;
            break;
        }
    // A newcomer who is the player gets the pointer; otherwise the remembered character is looked
    // up at its new place, and null stays null.
    m_playerRecord = FindRecord(character == PlayerCharacter() ? character : player);
    character->AddListener(this);
    return true;
}

// The index must be below m_offenderCount, as it is not checked here. The record is a reference
// into the table, so everything that reads it has to come before the shift overwrites the slot.
void PoliceResponseService::RemoveAt(uint32_t index)
{
    OffenderRecord& record = m_offenders[index];
    const CharacterInterface* const player = m_playerRecord != nullptr ? m_playerRecord->m_character : nullptr;
    if (record.m_character != nullptr)
        record.m_character->RemoveListener(this);
    // The null test keeps free slots from matching a record without a character. The group is
    // disbanded while the slot still names its offender.
    for (OffenderTarget& target : m_offenderTargets)
        if (target.m_character == record.m_character && target.m_character != nullptr)
        {
            // Officers gathered round the offender stand down.
            FootCharacterAi::Shared().DisbandTargetGroup(&target);
            target.m_character = nullptr;
        }
    for (int32_t c = 0; c < kChannelCount; ++c)
    {
        // A reference to the pointer, so that setting it to null below changes the record and not
        // a copy.
        AiPursuitTargetRef*& target = record.m_channels[c].m_pursuitTarget;
        if (target == nullptr)
            continue;
        // Withdrawal needs the object, so it comes before the deletion.
        WithdrawTarget(target, c);
        DeleteObject(target);
        target = nullptr;
    }
    const bool wasPlayer = record.m_character == player;
    // Closes the gap in order. Removing index 1 of 4 moves records 2 and 3 to 1 and 2, then slot 3
    // is reset and the count becomes 3.
    std::move(m_offenders.begin() + index + 1, m_offenders.begin() + m_offenderCount, m_offenders.begin() + index);
    m_offenders[--m_offenderCount] = OffenderRecord{};
    m_playerRecord = wasPlayer ? nullptr : FindRecord(player);
}

Vector4 PoliceResponseService::OffenderTarget::GetTargetPosition() const
{
    return m_character != nullptr ? m_character->GetPositionValue() : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

VehicleBody* PoliceResponseService::OffenderTarget::GetTargetVehicle() const
{
    return m_character != nullptr ? m_character->GetCurrentVehicle() : nullptr;
}

// Unlike the records, these slots do not shift, so the address stays with one offender until
// RemoveAt frees it. The null test keeps a null argument from matching a free slot.
TargetableObject* PoliceResponseService::FindOffenderTarget(const CharacterInterface* character)
{
    for (OffenderTarget& target : m_offenderTargets)
        if (target.m_character == character && character != nullptr)
            return &target;
    return nullptr;
}

bool PoliceResponseService::RemoveOffender(CharacterInterface* character)
{
    for (uint32_t i = 0; i < m_offenderCount; ++i)
        if (m_offenders[i].m_character == character && character != nullptr)
        {
            // The loop must end here, since the records behind this index have just moved.
            RemoveAt(i);
            return true;
        }
    return false;
}

bool PoliceResponseService::RemoveAllOffenders()
{
    // Working from the back means no record has to shift.
    while (m_offenderCount > 0)
        RemoveAt(m_offenderCount - 1);
    return true;
}

bool PoliceResponseService::IsOffender(const CharacterInterface* character) const
{
    return FindRecord(character) != nullptr;
}

// The index is the place in the address order, so it holds only until the next insertion or
// removal; -1 means not recorded.
int32_t PoliceResponseService::GetOffenderIndex(const CharacterInterface* character) const
{
    const OffenderRecord* const record = FindRecord(character);
    return record != nullptr ? static_cast<int32_t>(record - m_offenders.data()) : -1;
}

CharacterInterface* PoliceResponseService::GetOffender(uint32_t index) const
{
    return index < m_offenderCount ? m_offenders[index].m_character : nullptr;
}

VehicleBody* PoliceResponseService::GetOffenderVehicle(const CharacterInterface* character) const
{
    const OffenderRecord* const record = FindRecord(character);
    return record != nullptr && record->m_character != nullptr ? record->m_character->GetCurrentVehicle() : nullptr;
}

bool PoliceResponseService::IsPursued(const CharacterInterface* character, int32_t channel) const
{
    const OffenderRecord* const record = FindRecord(character);
    if (record == nullptr)
        return false;
    const int32_t c = Channel(channel);
    // The search timer is read from the player's record, not the character's. While it runs, each
    // recorded offender counts as pursued on that channel.
    const bool searching = m_playerRecord != nullptr && m_playerRecord->m_channels[c].m_searchTimer != 0;
    return record->m_channels[c].m_pursued != 0 || searching;
}

float PoliceResponseService::GetOffenderFelony(const CharacterInterface* character, int32_t channel) const
{
    const OffenderRecord* const record = FindRecord(character);
    return record != nullptr ? record->m_channels[Channel(channel)].GetFelony() : 0.0f;
}

// Sets the total and splits it evenly, discarding the earlier balance of driving and foot. A
// non-zero value activates the channel; zero also wipes recognition and ticks.
void PoliceResponseService::SetFelony(CharacterInterface* character, float value, int32_t channel)
{
    OffenderRecord* const record = FindRecord(character);
    if (record == nullptr)
        return;
    value = ClampFelony(value);
    const int32_t c = Channel(channel);
    FelonyChannel& felony = record->m_channels[c];
    felony.m_drivingFelony = felony.m_footFelony = value / 2.0f;
    if (value != 0.0f)
    {
        felony.m_active = 1;
        VehicleBody* const vehicle = character->GetCurrentVehicle();
        // On foot or on a motorbike the offender is fully recognised at once. In other vehicles
        // recognition keeps its value.
        if (vehicle == nullptr || IsMotorbike(vehicle))
            felony.m_recognition = 1.0f;
        return;
    }
    felony.m_recognition = 0.0f;
    felony.m_felonyTicks = 0;
    felony.m_active = 0;
    // The traffic offences belong to the record and not to a channel, so clearing channel 1 leaves
    // them alone.
    if (c == 0)
        record->m_trafficOffences[ETrafficOffence_ClearedOnly] = OffenceEvent{};
}

float PoliceResponseService::GetVehicleFelonyOf(const CharacterInterface* character, int32_t channel) const
{
    const OffenderRecord* const record = FindRecord(character);
    return record != nullptr ? record->m_channels[Channel(channel)].m_vehicleFelony : 0.0f;
}

void PoliceResponseService::SetDrivingFelony(CharacterInterface* character, float value, int32_t channel)
{
    OffenderRecord* const record = FindRecord(character);
    if (record == nullptr)
        return;
    value = ClampFelony(value);
    const int32_t c = Channel(channel);
    FelonyChannel& felony = record->m_channels[c];
    felony.m_drivingFelony = value;
    KeepSumBelowOne(felony, true);
    // Ticks and the traffic offence go only while the offender is anonymous; the foot share and
    // the active mark stay as they were.
    if (c == 0 && value == 0.0f && felony.m_anonymous != 0)
    {
        felony.m_felonyTicks = 0;
        record->m_trafficOffences[ETrafficOffence_ClearedOnly] = OffenceEvent{};
    }
}

float PoliceResponseService::GetRecognition(const CharacterInterface* character, int32_t channel) const
{
    const OffenderRecord* const record = FindRecord(character);
    return record != nullptr ? record->m_channels[Channel(channel)].m_recognition : 0.0f;
}

void PoliceResponseService::SetRecognition(CharacterInterface* character, float value, int32_t channel)
{
    if (OffenderRecord* const record = FindRecord(character))
        record->m_channels[Channel(channel)].m_recognition = ClampFelony(value);
}

bool PoliceResponseService::IsAnonymous(const CharacterInterface* character, int32_t channel) const
{
    const OffenderRecord* const record = FindRecord(character);
    return record != nullptr && record->m_channels[Channel(channel)].m_anonymous != 0;
}

uint16_t PoliceResponseService::FelonyTicks(const CharacterInterface* character, int32_t channel) const
{
    const OffenderRecord* const record = FindRecord(character);
    return record != nullptr ? record->m_channels[channel].m_felonyTicks : 0;
}

void PoliceResponseService::SetFelonyTicks(CharacterInterface* character, uint16_t value, int32_t channel)
{
    if (OffenderRecord* const record = FindRecord(character))
        record->m_channels[channel].m_felonyTicks = value;
}

bool PoliceResponseService::TestPursuitTargetFlags(const CharacterInterface* character, uint8_t mask,
                                                   int32_t channel) const
{
    const OffenderRecord* const record = FindRecord(character);
    const AiPursuitTargetRef* const target =
        record != nullptr ? record->m_channels[Channel(channel)].m_pursuitTarget : nullptr;
    // One shared bit is enough: flags 0x08 with mask 0x0C answer true.
    return target != nullptr && (target->m_flags & mask) != 0;
}

void PoliceResponseService::SetPursuitTargetFlags(CharacterInterface* character, bool on, uint8_t mask, int32_t channel)
{
    OffenderRecord* const record = FindRecord(character);
    AiPursuitTargetRef* const target =
        record != nullptr ? record->m_channels[Channel(channel)].m_pursuitTarget : nullptr;
    if (target != nullptr)
        target->m_flags = static_cast<uint8_t>(on ? (target->m_flags | mask) : (target->m_flags & ~mask));
}

bool PoliceResponseService::IsIgnored(const CharacterInterface* character, int32_t channel) const
{
    const OffenderRecord* const record = FindRecord(character);
    // An unrecorded character counts as ignored, where the other yes-or-no queries answer false.
    return record == nullptr || record->m_channels[Channel(channel)].m_ignored != 0;
}

void PoliceResponseService::SetIgnored(CharacterInterface* character, bool value, int32_t channel)
{
    if (OffenderRecord* const record = FindRecord(character))
        record->m_channels[Channel(channel)].m_ignored = value ? 1 : 0;
}

// ---- Vehicles entered and left --------------------------------------------------------------------

void PoliceResponseService::OnCharacterEvent(int32_t event, int32_t /*seat*/, int32_t value,
                                             CharacterInterface* character)
{
    OffenderRecord* const record = FindRecord(character);
    if (record == nullptr)
        return;
    // The forced mark is only stored here and is read when the character has got in, so the
    // entering event must come first.
    if (event == kEventEntering)
        record->m_forcedEntry = value == 1 ? 1 : 0;
    else if (event == kEventGotIn && value == 0)
        OnVehicleEntered(*record, character->GetCurrentVehicle());
    else if (event == kEventGotOut)
        OnVehicleLeft(*record, character->GetCurrentVehicle());
}

// Being seen decides the outcome. A seen entry can raise an offence or tie the vehicle's felony to
// the offender; an unseen one sets that felony aside and usually makes the offender anonymous.
void PoliceResponseService::OnVehicleEntered(OffenderRecord& record, VehicleBody* vehicle)
{
    FelonyChannel& channel = record.m_channels[0];
    const bool police = IsPoliceVehicle(vehicle);
    const bool motorbike = IsMotorbike(vehicle);
    const int32_t held = FindVehicleFelony(vehicle);
    if (channel.m_seen != 0)
    {
        // Forced entry is tested first, so breaking into a police vehicle raises one offence and
        // not two.
        if (record.m_forcedEntry != 0)
        {
            Raise(record, EOffenceTable_OnFoot,
                  police ? EFootOffence_ForcedPoliceVehicleEntry : EFootOffence_ForcedEntry);
            channel.m_active = 1;
        }
        else if (police)
        {
            Raise(record, EOffenceTable_OnFoot, EFootOffence_PoliceVehicleEntry);
            channel.m_active = 1;
        }
        // An offender already active, including one activated just above, keeps the present
        // felony, and the vehicle's entry stays in the list.
        if (channel.m_active == 0 && !motorbike)
        {
            if (held >= 0)
            {
                // The vehicle's felony becomes the offender's own and leaves the list, so it is
                // not counted twice: 0.4 gives 0.2 and 0.2.
                channel.m_drivingFelony = channel.m_footFelony = m_vehicleFelony[held].m_felony / 2.0f;
                channel.m_offenceMark = 1;
                channel.m_recognition = 1.0f;
                channel.m_active = 1;
                EraseVehicleFelony(held);
            }
            else
            {
                channel.m_anonymous = 1;
            }
        }
    }
    else
    {
        if (held >= 0)
        {
            // Kept apart from the driver's own shares until OnVehicleLeft, which adds it if the
            // offender is seen by then.
            channel.m_vehicleFelony = m_vehicleFelony[held].m_felony;
            EraseVehicleFelony(held);
        }
        // The player getting back into the last wanted vehicle stays known, and so does anyone
        // mounting a motorbike; others lose ticks and recognition.
        if (!motorbike && !(vehicle == m_lastWantedVehicle && IsPlayerRecord(record)))
        {
            channel.m_felonyTicks = 0;
            record.m_trafficOffences[ETrafficOffence_ClearedOnly] = OffenceEvent{};
            channel.m_anonymous = 1;
            channel.m_recognition = 0.0f;
        }
    }
    record.m_onFoot = 0;
    if (IsPlayerRecord(record))
        m_radio.NoteVehicleEntry();
}

void PoliceResponseService::OnVehicleLeft(OffenderRecord& record, VehicleBody* vehicle)
{
    FelonyChannel& channel = record.m_channels[0];
    if (channel.m_seen != 0)
    {
        // A driving share of 0.5 and a vehicle felony of 0.7 are capped at 1.0, which pushes the
        // foot share to 0.
        channel.m_drivingFelony = std::min(channel.m_drivingFelony + channel.m_vehicleFelony, 1.0f);
        KeepSumBelowOne(channel, true);
        if (channel.m_drivingFelony != 0.0f)
            channel.m_active = 1;
    }
    // The felony goes back to the vehicle for whoever enters next. Without a vehicle it is dropped
    // by the reset below.
    if (channel.m_vehicleFelony != 0.0f && vehicle != nullptr)
    {
        // Reads the anonymous mark, so this must run before it is cleared further down.
        if (IsPlayerRecord(record) && channel.m_anonymous == 0)
        {
            m_lastWantedVehicle = vehicle;
            Watch(vehicle);
        }
        AddVehicleFelony(vehicle, channel.m_vehicleFelony);
        // Leaving unseen during a search makes the abandoned vehicle the thing to investigate,
        // starting again from state 0.
        if (channel.m_searchTimer != 0 && channel.m_seen == 0)
        {
            Watch(vehicle);
            m_investigationTarget.SetObject(vehicle);
            m_investigationState = 0;
        }
    }
    record.m_onFoot = 1;
    if (IsPlayerRecord(record))
        m_radio.NoteVehicleExit();
    // Both fields describe the time in the vehicle, so they are reset only after the steps above
    // have used them.
    channel.m_anonymous = 0;
    channel.m_vehicleFelony = 0.0f;
    if (channel.GetFelony() == 0.0f)
    {
        channel.m_felonyTicks = 0;
        record.m_trafficOffences[ETrafficOffence_ClearedOnly] = OffenceEvent{};
    }
}
