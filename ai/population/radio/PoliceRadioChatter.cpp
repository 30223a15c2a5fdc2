/*
 * Decides when the police radio speaks and what it says. The Note methods store what happened and
 * stamp a request for a kind of message with the current tick. Update advances the tick, scores
 * the kinds whose request is newer than their last message and lets the best one through by
 * chance. Say then composes the samples, stamps the kind as said and hands the list to the speech
 * queue. Both stamps use m_tick, so one call of Update is the unit of all the times here.
 */
#include "ai/population/radio/PoliceRadioChatter.h"

#include "core/registry/ServiceTable.h"
#include "sound/game/SpeechQueue.h"

#include <algorithm>

namespace
{
constexpr uint32_t kLongWindow = 12000000;

/// The offence tables the police tell of, in the order of the kinds that speak of them.
constexpr int32_t kTrafficTable = 0;
constexpr int32_t kFootTable = 1;
constexpr int32_t kFromVehicleTable = 2;

// Stands in whenever no world has been set, so World can return a reference in every case.
const PoliceRadioWorld s_runningWorld;
} // namespace

// clang-format off
const std::array<PoliceRadioChatter::KindPriority, PoliceRadioChatter::kKindCount> PoliceRadioChatter::kPriorities = {{
    {kLongWindow, 600, 10}, {kLongWindow, 600, 10}, {kLongWindow, 600, 10}, {kLongWindow, 600, 10},
    {kLongWindow, 600, 10}, {kLongWindow, 600, 10}, {kLongWindow, 600, 10},
    {180, 600, 5}, {180, 600, 5}, {180, 600, 5},
    {240, 1200, 3},
    {1200, 600, 3},
    {1200, 120, 3},
    {60, 600, 8},
    {120, 600, 9},
    {240, 600, 9}, {240, 600, 9},
    {60, 600, 9},
    {120, 600, 7}, {120, 600, 7},
    {kLongWindow, 2400, 3},
}};
// clang-format on

PoliceRadioChatter::PoliceRadioChatter()
    : m_random(RandomGenerator::kDefaultSeed)
{
}

const PoliceRadioWorld& PoliceRadioChatter::World() const
{
    return m_world != nullptr ? *m_world : s_runningWorld;
}

// The quiet since the last message ended, with its length estimated from its sample count. The
// result is scaled and shifted but not clamped, so it is negative while a message is still
// running.
float PoliceRadioChatter::RawSilence() const
{
    const auto quiet = float(m_tick - m_lastMessageTick) - float(kTicksPerSample * m_lastMessageSamples);
    return quiet / kSilenceTicks - kSilenceOffset;
}

// The chance of a kind being said on this tick: silence times readiness, weight and freshness, so
// one zero factor bars it. With silence 1, a gap of 600 with 900 ticks since it was said, weight 5
// and a window of 180 with 90 ticks since the request, it is 0.5 * 0.5 * 0.5 = 0.125.
float PoliceRadioChatter::PriorityOf(int32_t kind, float silence) const
{
    // Equal stamps count as answered, so a request made on the tick its kind was said is not
    // pending.
    if (kind < 0 || kind >= kKindCount || m_requested[kind] <= m_said[kind])
        return 0.0f;
    const KindPriority& row = kPriorities[size_t(kind)];
    const auto sinceRequest = float(m_tick - m_requested[kind]);
    const auto sinceSaid = float(m_tick - m_said[kind]);
    const float freshness = std::max(0.0f, 1.0f - sinceRequest / float(row.m_window));
    // Zero until a full gap has passed, then rising to 1 at twice the gap.
    const float readiness = sinceSaid < float(row.m_gap) ? 0.0f : std::min(1.0f, sinceSaid / float(row.m_gap) - 1.0f);
    return silence * readiness * (float(row.m_weight) * 0.1f) * freshness;
}

void PoliceRadioChatter::Update()
{
    ++m_tick;
    float silence = RawSilence();
    // Tested on the raw value, before the clamp to 1. While the quiet lasts the request is stamped
    // anew on each update, so its freshness stays at 1.
    if (silence > kIdleSilence)
        Request(ERadioKind_Idle);
    silence = std::clamp(silence, 0.0f, 1.0f);
    if (silence == 0.0f)
        return;
    int32_t winner = -1;
    float best = 0.0f;
    for (int32_t kind = 0; kind < kKindCount; ++kind)
    {
        if (m_requested[kind] <= m_said[kind])
            continue;
        const float priority = PriorityOf(kind, silence);
        // The first pending kind is taken even at priority 0; after that a tie keeps the lower
        // kind.
        if (winner < 0 || priority > best)
        {
            winner = kind;
            best = priority;
        }
    }
    // The best priority is used as a probability, so 0.125 speaks about once in eight ticks. When
    // the draw fails no other kind is tried until the next update.
    if (winner >= 0 && best > m_random.NextUnitFloat())
        (void)Say(winner);
}

void PoliceRadioChatter::Request(int32_t kind)
{
    // Asking again moves the stamp forward, which restores the freshness of a request that was
    // fading.
    if (kind >= 0 && kind < kKindCount)
        m_requested[kind] = m_tick;
}

int32_t PoliceRadioChatter::Say(int32_t kind)
{
    if (kind < 0 || kind >= kKindCount)
        return 0;
    RadioSampleList list;
    Compose(kind, list);
    // A message that composes to nothing is not stamped as said, so its request stays pending and
    // can win again on a later tick.
    if (list.IsEmpty())
        return 0;
    m_said[kind] = m_tick;
    m_lastMessageTick = m_tick;
    // RawSilence reads this count to judge how long the message runs. It is kept even when there
    // is no speech queue.
    m_lastMessageSamples = list.GetCount();
    m_lastMessage = list;
    m_lastKind = kind;
    if (SpeechQueue* const speech = GetService<SpeechQueue>(EService_SpeechQueue))
        speech->Start(list.GetSamples(), list.GetCount());
    return list.GetCount();
}

void PoliceRadioChatter::Compose(int32_t kind, RadioSampleList& list)
{
    // The calls that need nothing but their kind, and those said only of a chase in view.
    constexpr int32_t kPlainCalls[] = {62, 55, -1, 69, 70, 71, 72};
    // Read at the distance from ERadioKind_UnitCame, so the kinds that reach the default case have
    // to be the seven in a row from there.
    constexpr int32_t kChaseCalls[] = {64, 65, 66, 67, 65, 56, 36};
    switch (kind)
    {
    case ERadioKind_Death:
    case ERadioKind_OutOfPlay:
    case ERadioKind_SearchOver:
    case ERadioKind_VehicleExit:
        // Indexed by the kind itself, so the kinds that read this table have to be numbered within
        // 0 to 6.
        list.Add(kPlainCalls[kind]);
        return;
    case ERadioKind_CallFive:
    case ERadioKind_CallSix:
        // In the alternate form the list stays empty, so Say treats the call as not said.
        if (m_alternateForm == 0)
            list.Add(kPlainCalls[kind]);
        return;
    case ERadioKind_PursuitStart:
        if (MayCall())
        {
            const PoliceRadioWorld& world = World();
            list.Add(world.IsOffender(world.GetPlayerEntity()) ? 26 : 61);
        }
        return;
    case ERadioKind_TrafficNote:
    case ERadioKind_FootNote:
    case ERadioKind_FromVehicleNote:
        ComposeDescription(kind, list);
        return;
    case ERadioKind_Heading:
    case ERadioKind_District:
    case ERadioKind_VehicleEntry:
        if (!MayCall() || m_alternateForm != 0)
            return;
        // The same prefix that AppendDescription puts before its parts.
        list.Add(78);
        if (kind == ERadioKind_Heading)
        {
            // A heading message names the district half the time, and the heading itself each
            // time.
            if (Chance(0.5f))
                AppendAttributeA(list);
            AppendAttributeB(list);
        }
        else if (kind == ERadioKind_District)
        {
            AppendAttributeA(list);
            if (m_attributeB != kNoAttributeB && Chance(0.5f))
                AppendAttributeB(list);
        }
        else
        {
            AppendVehicleModel(list);
        }
        return;
    case ERadioKind_Idle:
        if (MayCall())
            ComposeIdle(list);
        return;
    default:
        if (MayCall())
            list.Add(kChaseCalls[kind - ERadioKind_UnitCame]);
        return;
    }
}

// Composes an offence report: the offence, the district when there is no contact, then more about
// the player. Nothing is added when the attribute of this kind is unset. The alternate form opens
// with 77 and closes with 64 in place of the heading and vehicle.
void PoliceRadioChatter::ComposeDescription(int32_t kind, RadioSampleList& list)
{
    const bool byD = kind == ERadioKind_FootNote;
    if ((kind == ERadioKind_TrafficNote && m_attributeC == kNoAttributeC) || (byD && m_attributeD == kNoAttributeD) ||
        (kind == ERadioKind_FromVehicleNote && m_attributeE == kNoAttributeE))
        return;
    const bool alternate = m_alternateForm != 0;
    if (alternate)
        list.Add(77);
    if (kind == ERadioKind_TrafficNote)
        AppendAttributeC(list);
    else if (byD)
        AppendAttributeD(list);
    else
        AppendAttributeE(list);
    if (m_contact == 0)
        AppendAttributeA(list);
    // Reports on foot offences leave the heading out even when one is known.
    const bool withB = !byD && m_attributeB != kNoAttributeB;
    if (alternate)
    {
        list.Add(64);
    }
    else if (m_contact == 0 || m_suppress != 0)
    {
        if (Chance(0.5f))
        {
            if (withB)
                AppendAttributeB(list);
            AppendVehicleModel(list);
        }
        else
        {
            AppendVehicleModel(list);
            if (withB)
                AppendAttributeB(list);
        }
    }
    else
    {
        // Each part has one chance in four, so with a heading known all three are left out in
        // about 42 of 100 reports (0.75 cubed).
        const bool a = Chance(0.25f);
        const bool b = withB && Chance(0.25f);
        const bool model = Chance(0.25f);
        AppendDescription(list, a, b, model);
    }
}

// Fills a long silence: a quarter of the time with a description, about 25% (0.75 * 0.33) with
// sample 63, and the remaining half shared evenly by 68 and 61. The description can come out
// empty, 1 time in 64 with a heading known and 1 in 16 without.
void PoliceRadioChatter::ComposeIdle(RadioSampleList& list)
{
    if (Chance(0.25f))
    {
        const bool a = Chance(0.75f);
        const bool b = m_attributeB != kNoAttributeB && Chance(0.75f);
        const bool model = Chance(0.75f);
        AppendDescription(list, a, b, model);
    }
    else if (Chance(0.33f))
    {
        list.Add(63);
    }
    else
    {
        list.Add(Chance(0.5f) ? 68 : 61);
    }
}

// ---- Notes ---------------------------------------------------------------------------------------

void PoliceRadioChatter::NoteOffence(int32_t table, int32_t row)
{
    // Recorded before the table is checked, so an unknown table still leaves its note but asks for
    // no message.
    m_offence = RowNote{table, row, m_tick};
    if (table == kTrafficTable)
        m_attributeC = row;
    else if (table == kFootTable)
        m_attributeD = row;
    else if (table == kFromVehicleTable)
        m_attributeE = row;
    else
        return;
    // Adding the table number needs the three note kinds to follow one another in the order of the
    // tables.
    Request(ERadioKind_TrafficNote + table);
}

void PoliceRadioChatter::NoteInvestigationReport(int32_t table, int32_t row)
{
    // NoteOffence overwrites m_offence, so the last real offence is saved and put back. The
    // attribute and the request it made remain, and the report is spoken like an offence.
    const RowNote offence = m_offence;
    NoteOffence(table, row);
    m_offence = offence;
    m_investigation = RowNote{table, row, m_tick};
}

void PoliceRadioChatter::NoteDistrict(int32_t district)
{
    m_district = ValueNote{district, m_tick};
    m_attributeA = district;
    Request(ERadioKind_District);
}

void PoliceRadioChatter::NoteHeading(int32_t heading)
{
    m_heading = ValueNote{heading, m_tick};
    m_attributeB = heading;
    Request(ERadioKind_Heading);
}

void PoliceRadioChatter::NoteDeath()
{
    // Stays set until NotePursuitStart clears it; meanwhile ComposeDescription takes its fuller
    // form.
    m_suppress = 1;
    Request(ERadioKind_Death);
}

void PoliceRadioChatter::NoteOutOfPlay()
{
    m_suppress = 1;
    Request(ERadioKind_OutOfPlay);
}

void PoliceRadioChatter::NotePursuitStart()
{
    // A new chase: the player is in play again.
    m_suppress = 0;
    Request(ERadioKind_PursuitStart);
}

void PoliceRadioChatter::NoteSearchOver()
{
    m_searchOver = m_tick;
    // Requested and said on the same tick, past the scoring and the draw in Update. Once said, the
    // two stamps are equal, so Update does not repeat it.
    Request(ERadioKind_SearchOver);
    (void)Say(ERadioKind_SearchOver);
}

void PoliceRadioChatter::NoteVehicleEntry()
{
    Request(ERadioKind_VehicleEntry);
}

void PoliceRadioChatter::NoteVehicleExit()
{
    Request(ERadioKind_VehicleExit);
}

void PoliceRadioChatter::NoteUnitKind(int32_t unit)
{
    // An unknown unit is dropped here, since the sum below would otherwise name some other kind.
    if (unit < ERadioUnit_Patrol || unit > ERadioUnit_Heavy)
        return;
    m_unitKind = ValueNote{unit, m_tick};
    Request(ERadioKind_UnitCame + unit);
}

void PoliceRadioChatter::NoteOfficersOut()
{
    Request(ERadioKind_FirstExit);
}

void PoliceRadioChatter::NoteInvestigationArrival()
{
    Request(ERadioKind_InvestigationArrival);
}

// Taking the smaller stamp cancels a pending start: requested at 50 and last said at 20 becomes 20
// and 20, which is no longer pending. A start already said keeps its stamps.
void PoliceRadioChatter::ResetPursuit()
{
    // A start not yet said is forgotten with the chase.
    m_requested[ERadioKind_PursuitStart] = std::min(m_requested[ERadioKind_PursuitStart], m_said[ERadioKind_PursuitStart]);
    m_active = false;
}
