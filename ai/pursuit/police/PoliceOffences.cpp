/*
 * Turns what offenders do into felony on channel 0, in two stages. Detectors, contact handlers and
 * the Report methods only mark a row in one of three offence tables: traffic, on foot or from a
 * vehicle. EvaluateOffences later steps each row by its rule, and FireOffence charges those that
 * come due. Being witnessed, a contact cooldown and the fault in a collision decide whether a mark
 * is made. Shots, attacks and gunfire that cannot be charged to a witnessed offender move an
 * investigation to the place instead.
 */
#include "ai/pursuit/police/PoliceResponseService.h"

#include "ai/population/roads/RoadNetwork.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleEntityOwner.h"
#include "vehicles/bodies/VehicleHitchMessages.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kFastSpeed = 37.99732f;
constexpr float kSpeeding = 31.2919f;
constexpr float kLaneReachSq = 25.0f;
constexpr float kWrongWaySpeed = 5.0f;
// The cosine of 45 degrees.
constexpr float kWrongWayDot = 0.70710677f;
constexpr float kFaultSpeedMargin = 5.0f;
// Strength is the squared impulse times this, so the light limit of 2000 stands for an impulse of
// about 447 and the hard limit of 10000 for one of 1000.
constexpr float kContactScale = 0.01f;
constexpr float kCooldownScale = 0.025f;
constexpr float kLightContact = 2000.0f;
constexpr float kHardContact = 10000.0f;
constexpr float kNearPedestrianSq = 4.0f;

/// The squared impulse scaled as the contact rules read it; not a number gives 0.
float ContactStrength(const Vector4& impulse)
{
    const float t = (impulse.x * impulse.x + impulse.y * impulse.y + impulse.z * impulse.z) * kContactScale;
    // A NaN turned to 0 stays below the contact limits and sets no cooldown.
    return std::isnan(t) ? 0.0f : t;
}

// Turns contact strength into a cooldown: 10000 gives 250, and 30 gives 0.75, cut to 0. The upper
// limit is applied before the cast, because converting a float too large for the integer type is
// undefined.
uint16_t CooldownFor(float t)
{
    const float steps = t * kCooldownScale;
    if (!(steps > 0.0f))
        return 0;
    return steps >= 65535.0f ? uint16_t{65535} : static_cast<uint16_t>(steps);
}

VehicleBody* VehicleOf(const OffenderRecord& record)
{
    return record.m_character != nullptr ? record.m_character->GetCurrentVehicle() : nullptr;
}
} // namespace

void PoliceResponseService::Raise(OffenderRecord& record, EOffenceTable table, int32_t row)
{
    // Only a flag, so raising the same row twice before the next evaluation counts once. The row
    // is not checked and must belong to the table.
    record.Events(table)[row].m_raw = 1;
}

void PoliceResponseService::EvaluateOffences(OffenderRecord& record)
{
    for (const EOffenceTable table : {EOffenceTable_Traffic, EOffenceTable_OnFoot, EOffenceTable_FromVehicle})
    {
        const std::span<const OffenceRule> rules = GetOffenceTable(table);
        OffenceEvent* const events = record.Events(table);
        // A row number means the same offence in the rules and in the events, so both arrays must
        // have the same order and length.
        for (size_t row = 0; row < rules.size(); ++row)
            if (StepOffenceEvent(events[row], rules[row]))
                FireOffence(record, table, static_cast<int32_t>(row));
    }
}

void PoliceResponseService::FireOffence(OffenderRecord& record, EOffenceTable table, int32_t row)
{
    FelonyChannel& channel = record.m_channels[0];
    // Set even when the rule below adds no felony.
    if (table == EOffenceTable_OnFoot)
        channel.m_active = 1;
    // The radio is told before the felony is tried, so it also hears of offences that then raise
    // nothing.
    if (IsPlayerRecord(record))
        m_radio.NoteOffence(table, row);
    const OffenceRule& rule = GetOffenceTable(table)[row];
    if (table == EOffenceTable_OnFoot)
    {
        if (!RaiseFelonyByRule(channel.m_footFelony, rule))
            return;
        // Foot and driving felony share a total of 1, and the kind just raised wins. With driving
        // at 0.6 and foot raised to 0.7, driving drops to 0.3. The lower limit of 0 covers a foot
        // value above 1.
        if (channel.m_drivingFelony + channel.m_footFelony > 1.0f)
            channel.m_drivingFelony = std::max(1.0f - channel.m_footFelony, 0.0f);
    }
    else if (channel.m_anonymous != 0)
    {
        // An anonymous offender's felony goes to the vehicle's own value, which takes no part in
        // the shared total.
        if (!RaiseFelonyByRule(channel.m_vehicleFelony, rule))
            return;
    }
    else
    {
        if (!RaiseFelonyByRule(channel.m_drivingFelony, rule))
            return;
        if (channel.m_drivingFelony + channel.m_footFelony > 1.0f)
            channel.m_footFelony = std::max(1.0f - channel.m_drivingFelony, 0.0f);
    }
    // Reached only when the rule did raise felony; the early returns above skip it.
    channel.m_offenceMark = 1;
}

// ---- Detectors ------------------------------------------------------------------------------------

void PoliceResponseService::RunDetectors(OffenderRecord& record, RoadNetwork* roads, bool dispatchStep)
{
    CharacterInterface* const character = record.m_character;
    if (character == nullptr)
        return;
    const FelonyChannel& channel = record.m_channels[0];
    VehicleBody* const vehicle = character->GetCurrentVehicle();
    const VehicleDynamics* const dynamics = vehicle != nullptr ? vehicle->GetDynamics() : nullptr;
    if (dynamics != nullptr && (dynamics->GetTyreSqueal(false) != 0.0f || dynamics->GetTyreSqueal(true) != 0.0f))
        Raise(record, EOffenceTable_Traffic, ETrafficOffence_Skid);
    if (channel.m_seen != 0 && character->GetHeldWeapon() != nullptr)
    {
        // Full recognition charges the armed offender alone, on foot. Otherwise the weapon is
        // charged to the vehicle: each offender sitting in it, this one included, gets the mark in
        // the from-vehicle table.
        if (channel.m_recognition == 1.0f)
            Raise(record, EOffenceTable_OnFoot, EFootOffence_ArmedRecognised);
        else if (vehicle != nullptr)
            for (uint32_t i = 0; i < m_offenderCount; ++i)
                if (VehicleOf(m_offenders[i]) == vehicle)
                    Raise(m_offenders[i], EOffenceTable_FromVehicle, EFootOffence_ArmedRecognised);
    }
    if (vehicle == nullptr)
        return;
    const float speed = std::fabs(vehicle->GetSpeed());
    // Speeding is looked for only before a pursuit. One of the two rows is marked, not both: 35
    // gives plain speeding, 40 only the fast one.
    if (channel.m_pursued == 0)
    {
        if (speed > kFastSpeed)
            Raise(record, EOffenceTable_Traffic, ETrafficOffence_FastSpeeding);
        else if (speed > kSpeeding)
            Raise(record, EOffenceTable_Traffic, ETrafficOffence_Speeding);
    }
    // Between dispatch steps m_wrongWay and m_onSection keep the last road check's answer, and
    // ReportVehicleNearPedestrian reads the latter.
    if (dispatchStep && roads != nullptr)
        CheckRoad(record, *vehicle, *roads);
}

// Tells three places apart: off any lane, along a lane, and at a lane's end. m_onSection carries
// the last answer over, so that reaching an end can be told from standing there.
void PoliceResponseService::CheckRoad(OffenderRecord& record, const VehicleBody& vehicle, RoadNetwork& roads)
{
    record.m_wrongWay = 0;
    Vector4 at;
    vehicle.GetPosition(at);
    const RoadQueryResult found = roads.FindNearestSection(at, true, true);
    PathNearest nearest;
    uint32_t direction = 2;
    const RoadLane* const lane =
        found.m_section != nullptr ? found.m_section->FindNearestLane(at, nearest, direction) : nullptr;
    // The null test comes first because nearest holds an answer only when a lane was found. The
    // negated comparison also sends a NaN distance to the off-road case.
    if (lane == nullptr || !(nearest.m_distanceSquared <= kLaneReachSq))
    {
        record.m_onSection = 0;
    }
    else if (nearest.m_parameter > 0.0f && nearest.m_parameter < 1.0f)
    {
        record.m_onSection = 1;
        // At 5 or below the heading is not judged, which leaves room for slow turning and parking.
        if (std::fabs(vehicle.GetSpeed()) > kWrongWaySpeed)
        {
            const Vector4 along = lane->m_shape.GetFrameAt(nearest.m_parameter).m_forward;
            const Vector4 forward = vehicle.GetForward();
            float dot = along.x * forward.x + along.y * forward.y + along.z * forward.z;
            // Direction 1 means the lane runs against its shape, so the shape's forward is turned
            // round before it is compared.
            if (direction == 1)
                dot = -dot;
            // More than 45 degrees off the lane counts, so driving across it does too: 30 degrees
            // gives 0.87 and passes, 60 gives 0.5 and does not.
            if (dot < kWrongWayDot)
                record.m_wrongWay = 1;
        }
    }
    else
    {
        // The parameter lies at or beyond one end here, so comparing with the middle is enough to
        // pick which end's signal to read.
        const uint32_t end = nearest.m_parameter >= 0.5f ? 1u : 0u;
        const uint32_t* const stop = found.m_section->GetVehicleSignal(end);
        // Needs the car to have been along a section at the previous check. The flag is cleared
        // just after, so waiting at the end does not raise the offence again.
        if (record.m_onSection != 0 && stop != nullptr && *stop == 0)
            Raise(record, EOffenceTable_Traffic, ETrafficOffence_RanStopControl);
        record.m_onSection = 0;
    }
    if (record.m_wrongWay != 0)
        Raise(record, EOffenceTable_Traffic, ETrafficOffence_WrongWay);
}

// ---- Contacts -------------------------------------------------------------------------------------

bool PoliceResponseService::IsPoliceVehicle(const VehicleBody* vehicle) const
{
    return vehicle != nullptr && GetGroup(0).HoldsVehicle(vehicle);
}

bool PoliceResponseService::IsContactPolice(const VehicleBody* vehicle) const
{
    // A police car someone has taken is theirs while they drive it: ramming with it is no police
    // matter between colleagues.
    const PoliceDataRecordB* const record = vehicle != nullptr ? GetGroup(0).FindVehicleRecord(vehicle) : nullptr;
    return record != nullptr && record->m_taken == 0;
}

bool PoliceResponseService::IsCoupledPair(VehicleBody& vehicleA, VehicleBody& vehicleB)
{
    // A tractor touching a trailer: the coupling at work, no offence.
    const bool trailerA = AskVehicle(vehicleA, EVehicleHitchMessage_IsTrailer) != 0;
    const bool tractorA = AskVehicle(vehicleA, EVehicleHitchMessage_IsTractor) != 0;
    const bool trailerB = AskVehicle(vehicleB, EVehicleHitchMessage_IsTrailer) != 0;
    const bool tractorB = AskVehicle(vehicleB, EVehicleHitchMessage_IsTractor) != 0;
    // Both orders are accepted, since either vehicle may be reported first. Two tractors or two
    // trailers remain an ordinary contact.
    return (trailerA && tractorB) || (tractorA && trailerB);
}

bool PoliceResponseService::IsPoliceCharacter(const CharacterInterface* character) const
{
    // Channel 0's members are its officers.
    return character != nullptr && GetGroup(0).FindMember(character) != nullptr;
}

// Judges a collision by speed: the faster side is at fault, or both when the speeds are close.
// Offenders in either vehicle are looked at, so one contact can mark several records.
void PoliceResponseService::OnVehicleContact(VehicleBody* vehicleA, VehicleBody* vehicleB, const Vector4& impulse)
{
    if (vehicleA == nullptr || vehicleB == nullptr)
        return;
    const bool policeA = IsContactPolice(vehicleA);
    const bool policeB = IsContactPolice(vehicleB);
    if (policeA && policeB)
        return;
    // Asked only when neither side is police, so a coupling never excuses contact with a police
    // car.
    if (!policeA && !policeB && IsCoupledPair(*vehicleA, *vehicleB))
        return;
    const float sA = std::fabs(vehicleA->GetSpeed());
    const float sB = std::fabs(vehicleB->GetSpeed());
    // With A at 20, B at 30 puts the fault on B alone, B at 22 on both, and B at 10 on A alone.
    const bool onlyB = sB > sA + kFaultSpeedMargin;
    const bool faultA = !onlyB;
    const bool faultB = onlyB || sB > sA - kFaultSpeedMargin;
    const float t = ContactStrength(impulse);
    for (uint32_t i = 0; i < m_offenderCount; ++i)
    {
        OffenderRecord& record = m_offenders[i];
        if (!record.IsWitnessed())
            continue;
        const VehicleBody* const own = VehicleOf(record);
        if (own != vehicleA && own != vehicleB)
            continue;
        const bool inA = own == vehicleA;
        const bool atFault = inA ? faultA : faultB;
        // Rammed by police chasing the offender: no fault of its own.
        const bool otherChasing = (inA ? policeB : policeA) && record.m_channels[0].m_pursued != 0;
        // An offender without fault gets a cooldown instead of a mark, so the knocks that follow
        // from being rammed are not charged to him. It is assigned, not added, and a weaker later
        // contact can shorten it.
        if (!atFault || otherChasing)
            record.m_contactCooldown = CooldownFor(t);
        else if (record.m_contactCooldown == 0 && t > kLightContact)
            Raise(record, EOffenceTable_Traffic,
                  t > kHardContact ? ETrafficOffence_HardContact : ETrafficOffence_LightContact);
    }
}

void PoliceResponseService::OnWorldContact(VehicleBody* vehicle, const Vector4& impulse)
{
    // Hitting the world has no light grade: at or below the hard limit nothing happens.
    if (vehicle == nullptr || !(ContactStrength(impulse) > kHardContact))
        return;
    for (uint32_t i = 0; i < m_offenderCount; ++i)
    {
        OffenderRecord& record = m_offenders[i];
        if (!record.IsWitnessed() || VehicleOf(record) != vehicle)
            continue;
        if (record.m_contactCooldown == 0)
            Raise(record, EOffenceTable_Traffic, ETrafficOffence_WorldContact);
        // The first witnessed offender in the vehicle settles the matter, even when a cooldown
        // kept the mark from being made.
        return;
    }
}

void PoliceResponseService::ReportEntityContact(void* entity, void* other, const Vector4& impulse)
{
    // The level's contact notification names vehicles as its entities, once from each side.
    OnVehicleContact(static_cast<VehicleBody*>(entity), static_cast<VehicleBody*>(other), impulse);
}

void PoliceResponseService::ReportStaticContact(void* entity, const Vector4& impulse)
{
    OnWorldContact(static_cast<VehicleBody*>(entity), impulse);
}

// ---- Reports ---------------------------------------------------------------------------------------

OffenderRecord* PoliceResponseService::OtherInVehicle(const OffenderRecord& record)
{
    const VehicleBody* const vehicle = VehicleOf(record);
    if (vehicle == nullptr)
        return nullptr;
    // Records are told apart by address, so the argument must be an element of m_offenders and not
    // a copy. The first match is returned, even if more offenders share the vehicle.
    for (uint32_t i = 0; i < m_offenderCount; ++i)
        if (&m_offenders[i] != &record && VehicleOf(m_offenders[i]) == vehicle)
            return &m_offenders[i];
    return nullptr;
}

bool PoliceResponseService::IsWitnessed(const OffenderRecord& record)
{
    // A witness to either occupant is enough, so someone shooting from a car is also charged when
    // only the other offender in it was seen.
    const OffenderRecord* const other = OtherInVehicle(record);
    return record.IsWitnessed() || (other != nullptr && other->IsWitnessed());
}

void PoliceResponseService::RaiseAssault(OffenderRecord& record, int32_t footRow, int32_t otherRow)
{
    // The same row number is used in the on-foot and the from-vehicle table, so the assault rows
    // of the two must line up.
    if (record.m_onFoot != 0 || VehicleOf(record) == nullptr)
        Raise(record, EOffenceTable_OnFoot, footRow);
    else
        Raise(record, EOffenceTable_FromVehicle, footRow);
    // The other occupant is marked from the vehicle whichever table the offender himself got.
    if (OffenderRecord* const other = OtherInVehicle(record))
        Raise(*other, EOffenceTable_FromVehicle, otherRow);
}

void PoliceResponseService::ReportVehicleHitCharacter(VehicleBody* vehicle, CharacterInterface* character)
{
    if (vehicle == nullptr)
        return;
    // A null character is no officer, so the hit is then charged as one on a civilian.
    const bool police = IsPoliceCharacter(character);
    for (uint32_t i = 0; i < m_offenderCount; ++i)
    {
        OffenderRecord& record = m_offenders[i];
        if (!record.IsWitnessed() || VehicleOf(record) != vehicle)
            continue;
        // A car still in its cooldown, for instance just after being rammed, is not charged for
        // whom it hits.
        if (record.m_contactCooldown == 0)
            Raise(record, EOffenceTable_Traffic, police ? ETrafficOffence_HitOfficer : ETrafficOffence_HitCivilian);
        return;
    }
}

void PoliceResponseService::ReportShotA(CharacterInterface* character)
{
    OffenderRecord* const record = FindRecord(character);
    if (record != nullptr && IsWitnessed(*record))
        RaiseAssault(*record, EFootOffence_ShotA, EFootOffence_ShotA);
    // Runs whether or not the shooter is on record or was seen.
    m_groups[0].HastenSpawn();
}

void PoliceResponseService::ReportShotB(CharacterInterface* character)
{
    OffenderRecord* const record = FindRecord(character);
    if (record != nullptr && IsWitnessed(*record))
        RaiseAssault(*record, EFootOffence_ShotB, EFootOffence_ShotB);
    m_groups[0].HastenSpawn();
}

void PoliceResponseService::ReportShotHitObject(CharacterInterface* character, const void* object)
{
    OffenderRecord* const record = FindRecord(character);
    if (record == nullptr || !IsWitnessed(*record))
        return;
    // Unlike the contact rules, this test does not look at m_taken itself, but leaves the answer
    // to HoldsVehicle.
    if (IsPoliceVehicle(static_cast<const VehicleBody*>(object)))
        RaiseAssault(*record, EFootOffence_ShotPoliceVehicle, EFootOffence_ShotKilledOfficer);
    else
        RaiseAssault(*record, EFootOffence_ShotVehicle, EFootOffence_ShotVehicle);
}

namespace
{
/// A harmed character as the police judge it: where it is, whether it is one of theirs, whether
/// it died. Rows of harm come in fours: injured civilian, injured officer, killed civilian,
/// killed officer.
struct Harm
{
    Vector4 m_at{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_police = false;
    bool m_killed = false;

    // Death adds 2 and police adds 1: from a first row of 10, an injured officer is 11, a killed
    // civilian 12 and a killed officer 13. The offence rows must keep this order of four.
    int32_t Row(int32_t injuredCivilianRow) const { return CivilianRow(injuredCivilianRow) + (m_police ? 1 : 0); }
    /// The row an investigation reports: the civilian's, injured or killed.
    int32_t CivilianRow(int32_t injuredCivilianRow) const { return injuredCivilianRow + (m_killed ? 2 : 0); }
};

/// Where the victim was hurt, whether it is police and whether it died.
Harm HarmTo(CharacterInterface& victim, bool police)
{
    Harm harm;
    victim.GetPosition(harm.m_at);
    harm.m_police = police;
    // Health is read at the moment of the report, so the damage must already have been taken off
    // for a death to show.
    harm.m_killed = victim.GetHealth() <= 0.0f;
    return harm;
}
} // namespace

void PoliceResponseService::ReportShotHitCharacter(CharacterInterface* character, CharacterInterface* victim)
{
    if (victim == nullptr)
        return;
    const Harm harm = HarmTo(*victim, IsPoliceCharacter(victim));
    OffenderRecord* const record = FindRecord(character);
    // Harm to an officer needs no other witness; a civilian's is charged only if the shooter or
    // his companion was seen.
    if (record == nullptr || (!IsWitnessed(*record) && !harm.m_police))
    {
        // With no charge to make, the investigation is sent to the victim. It gets the civilian's
        // row even for an officer, who comes this way when the shooter has no record.
        MoveInvestigation(harm.m_at, kNoTrafficOffence, harm.CivilianRow(EFootOffence_ShotInjuredCivilian),
                          kNoVehicleAssaultOffence);
        return;
    }
    const int32_t row = harm.Row(EFootOffence_ShotInjuredCivilian);
    RaiseAssault(*record, row, row);
    // A killed officer brings both the charge and an investigation, this time under the officer's
    // own row.
    if (harm.m_police && harm.m_killed)
        MoveInvestigation(harm.m_at, kNoTrafficOffence, row, kNoVehicleAssaultOffence);
}

void PoliceResponseService::ReportAttackHitCharacter(CharacterInterface* character, CharacterInterface* victim)
{
    if (victim == nullptr)
        return;
    const Harm harm = HarmTo(*victim, IsPoliceCharacter(victim));
    OffenderRecord* const record = FindRecord(character);
    // Stricter than for shots: only the attacker's own witnesses count, not those of a companion
    // in the same vehicle.
    if (record == nullptr || !(record->IsWitnessed() || harm.m_police))
    {
        MoveInvestigation(harm.m_at, kNoTrafficOffence, harm.CivilianRow(EFootOffence_AttackInjuredCivilian),
                          kNoVehicleAssaultOffence);
        return;
    }
    const int32_t row = harm.Row(EFootOffence_AttackInjuredCivilian);
    // Attacks are marked on foot wherever the attacker is, and no companion is charged.
    Raise(*record, EOffenceTable_OnFoot, row);
    if (harm.m_police && harm.m_killed)
        MoveInvestigation(harm.m_at, kNoTrafficOffence, row, kNoVehicleAssaultOffence);
}

void PoliceResponseService::ReportWeaponFired(CharacterInterface* character)
{
    OffenderRecord* const record = FindRecord(character);
    if (record != nullptr && IsWitnessed(*record))
    {
        RaiseAssault(*record, EFootOffence_FiredWeapon, EFootOffence_FiredWeapon);
        return;
    }
    if (character == nullptr)
        return;
    Vector4 at;
    character->GetPosition(at);
    // Unseen gunfire charges nobody but draws the investigation to where the shooter stood at the
    // time of the report.
    MoveInvestigation(at, kNoTrafficOffence, EFootOffence_FiredWeapon, kNoVehicleAssaultOffence);
}

void PoliceResponseService::ReportPoliceVehicleBodyContact(CharacterInterface* character, const void* physicsBody)
{
    OffenderRecord* const record = FindRecord(character);
    if (record == nullptr || !record->IsWitnessed() || physicsBody == nullptr)
        return;
    // The body touched may be any of the vehicle's own (its owner names the vehicle).
    const VehicleBody* const owner = VehicleOfPhysicsBody(static_cast<const PhysicsBody*>(physicsBody));
    for (uint32_t n = 0; n < GetGroup(0).GetVehicleCount(); ++n)
    {
        const VehicleBody* const vehicle = GetGroup(0).GetVehicle(n);
        // The null test also keeps an empty slot from matching a body whose owner was not found.
        // The second comparison accepts the vehicle's main body when the owner gives no match.
        if (vehicle != nullptr && (vehicle == owner || vehicle->GetPhysicsBody() == physicsBody))
        {
            Raise(*record, EOffenceTable_OnFoot, EFootOffence_PoliceVehicleContact);
            return;
        }
    }
}

void PoliceResponseService::ReportVehicleNearPedestrian(const Vector4& position)
{
    for (uint32_t i = 0; i < m_offenderCount; ++i)
    {
        OffenderRecord& record = m_offenders[i];
        const VehicleBody* const vehicle = VehicleOf(record);
        // Only a car that the last road check found not along a lane can give this offence; one
        // driving along a section may pass close to people.
        if (record.m_onFoot != 0 || record.m_onSection != 0 || !record.IsWitnessed() || vehicle == nullptr)
            continue;
        Vector4 at;
        vehicle->GetPosition(at);
        const Vector4 d = at.Subtract(position);
        // Within 2 units. The w components are compared too, so the given position must carry the
        // same w as the vehicle's.
        if (!(d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w <= kNearPedestrianSq))
            continue;
        if (record.m_contactCooldown == 0)
            Raise(record, EOffenceTable_Traffic, ETrafficOffence_NearPedestrian);
        // Only the first offender in list order whose car is that close is considered, even if his
        // cooldown blocks the mark.
        return;
    }
}

// The weapons' reports as the police count them.
void PoliceResponseService::ReportGunfire(CharacterInterface* shooter)
{
    ReportWeaponFired(shooter);
}

void PoliceResponseService::ReportCharacterShot(CharacterInterface* shooter, CharacterInterface* victim)
{
    ReportShotHitCharacter(shooter, victim);
}

void PoliceResponseService::ReportPropShot(CharacterInterface* shooter)
{
    // A prop hit counts as the B report alone, while ReportShotFired below makes both.
    ReportShotB(shooter);
}

void PoliceResponseService::ReportVehicleShot(CharacterInterface* shooter, VehicleBody* vehicle)
{
    ReportShotHitObject(shooter, vehicle);
}

void PoliceResponseService::ReportShotFired(CharacterInterface* shooter)
{
    // Each report marks a row of its own, so one shot can lead to two offences, and each call
    // hastens the spawn.
    ReportShotB(shooter);
    ReportShotA(shooter);
}
