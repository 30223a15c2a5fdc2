/*
 * Runs one dispatch pass for a pursuit channel: it gathers the members, weighs them against the
 * offenders, assigns them and then spawns. GatherMembers first settles deaths and stranded
 * passengers, so the later steps work on current states. Perceive fills one assignment per
 * offender, plus one for an investigation, with a weight per member slot, and Assign consumes
 * them. Some results carry over on purpose: the pursued flags, m_unitSent and the wide perception
 * setting are read by the next pass.
 */
#include "ai/pursuit/police/PoliceDispatchCycle.h"

#include "ai/common/AiControlRecord.h"
#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "ai/pursuit/police/PoliceDataRecords.h"
#include "ai/pursuit/police/PoliceDispatchHelpers.h"
#include "ai/pursuit/police/PoliceDispatchPerception.h"
#include "ai/pursuit/police/PoliceGroupWorld.h"
#include "ai/pursuit/police/PoliceResponseService.h"
#include "core/registry/ServiceTable.h"
#include "core/time/PerfTimer.h"
#include "world/Spooling/SpoolableResourceManager.h"

#include <algorithm>
#include <cmath>

namespace
{
// The remainder keeps the product within 32 bits, as converting a larger double would be
// undefined. Setting the lowest bit rules out a zero seed: 2.0 seconds give 69042 and so 69043,
// and a timer without a frequency gives 1.
uint32_t CounterSeed()
{
    const float frequency = PerfTimer::GetFrequency();
    const double seconds = frequency > 0.0f ? double(PerfTimer::GetCounter()) / double(frequency) : 0.0;
    const double scaled = std::fmod(seconds * 34521.0, 4294967296.0);
    return (std::isfinite(scaled) && scaled >= 0.0 ? uint32_t(scaled) : 0u) | 1u;
}

PoliceDispatchCycle::SeedSource s_seedSource = &CounterSeed;

constexpr int32_t kThenWeapon = 0;
constexpr int32_t kNowWeapon = 7;
constexpr int32_t kThenHeavyWeapon = 5;
constexpr int32_t kNowHeavyWeapon = 12;

SpoolableResourceManager* Spooler()
{
    return GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
}

// An officer in a vehicle faces where the vehicle points, not where his body does. Without a
// character the control record's object is tried, then its proxy; the last resort is a unit vector
// along z, so the sight test does not get a zero direction.
Vector4 ForwardOf(const PoliceDataRecordA& member)
{
    if (CharacterInterface* const character = PoliceResponseGroup::CharacterOf(member))
    {
        if (VehicleBody* const vehicle = character->GetCurrentVehicle())
            return vehicle->GetForward();
        return character->GetForward();
    }
    const AiControlRecord* const control = member.m_control;
    if (control != nullptr && control->m_object != nullptr)
        return control->m_object->GetForward();
    if (control != nullptr && control->m_proxy != nullptr)
        return control->m_proxy->GetForward();
    return Vector4{0.0f, 0.0f, 1.0f, 0.0f};
}

} // namespace

using namespace PoliceDispatchHelpers;

// The source is read in the constructor, so a change affects cycles made afterwards and not those
// that exist. Null brings back the counter seed.
void PoliceDispatchCycle::SetSpawnSeedSource(SeedSource source)
{
    s_seedSource = source != nullptr ? source : &CounterSeed;
}

PoliceDispatchCycle::PoliceDispatchCycle() : m_random(s_seedSource())
{
}

void PoliceDispatchCycle::Run(PoliceResponseService& police, int32_t channel, RoadNetwork* roads)
{
    PoliceResponseGroup& group = police.GetGroup(channel);
    std::array<DispatchMember, kMemberSlots> members{};
    const uint32_t count = GatherMembers(group, members);
    Perceive(police, channel, members.data(), count, roads);
    Assign(police, channel, members.data(), count);
    Spawn(police, channel, roads);
}

uint32_t PoliceDispatchCycle::GatherMembers(PoliceResponseGroup& group,
                                            std::array<DispatchMember, kMemberSlots>& members)
{
    const uint32_t count = std::min<uint32_t>(group.GetMemberCount(), kMemberSlots);
    for (uint32_t i = 0; i < count; ++i)
    {
        PoliceDataRecordA* const member = group.GetMember(i);
        CharacterInterface* const character = PoliceResponseGroup::CharacterOf(*member);
        // Setting the state to dead makes this branch run once per officer, so a dead wheelman is
        // released from the vehicle AI a single time.
        if (member->m_state != EPoliceMemberState_Dead && character != nullptr && !IsAlive(character))
        {
            if (IsWheelman(*member))
                group.ReleaseFromVehicleAi(*member);
            member->m_state = EPoliceMemberState_Dead;
        }
        if (member->m_state == EPoliceMemberState_Passenger && character != nullptr)
        {
            const PoliceDataRecordA* const wheelman =
                member->m_vehicle != nullptr ? member->m_vehicle->m_wheelman : nullptr;
            const CharacterInterface* const driver =
                wheelman != nullptr ? PoliceResponseGroup::CharacterOf(*wheelman) : nullptr;
            // The driver's life is tested as well as his state because he may stand later in the
            // list and not have been marked dead yet in this pass.
            if (wheelman == nullptr || wheelman->m_state == EPoliceMemberState_Dead ||
                (driver != nullptr && !IsAlive(driver)))
                group.HandToFootAi(*member);
        }
        // Filled after the state changes above, so an officer found dead just now is neither
        // present nor available. A passenger is present and can see, but is not available, since
        // he goes where his wheelman is sent.
        DispatchMember& view = members[i];
        view.m_record = member;
        view.m_position = PoliceResponseGroup::PositionOf(*member);
        view.m_forward = ForwardOf(*member);
        view.m_present = member->m_state != EPoliceMemberState_Dead;
        view.m_available =
            member->m_state == EPoliceMemberState_Driving || member->m_state == EPoliceMemberState_OnFoot;
        view.m_passengerAboard = IsWheelman(*member) && member->m_vehicle->m_passenger != nullptr;
    }
    return count;
}

// ---- Perception ----------------------------------------------------------------------------

void PoliceDispatchCycle::Perceive(PoliceResponseService& police, int32_t channel, const DispatchMember* members,
                                   uint32_t count, RoadNetwork* roads)
{
    m_assignments.Clear();
    count = std::min(count, kMemberSlots);
    if (count == 0)
    {
        // With no members nobody can see, so old sightings are wiped. The return also skips the
        // equipment and radio updates, which keep their last state.
        police.ForEachOffender([channel](OffenderRecord& record) {
            record.m_channels[channel].m_seen = 0;
            record.m_channels[channel].m_near = 0;
        });
        return;
    }
    float highestFelony = 0.0f;
    for (uint32_t i = 0; i < police.m_vehicleFelonyCount; ++i)
        highestFelony = std::max(highestFelony, police.m_vehicleFelony[i].m_felony);
    for (uint32_t k = 0; k < police.m_offenderCount; ++k)
        PerceiveOffender(police, channel, police.m_offenders[k], k, members, count, roads, highestFelony);

    const int32_t state = police.m_investigationState;
    // The investigation is offered only if the latest Assign sent nobody after an offender. Its
    // single requested member and flat weight for all available ones leave the choice open among
    // them.
    if (police.m_investigationTarget.m_kind != EAiTargetKind_None && (state == 0 || state == 1) && !m_unitSent)
    {
        PursuitAssignment& record = m_assignments[PursuitAssignments::kInvestigationRecord];
        record.m_target = &police.m_investigationTarget;
        record.m_felony = 0.0f;
        record.m_remaining = record.m_requested = 1;
        for (uint32_t j = 0; j < count; ++j)
            if (members[j].m_available)
                record.m_weights[j] = kInvestigationWeight;
    }
    // Written after the offenders have been sighted, so a first felony widens the perception from
    // the next pass on.
    police.m_perceptionWide = highestFelony > 0.0f ? 1 : 0;
    if (channel == 0)
        UpdateHeavyEquipment(police, highestFelony);
    const OffenderRecord* const player = police.m_playerRecord;
    // The pursued flag is still the one from the previous Assign, since this pass has not assigned
    // anyone yet.
    police.m_radio.NoteContact(player != nullptr && player->m_channels[0].m_pursued != 0);
}

void PoliceDispatchCycle::PerceiveOffender(PoliceResponseService& police, int32_t channel, OffenderRecord& record,
                                           uint32_t k, const DispatchMember* members, uint32_t count,
                                           RoadNetwork* roads, float& highestFelony)
{
    FelonyChannel& felony = record.m_channels[channel];
    PursuitAssignment& assignment = m_assignments[k];
    if (felony.m_ignored != 0 || record.m_character == nullptr)
        return;
    highestFelony = std::max({highestFelony, felony.m_vehicleFelony, felony.GetFelony()});
    felony.m_seen = 0;
    felony.m_near = 0;
    felony.m_nearestPoliceDistanceSq = FelonyChannel::kNoPoliceDistanceSq;
    const Vector4 offender = record.m_character->GetPositionValue();
    const bool wide = police.m_perceptionWide != 0;
    for (uint32_t j = 0; j < count; ++j)
    {
        const DispatchMember& member = members[j];
        if (!member.m_present)
            continue;
        const MemberSighting sighting =
            PoliceDispatchPerception::Sight(member.m_position, member.m_forward, offender, wide, [&] {
                return PoliceDispatchPerception::RoadTestPasses(roads, member.m_position, offender);
            });
        felony.m_nearestPoliceDistanceSq = std::min(felony.m_nearestPoliceDistanceSq, sighting.m_distanceSq);
        felony.m_seen = felony.m_seen != 0 || sighting.m_seen ? 1 : 0;
        felony.m_near = felony.m_near != 0 || sighting.m_near ? 1 : 0;
        // Passengers add to the sightings above but get no weight, as they cannot be sent by
        // themselves.
        if (member.m_available)
            assignment.m_weights[j] = PoliceDispatchPerception::MemberWeight(sighting, member.m_passengerAboard);
    }
    // Being seen is enough only for a fully recognised or anonymous offender. Nearness is enough
    // after a fresh offence or during a chase: with recognition 0.6, an offender pursued in the
    // last pass stays wanted while an officer is near, even unseen.
    const bool recognised = felony.m_recognition == 1.0f || felony.m_anonymous != 0;
    const bool wanted = (recognised && felony.m_seen != 0) ||
                        (felony.m_near != 0 && (felony.m_offenceMark != 0 || felony.m_pursued != 0));
    const float perceived = felony.GetPerceivedFelony();
    if (wanted && perceived > 0.0f && felony.m_pursuitTarget != nullptr)
    {
        const uint8_t units =
            PoliceDispatchPerception::UnitsForFelony(perceived, kPoliceModeParameters[police.m_policeMode]);
        if (IsAlive(record.m_character))
            assignment.ScaleWeightsTo(static_cast<float>(units), true);
        assignment.m_target = felony.m_pursuitTarget;
        assignment.m_felony = perceived;
        assignment.m_remaining = assignment.m_requested = units;
        assignment.m_priority = felony.m_priority;
    }
    else
    {
        assignment.Close();
    }
    // A mark counts for one perception of this channel; a new offence has to set it again.
    felony.m_offenceMark = 0;
}

void PoliceDispatchCycle::UpdateHeavyEquipment(PoliceResponseService& police, float highestFelony)
{
    PoliceResponseGroup& group = police.GetGroup(0);
    const bool now = PoliceGroupWorld::IsEraNow(false);
    const int32_t weapon = now ? kNowWeapon : kThenWeapon;
    const int32_t heavyWeapon = now ? kNowHeavyWeapon : kThenHeavyWeapon;
    SpoolableResourceManager* const spooler = Spooler();
    if (highestFelony >= kHeavyFelony)
    {
        // The flag makes the swap happen once per crossing of the threshold, not on each pass
        // spent above it.
        if (police.m_heavyModelsActive == 0)
        {
            PoliceResponseGroup::AddTo(group.Weapons(), heavyWeapon);
            PoliceResponseGroup::RemoveFrom(group.Weapons(), weapon);
            police.m_heavyModelsActive = 1;
        }
        // The heavy vehicle's model is asked for once and held while the felony stays up.
        if (police.m_heavyVehicleRequested == 0 && spooler != nullptr)
        {
            // The flag is set only when the request was really made, so without a spooler the next
            // pass tries again.
            spooler->RequestEntity(EResourceKind_Vehicle, static_cast<uint16_t>(kHeavyModel), ERequestMode_Pinned);
            police.m_heavyVehicleRequested = 1;
        }
        return;
    }
    if (police.m_heavyModelsActive != 0)
    {
        PoliceResponseGroup::AddTo(group.Weapons(), weapon);
        PoliceResponseGroup::RemoveFrom(group.Weapons(), heavyWeapon);
        police.m_heavyModelsActive = 0;
    }
    // A heavy vehicle still in the group keeps the pinned model after the felony has dropped. This
    // is tested on each later pass below the threshold, so the model goes once the last such
    // vehicle has.
    if (group.GetHeavyVehicleCount() == 0)
        ReleaseHeavyModel(police);
}

// The flag pairs one release with one request, which makes repeated calls harmless.
void PoliceDispatchCycle::ReleaseHeavyModel(PoliceResponseService& police)
{
    if (police.m_heavyVehicleRequested == 0)
        return;
    if (SpoolableResourceManager* const spooler = Spooler())
        spooler->ReleaseEntity(EResourceKind_Vehicle, static_cast<uint16_t>(kHeavyModel));
    police.m_heavyVehicleRequested = 0;
}
