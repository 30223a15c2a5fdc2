// The police radio on a recording speech queue: the quiet after a message, requests said once, the
// idle call that comes of long silence, the priority order, the notes the police give, and the
// sample tables every message is built from.
#include "ai/population/radio/PoliceRadioChatter.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/sound/RecordingSpeechQueue.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
using Samples = std::vector<int32_t>;

/// The player as the radio reads it: what it rides, its model's radio flag, and whether the police
/// track it.
class StagedWorld final : public PoliceRadioWorld
{
public:
    // There is no player entity, and IsOffender ignores its argument, so m_offender alone decides
    // what the radio hears.
    CharacterInterface* GetPlayerEntity() const override { return nullptr; }
    Ride DescribePlayerRide() const override { return m_ride; }
    bool IsOffender(const CharacterInterface*) const override { return m_offender; }
    // Models other than m_model have flag 0, which lets a test ask about a model with no flag of
    // its own.
    uint32_t GetRadioFlag(uint32_t modelId) const override { return modelId == m_model ? m_flag : 0; }

    Ride m_ride{ERide_OnFoot, 0};
    bool m_offender = true;
    uint32_t m_model = 11;
    uint32_t m_flag = 64;
};

// Fixture that drives one radio by hand, an Update a tick, and reads what it said from the
// recording queue. Tests also set the radio's fields directly to reach a state without playing out
// a chase.
class PoliceRadioTest : public ::testing::Test
{
protected:
    PoliceRadioTest()
    {
        SetService<SpeechQueue>(EService_SpeechQueue, &m_queue);
        m_radio.SetWorld(&m_world);
    }
    // The queue is a member and dies right after this, so the service entry is cleared first.
    ~PoliceRadioTest() override { SetService<SpeechQueue>(EService_SpeechQueue, nullptr); }

    /// Steps the radio; answers the tick of the first message started, or 0 when none was.
    uint32_t StepUntilSaid(int32_t steps)
    {
        // The count is compared with its value on entry, so messages from earlier steps do not end
        // the wait.
        const size_t before = m_queue.GetStarted().size();
        for (int32_t n = 0; n < steps; ++n)
        {
            m_radio.Update();
            if (m_queue.GetStarted().size() != before)
                return m_radio.GetTick();
        }
        // 0 cannot be mistaken for a message's tick, because the radio's tick starts at 1 and goes
        // up with each Update.
        return 0;
    }
    void Step(int32_t steps)
    {
        for (int32_t n = 0; n < steps; ++n)
            m_radio.Update();
    }
    // Runs a single appender on an empty list and copies the result, so a table can be checked
    // without the queue, the quiet or the contact rules.
    Samples Composed(void (PoliceRadioChatter::*append)(RadioSampleList&) const)
    {
        RadioSampleList list;
        (m_radio.*append)(list);
        return Samples(list.GetSamples(), list.GetSamples() + list.GetCount());
    }
    /// Every sample attribute C's row can give, over many draws.
    std::set<int32_t> AttributeCSamples(int32_t row)
    {
        m_radio.m_attributeC = row;
        std::set<int32_t> seen;
        // A row may draw one of two samples. With even draws, 64 of them miss one of the pair
        // about once in 2^63 runs.
        for (int n = 0; n < 64; ++n)
        {
            RadioSampleList list;
            m_radio.AppendAttributeC(list);
            seen.insert(list.GetSamples(), list.GetSamples() + list.GetCount());
        }
        return seen;
    }

    // Declared first, so it is built before the queue, the world and the radio and destroyed after
    // them.
    ServiceRegistryScope m_registry;
    RecordingSpeechQueue m_queue;
    StagedWorld m_world;
    PoliceRadioChatter m_radio;
};
} // namespace

TEST_F(PoliceRadioTest, AfterAMessageTheAirStaysQuietFor120TicksASampleAnd360More)
{
    m_radio.m_contact = 1;
    m_world.m_ride = {PoliceRadioWorld::ERide_Vehicle, 11};
    for (const int32_t samples : {1, 3})
    {
        // 3000 ticks outlast the quiet left by the previous pass. Calls made meanwhile are then
        // forgotten, so the count of 1 below belongs to this Say alone.
        Step(3000);
        m_queue.Forget();
        // One sample: the search is over (69); three: the vehicle entry (78, 74 and the car's 80).
        m_world.m_ride = samples == 3 ? PoliceRadioWorld::Ride{PoliceRadioWorld::ERide_Vehicle, 11}
                                      : PoliceRadioWorld::Ride{PoliceRadioWorld::ERide_NoPlayer, 0};
        // Say skips the request and the wait, and returns the number of samples it queued, or 0
        // when it says nothing.
        const int32_t said = m_radio.Say(samples == 3 ? ERadioKind_VehicleEntry : ERadioKind_SearchOver);
        ASSERT_EQ(said, samples);
        ASSERT_EQ(m_queue.GetStarted().size(), 1u);
        const uint32_t messageTick = m_radio.GetTick();
        // One sample gives 120 + 360 = 480 ticks, three give 360 + 360 = 720.
        const uint32_t quiet = uint32_t(120 * samples + 360);
        // Asked for every step, the death call must still wait out the quiet.
        uint32_t next = 0;
        // The bound ends the loop if the call never comes, and the assertion on next then reports
        // it.
        for (uint32_t n = 0; n < 4000 && next == 0; ++n)
        {
            // Asking again each step keeps the request from going stale during the quiet. Request
            // is used in place of NoteDeath because a noted death would also silence chase calls.
            m_radio.Request(ERadioKind_Death);
            // The record of the last death call is wiped so that the rule of saying a request once
            // cannot hold this one back.
            m_radio.m_said[ERadioKind_Death] = 0;
            next = StepUntilSaid(1);
        }
        ASSERT_NE(next, 0u) << samples << " samples: the call comes once the air is quiet";
        EXPECT_GT(next, messageTick + quiet) << samples << " samples";
        // The call has to come 481 to 719 ticks after a one-sample message and 721 to 959 after a
        // three-sample one.
        EXPECT_LT(next, messageTick + quiet + 240) << samples << " samples: as the silence grows, soon after";
        EXPECT_EQ(m_queue.GetStarted().back(), Samples{62});
    }
}

TEST_F(PoliceRadioTest, ARequestIsSaidOnceAndOnlyWhileFresh)
{
    Step(3000);
    m_radio.m_contact = 1;
    m_radio.NoteUnitKind(ERadioUnit_Patrol);
    Step(5000);
    int32_t patrolCalls = 0;
    // Idle calls land in the same queue, so the patrol call is picked out by its exact sample
    // list.
    for (const Samples& said : m_queue.GetStarted())
        patrolCalls += said == Samples{64} ? 1 : 0;
    EXPECT_EQ(patrolCalls, 1);
    EXPECT_GT(m_queue.GetStarted().size(), 1u) << "idle calls followed in the long silences";

    // A request left to go stale (the air busy past its 60-tick window) is never said.
    m_radio.Say(ERadioKind_VehicleEntry);
    // The request is made at the start of the quiet after the vehicle entry. That quiet is at
    // least 480 ticks, so the 60-tick window closes long before anything can be said.
    m_radio.NoteUnitKind(ERadioUnit_FootBlock);
    m_queue.Forget();
    Step(4000);
    for (const Samples& said : m_queue.GetStarted())
        EXPECT_NE(said, Samples{65});
}

TEST_F(PoliceRadioTest, TheIdleCallIsAskedForAfter2280TicksOfSilenceAndSaidInAChase)
{
    // The tick starts at 1, so 2279 updates bring it to 2280.
    Step(2279);
    ASSERT_EQ(m_radio.GetTick(), 2280u);
    EXPECT_EQ(m_radio.m_requested[ERadioKind_Idle], PoliceRadioChatter::kNever);
    // The limit has to be passed, not just reached: at tick 2280 nothing is asked for, and the
    // next update, at 2281, makes the request.
    m_radio.Update();
    EXPECT_EQ(m_radio.m_requested[ERadioKind_Idle], 2281u);
    Step(500);
    EXPECT_TRUE(m_queue.GetStarted().empty()) << "without contact the idle call has nothing to say";

    m_radio.m_contact = 1;
    ASSERT_NE(StepUntilSaid(600), 0u);
    EXPECT_EQ(m_radio.GetLastKind(), ERadioKind_Idle);
    const Samples idle = m_queue.GetStarted().back();
    const std::set<int32_t> calls{61, 63, 68, 78};
    // Only the opening sample is checked, since an idle call has several forms and the rest of it
    // can vary.
    EXPECT_TRUE(calls.count(idle.front()) == 1) << idle.front();
}

TEST_F(PoliceRadioTest, TheWeightiestFreshKindIsSaidFirstAndSearchOverAtOnce)
{
    Step(3000);
    m_radio.m_contact = 1;
    // The lighter kind is asked for first, so a radio that answered in order of asking would say
    // the wrong one.
    m_radio.NoteOffence(0, 4);   // kind 7, weight 5
    m_radio.NoteDeath();         // kind 0, weight 10
    ASSERT_NE(StepUntilSaid(200), 0u);
    EXPECT_EQ(m_radio.GetLastKind(), ERadioKind_Death);
    EXPECT_EQ(m_queue.GetStarted().back(), Samples{62});

    m_queue.Forget();
    m_radio.NoteSearchOver();
    // No Update runs between the note and this check, so the search-over call is spoken inside the
    // note itself and does not wait out the 480 ticks of quiet that follow the one-sample death
    // call.
    ASSERT_EQ(m_queue.GetStarted().size(), 1u) << "said in the quiet after the last message too";
    EXPECT_EQ(m_queue.GetStarted().back(), Samples{69});
}

TEST_F(PoliceRadioTest, EachNoteSetsItsAttributeAndAsksForItsKind)
{
    struct Case
    {
        const char* m_name;
        // The lambdas capture nothing, so they convert to plain function pointers and the table
        // needs no wrapper type.
        void (*m_note)(PoliceRadioChatter&);
        int32_t m_kind;
    };
    const Case cases[] = {
        {"traffic offence", [](PoliceRadioChatter& r) { r.NoteOffence(0, 12); }, 7},
        {"on-foot report", [](PoliceRadioChatter& r) { r.NoteInvestigationReport(1, 5); }, 8},
        {"from-vehicle offence", [](PoliceRadioChatter& r) { r.NoteOffence(2, 9); }, 9},
        {"heading", [](PoliceRadioChatter& r) { r.NoteHeading(7); }, 10},
        {"district", [](PoliceRadioChatter& r) { r.NoteDistrict(3); }, 11},
        {"vehicle entry", [](PoliceRadioChatter& r) { r.NoteVehicleEntry(); }, 12},
        {"vehicle exit", [](PoliceRadioChatter& r) { r.NoteVehicleExit(); }, 4},
        {"patrol came", [](PoliceRadioChatter& r) { r.NoteUnitKind(ERadioUnit_Patrol); }, 13},
        {"heavy came", [](PoliceRadioChatter& r) { r.NoteUnitKind(ERadioUnit_Heavy); }, 17},
        {"first exit", [](PoliceRadioChatter& r) { r.NoteOfficersOut(); }, 18},
        {"arrival", [](PoliceRadioChatter& r) { r.NoteInvestigationArrival(); }, 19},
        {"death", [](PoliceRadioChatter& r) { r.NoteDeath(); }, 0},
        {"out of play", [](PoliceRadioChatter& r) { r.NoteOutOfPlay(); }, 1},
        {"pursuit start", [](PoliceRadioChatter& r) { r.NotePursuitStart(); }, 2},
    };
    for (const Case& c : cases)
    {
        // A fresh radio for each case keeps the requests of one note from showing up in the next.
        PoliceRadioChatter radio;
        radio.SetWorld(&m_world);
        // Five updates bring the tick to 6, so a request made now is stamped with a value that
        // differs from the 0 of a kind not asked for.
        for (int n = 0; n < 5; ++n)
            radio.Update();
        c.m_note(radio);
        // All kinds are checked, so a note that asks for its own kind and a second one as well
        // fails too.
        for (int32_t kind = 0; kind < PoliceRadioChatter::kKindCount; ++kind)
            EXPECT_EQ(radio.m_requested[kind], kind == c.m_kind ? radio.GetTick() : 0u) << c.m_name << " kind " << kind;
    }
    // Five different values go to one radio, so a note that wrote to the wrong attribute would be
    // seen. The first argument of NoteOffence picks the attribute: 0 sets C and 2 sets E.
    m_radio.NoteOffence(0, 12);
    m_radio.NoteInvestigationReport(1, 5);
    m_radio.NoteOffence(2, 9);
    m_radio.NoteHeading(7);
    m_radio.NoteDistrict(3);
    EXPECT_EQ(m_radio.m_attributeC, 12);
    EXPECT_EQ(m_radio.m_attributeD, 5);
    EXPECT_EQ(m_radio.m_attributeE, 9);
    EXPECT_EQ(m_radio.m_attributeB, 7);
    EXPECT_EQ(m_radio.m_attributeA, 3);
    // Patrol asks for kind 13 and heavy for 17. Counting on from there, a unit of 5 would land on
    // 18, the first exit's kind, so it has to be turned away.
    m_radio.NoteUnitKind(5);
    EXPECT_EQ(m_radio.m_requested[18], 0u) << "no such unit";
}

TEST_F(PoliceRadioTest, ChaseCallsNeedContactAndNoSuppressionAndThePursuitStartNamesAKnownOffender)
{
    // Contact is off in a new radio, and without it these calls return 0 and queue nothing.
    EXPECT_EQ(m_radio.Say(ERadioKind_PursuitStart), 0) << "no contact";
    EXPECT_EQ(m_radio.Say(ERadioKind_UnitCame), 0);
    m_radio.m_contact = 1;
    ASSERT_EQ(m_radio.Say(ERadioKind_PursuitStart), 1);
    EXPECT_EQ(m_queue.GetStarted().back(), Samples{26});
    // The same call has two wordings: 26 when the police already track the player, 61 when they do
    // not.
    m_world.m_offender = false;
    ASSERT_EQ(m_radio.Say(ERadioKind_PursuitStart), 1);
    EXPECT_EQ(m_queue.GetStarted().back(), Samples{61});
    // A noted death silences the chase calls until NotePursuitStart puts the player back in play.
    // The death call itself is exempt, or it could not be heard.
    m_radio.NoteDeath();
    EXPECT_EQ(m_radio.Say(ERadioKind_FirstExit), 0) << "the player is dead";
    EXPECT_EQ(m_radio.Say(ERadioKind_Death), 1) << "the death itself is said";
    m_radio.NotePursuitStart();
    EXPECT_EQ(m_radio.Say(ERadioKind_FirstExit), 1) << "a new chase: back in play";
    EXPECT_EQ(m_queue.GetStarted().back(), Samples{56});
    // The alternate form drops some kinds altogether, even with contact and the player in play.
    m_radio.SetAlternateForm(true);
    EXPECT_EQ(m_radio.Say(ERadioKind_CallFive), 0) << "not in the earlier era's form";
    EXPECT_EQ(m_radio.Say(ERadioKind_District), 0);
}

TEST_F(PoliceRadioTest, AttributeC18SilencesItsKindAndAboveSixteenLeavesItsSampleOut)
{
    m_radio.m_attributeA = 0;
    // With no heading set, that part is left out of the message and its length depends on the
    // other parts.
    m_radio.m_attributeB = PoliceRadioChatter::kNoAttributeB;
    // 18 stops the whole message, whereas 17 below drops just the row's own sample and still gives
    // the district and the ride.
    m_radio.m_attributeC = 18;
    EXPECT_EQ(m_radio.Say(ERadioKind_TrafficNote), 0);
    EXPECT_TRUE(m_queue.GetStarted().empty());
    // Without contact: the row's sample, the district and the ride (heading none).
    m_radio.m_attributeC = 17;
    ASSERT_EQ(m_radio.Say(ERadioKind_TrafficNote), 2);
    EXPECT_EQ(m_queue.GetStarted().back(), (Samples{4, 76}));
    // 16 is the last row with a sample, so 63 now comes in front of the same district and ride.
    m_radio.m_attributeC = 16;
    ASSERT_EQ(m_radio.Say(ERadioKind_TrafficNote), 3);
    EXPECT_EQ(m_queue.GetStarted().back(), (Samples{63, 4, 76}));
    // The earlier era's form: 77 first, 64 last.
    m_radio.SetAlternateForm(true);
    // Row 17 of attribute D gives 37. Between 77 and 64 stand that sample and the district 4; the
    // ride's 76 is not part of this form.
    m_radio.m_attributeD = 17;
    ASSERT_EQ(m_radio.Say(ERadioKind_FootNote), 4);
    EXPECT_EQ(m_queue.GetStarted().back(), (Samples{77, 37, 4, 64}));
}

TEST_F(PoliceRadioTest, TheAppenderTablesGiveTheirSamples)
{
    const int32_t districts[] = {4, 0, 2, 3, 5, 1, 3, 3};
    for (int32_t a = 0; a < 8; ++a)
    {
        // The last entry stands for -1, an attribute not set, and gets 3, the same sample as
        // attribute 6.
        m_radio.m_attributeA = a == 7 ? -1 : a;
        EXPECT_EQ(Composed(&PoliceRadioChatter::AppendAttributeA), Samples{districts[a]}) << a;
    }
    for (int32_t b = 0; b <= 9; ++b)
    {
        m_radio.m_attributeB = b;
        // Headings 1 to 7 give 7 to 13, so 3 gives 9. Values outside that range, here 0, 8 and 9,
        // fall back to 6. The lead-in 73 is there in either case.
        EXPECT_EQ(Composed(&PoliceRadioChatter::AppendAttributeB), (Samples{73, b >= 1 && b <= 7 ? 6 + b : 6})) << b;
    }
    // Each row lists all the samples it may draw. The sets are compared whole, so a sample too
    // many fails as surely as one missing. Row 17 is empty and adds nothing.
    const std::set<int32_t> rowsC[] = {{50, 53}, {50, 52}, {54}, {54, 43}, {40}, {40, 41}, {50, 53}, {50, 52}, {53},
                                       {56, 55}, {57},     {59},     {53, 52}, {51}, {58}, {60}, {63}, {}};
    for (int32_t c = 0; c <= 17; ++c)
        EXPECT_EQ(AttributeCSamples(c), rowsC[c]) << c;
    // -1 marks a row that adds no sample. It is a mark for this test and is turned into an empty
    // list before the comparison.
    const int32_t rowsD[] = {62, 45, 45, 45, 38, 47, 38, 42, 41, 44, 62, -1, -1, -1, -1, 49, 49, 37, -1, -1};
    for (int32_t d = 0; d < 20; ++d)
    {
        m_radio.m_attributeD = d;
        EXPECT_EQ(Composed(&PoliceRadioChatter::AppendAttributeD), rowsD[d] < 0 ? Samples{} : Samples{rowsD[d]}) << d;
    }
    const int32_t rowsE[] = {62, 45, 48, 48, 38, 48, 39, 42, 41, 44, -1, -1};
    for (int32_t e = 0; e < 12; ++e)
    {
        m_radio.m_attributeE = e;
        EXPECT_EQ(Composed(&PoliceRadioChatter::AppendAttributeE), rowsE[e] < 0 ? Samples{} : Samples{rowsE[e]}) << e;
    }

    struct RideCase
    {
        PoliceRadioWorld::Ride m_ride;
        uint32_t m_flag;
        Samples m_samples;
    };
    // The flag is matched as a whole value, not bit by bit: 2 gives 74 alone, but 3, which
    // contains that bit, falls to the default 89. Model 12 reads flag 0 from the staged world and
    // gets 89 too. A motorbike has its own pair, 75 and 87, even with flag 64.
    const RideCase rides[] = {
        {{PoliceRadioWorld::ERide_NoPlayer, 0}, 0, {}},
        {{PoliceRadioWorld::ERide_OnFoot, 0}, 0, {76}},
        {{PoliceRadioWorld::ERide_Motorbike, 11}, 64, {75, 87}},
        {{PoliceRadioWorld::ERide_Vehicle, 11}, 2, {74}},
        {{PoliceRadioWorld::ERide_Vehicle, 11}, 4, {74, 94}},
        {{PoliceRadioWorld::ERide_Vehicle, 11}, 64, {74, 80}},
        {{PoliceRadioWorld::ERide_Vehicle, 11}, 512, {74, 14}},
        {{PoliceRadioWorld::ERide_Vehicle, 11}, 262144, {74, 95}},
        {{PoliceRadioWorld::ERide_Vehicle, 11}, 3, {74, 89}},
        {{PoliceRadioWorld::ERide_Vehicle, 12}, 64, {74, 89}},
    };
    for (const RideCase& ride : rides)
    {
        m_world.m_ride = ride.m_ride;
        m_world.m_flag = ride.m_flag;
        EXPECT_EQ(Composed(&PoliceRadioChatter::AppendVehicleModel), ride.m_samples)
            << int(ride.m_ride.m_kind) << " flag " << ride.m_flag;
    }
}

TEST_F(PoliceRadioTest, ADescriptionPutsItsPrefixFirstAndEachWantedPartOnceInAnyOrder)
{
    m_radio.m_attributeA = 2;   // 2
    m_radio.m_attributeB = 3;   // 73 9
    m_world.m_ride = {PoliceRadioWorld::ERide_Vehicle, 11};   // 74 80
    std::set<Samples> orders;
    // Three parts can stand in 3! = 6 orders. With even draws, 200 tries miss a given order with a
    // chance of (5/6)^200, about 1 in 10^16.
    for (int n = 0; n < 200; ++n)
    {
        RadioSampleList list;
        m_radio.AppendDescription(list, true, true, true);
        // The prefix 78, one sample for the district, two for the heading and two for the ride
        // make 6.
        ASSERT_EQ(list.GetCount(), 6);
        EXPECT_EQ(list[0], 78);
        orders.insert(Samples(list.GetSamples(), list.GetSamples() + list.GetCount()));
    }
    // Exactly six also shows that the pairs 73 9 and 74 80 stay together, since splitting them
    // would produce more distinct lists.
    EXPECT_EQ(orders.size(), 6u) << "every order of the three parts comes";
    RadioSampleList none;
    // With no part wanted the prefix is left out as well, so a bare 78 is not sent.
    m_radio.AppendDescription(none, false, false, false);
    EXPECT_TRUE(none.IsEmpty());
}

TEST(RadioSampleList, AComposedListNeverPassesTheQueuesTenCodes)
{
    RadioSampleList list;
    // Twelve samples go into a list that holds ten. The last two, 10 and 11, are dropped without
    // an error and do not overwrite earlier ones.
    for (int32_t sample = 0; sample < 12; ++sample)
        list.Add(sample);
    ASSERT_EQ(list.GetCount(), SpeechQueue::kMaxCodes);
    EXPECT_EQ(list[9], 9) << "the first ten are kept";
}
