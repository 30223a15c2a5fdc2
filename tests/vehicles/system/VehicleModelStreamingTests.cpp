/*
 * Checks which vehicle model the streaming gives up, when it does so, and which slot a newly
 * requested model receives. StreamingWorld answers the streaming's questions from public
 * containers that a test fills, and records the swaps, cache listings and traffic drops it is
 * asked for. A test typically marks models as held, frees them with AddEntity, runs steps to age
 * them, then asks for a slot or reads the choice and the lists. Time is counted in steps of 1/120
 * s, so the exact step numbers matter: the choice these tests wait for falls on step 1201.
 */
#include "vehicles/system/VehicleModelStreaming.h"
#include "world/Spooling/SpoolTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace
{
/// The world around the streaming: a definition cache, the spooler's request counts and ambient
/// set, the live vehicles' models and the traffic's agents.
class StreamingWorld : public VehicleModelStreamingHost
{
public:
    bool HasDefinition(uint32_t model) const override
    {
        return std::find(m_held.begin(), m_held.end(), model) != m_held.end();
    }
    int32_t GetHeldModels(uint32_t* out, int32_t max) const override
    {
        // Watched to learn on which steps a choice was made, since the cache is listed for a
        // choice. The counter is mutable because the query is const.
        ++m_heldQueries;
        // With more models held than max, the first ones in m_held are given and the rest left
        // out.
        const int32_t count = std::min(int32_t(m_held.size()), max);
        std::copy_n(m_held.begin(), count, out);
        return count;
    }
    uint32_t GetRequestCount(uint32_t model) const override
    {
        // Uses find because operator[] would insert an entry and is not available in a const
        // method. A model without an entry has no requests.
        const auto found = m_requests.find(model);
        return found != m_requests.end() ? found->second : 0;
    }
    int32_t GetAmbientIds(const uint16_t*& ids, const uint8_t*& flags) const override
    {
        // The two arrays run in parallel but only one size is returned, so a test must give both
        // vectors the same length. The pointers hold until a test assigns new contents.
        ids = m_ambientIds.data();
        flags = m_ambientFlags.data();
        return int32_t(m_ambientIds.size());
    }
    // Counted but not carried out: a test plays the swap itself by calling AcquireSlot with true.
    void RequestAmbientSwap() override { ++m_swaps; }
    // A model missing from the set counts as unused, so with the set left empty no live vehicle
    // stands in the way of a choice.
    bool NoVehicleUsesModel(uint32_t model) const override { return m_vehicleModels.count(model) == 0; }
    // A fixed value makes a choice among several models come out the same on each run.
    float NextRandom() override { return m_random; }
    int32_t CountTrafficAgentsWithModel(uint32_t model) const override
    {
        const auto found = m_agents.find(model);
        return found != m_agents.end() ? found->second : 0;
    }
    uint32_t GetTrafficPreferredModel() override { return m_preferred; }
    void DropTrafficAgentsOfModel(uint32_t model) override { m_dropped.push_back(model); }

    std::vector<uint32_t> m_held;
    std::map<uint32_t, uint32_t> m_requests;
    std::vector<uint16_t> m_ambientIds;
    std::vector<uint8_t> m_ambientFlags;
    std::set<uint32_t> m_vehicleModels;
    std::map<uint32_t, int32_t> m_agents;
    // No preference unless a test sets one.
    uint32_t m_preferred = VehicleModelStreaming::kNoModel;
    float m_random = 0.0f;
    int32_t m_swaps = 0;
    mutable int32_t m_heldQueries = 0;
    std::vector<uint32_t> m_dropped;
};

constexpr uint32_t kStreamNoModel = VehicleModelStreaming::kNoModel;
constexpr int kStreamPinned = ERequestMode_Pinned;
constexpr int kStreamReplaceable = ERequestMode_Replaceable;

class VehicleStreamingTest : public ::testing::Test
{
protected:
    VehicleStreamingTest() { m_streaming.Reset(); }

    void Steps(uint32_t count)
    {
        // 120 steps make a second, so 360 are 3 s and 1200 are 10 s.
        for (uint32_t i = 0; i < count; ++i)
            m_streaming.Step();
    }

    /// Two free models, 5 freed first; the choice then picks 5 once it has been free long enough.
    void FreeTwoModels()
    {
        // Both must be held, or the next step would prune them from the free list.
        m_world.m_held = {5, 6};
        m_streaming.AddEntity(5, kStreamReplaceable);
        m_streaming.AddEntity(6, kStreamReplaceable);
    }

    StreamingWorld m_world;
    // Declared after the world it refers to, so that the world is built first and destroyed last.
    VehicleModelStreaming m_streaming{m_world};
};
} // namespace

TEST_F(VehicleStreamingTest, EmptyCacheKeepsNoModelAndChoosesAgainEveryTenSeconds)
{
    // The first step leaves the waiting state at once; then the choice is made again whenever its
    // 10 s run out without a model.
    std::vector<int32_t> choicesAt;
    // Long enough for two full waits after the first choice: 1, 1 + 1200 and 1 + 2400.
    for (uint32_t step = 1; step <= 2500; ++step)
    {
        // A step on which the listing count rises is a step on which a choice was made.
        const int32_t before = m_world.m_heldQueries;
        m_streaming.Step();
        if (m_world.m_heldQueries != before)
            choicesAt.push_back(int32_t(step));
        ASSERT_EQ(m_streaming.GetChosenModel(), kStreamNoModel);
    }
    EXPECT_EQ(choicesAt, (std::vector<int32_t>{1, 1201, 2401}));
    EXPECT_EQ(m_streaming.GetChoiceState(), VehicleModelStreaming::EChoiceState_Choosing);
    EXPECT_EQ(m_world.m_swaps, 0);
}

struct FreeAgeCase
{
    const char* m_name;
    /// Steps run before the two models become free; the choice falls on step 1201.
    uint32_t m_stepsBefore;
    // The expected choice, or kNoModel when neither model has been free for long enough.
    uint32_t m_chosen;
};

class VehicleStreamingFreeAgeTest : public VehicleStreamingTest, public ::testing::WithParamInterface<FreeAgeCase>
{
};

TEST_P(VehicleStreamingFreeAgeTest, ChoosesOnlyAModelFreeLongerThanThreeSeconds)
{
    Steps(GetParam().m_stepsBefore);
    FreeTwoModels();
    // Brings the total to 1201 whatever the case. Freed after 841 steps, the models are 360 steps
    // old at the choice, exactly 3 s and not enough; after 840 they are 361 and qualify; after 961
    // they are only 240.
    Steps(1201 - GetParam().m_stepsBefore);
    EXPECT_EQ(m_streaming.GetChosenModel(), GetParam().m_chosen);
}

const FreeAgeCase kFreeAgeCases[] = {
    {"FreeExactlyThreeSeconds", 841, kStreamNoModel},
    {"FreeThreeSecondsAndOneStep", 840, 5},
    {"FreeTwoSeconds", 961, kStreamNoModel},
};

INSTANTIATE_TEST_SUITE_P(Ages, VehicleStreamingFreeAgeTest, ::testing::ValuesIn(kFreeAgeCases),
                         [](const ::testing::TestParamInfo<FreeAgeCase>& entry) { return entry.param.m_name; });

TEST_F(VehicleStreamingTest, FreeAgeCountsWholeSteps)
{
    FreeTwoModels();
    Steps(360);
    EXPECT_FLOAT_EQ(m_streaming.GetFreeModelAge(5), 3.0f);
    // A model that is not on the free list has age 0, the same answer as for one freed just now.
    EXPECT_EQ(m_streaming.GetFreeModelAge(7), 0.0f);
}

TEST_F(VehicleStreamingTest, ChosenModelRequestsSwapAndIsTheOnlySlotAReplaceSwapGets)
{
    Steps(840);
    FreeTwoModels();
    // 840 + 361 = 1201: the choice has just been made, and the swap is requested only on the step
    // after it.
    Steps(361);
    ASSERT_EQ(m_streaming.GetChosenModel(), 5u);
    EXPECT_EQ(m_streaming.GetChoiceState(), VehicleModelStreaming::EChoiceState_Choosing);
    // A replace request is refused while the choice is not in state 2.
    EXPECT_EQ(m_streaming.AcquireSlot(40, kStreamReplaceable, true), SpoolKindOwner::kNoSlot);

    m_streaming.Step();
    EXPECT_EQ(m_streaming.GetChoiceState(), VehicleModelStreaming::EChoiceState_SwapRequested);
    EXPECT_EQ(m_world.m_swaps, 1);
    EXPECT_TRUE(m_streaming.IsModelReserved(5));

    // The entry made by this call pairs the displaced model 5 with the key 40 of the model that
    // takes its slot. 5 leaves the free list, which is why its age below is 0.
    EXPECT_EQ(m_streaming.AcquireSlot(40, kStreamReplaceable, true), 5);
    ASSERT_EQ(m_streaming.ReplaceableTakeovers().GetCount(), 1);
    EXPECT_EQ(m_streaming.ReplaceableTakeovers()[0].m_model, 5u);
    EXPECT_EQ(m_streaming.ReplaceableTakeovers()[0].m_key, 40u);
    EXPECT_TRUE(m_streaming.IsModelListed(5));
    EXPECT_EQ(m_streaming.GetFreeModelAge(5), 0.0f);
}

struct AcquireStateCase
{
    const char* m_name;
    /// Steps after the two models are freed (840 steps in): 361 reach state 1, 362 state 2.
    uint32_t m_steps;
    bool m_resetAmbient;
    // The slot is the number of the model that gives way, or kNoSlot on a refusal.
    int32_t m_answer;
};

class VehicleStreamingAcquireTest : public VehicleStreamingTest,
                                    public ::testing::WithParamInterface<AcquireStateCase>
{
};

TEST_P(VehicleStreamingAcquireTest, ReplaceRequestGetsASlotOnlyInStateTwo)
{
    Steps(840);
    FreeTwoModels();
    Steps(GetParam().m_steps);
    // Comes after the steps, so it withdraws a swap that was ready to be served.
    if (GetParam().m_resetAmbient)
        m_streaming.ResetAmbient();
    EXPECT_EQ(m_streaming.AcquireSlot(40, kStreamReplaceable, true), GetParam().m_answer);
}

// The first and last rows frame the rule: 840 steps alone come before the choice of step 1201, and
// a reset after step 1202 undoes it. Only the row that stands in state 2 at the request gets a
// slot.
const AcquireStateCase kAcquireStateCases[] = {
    {"NothingChosenYet", 0, false, SpoolKindOwner::kNoSlot},
    {"StateOne", 361, false, SpoolKindOwner::kNoSlot},
    {"StateTwo", 362, false, 5},
    {"StateTwoThenReset", 362, true, SpoolKindOwner::kNoSlot},
};

INSTANTIATE_TEST_SUITE_P(States, VehicleStreamingAcquireTest, ::testing::ValuesIn(kAcquireStateCases),
                         [](const ::testing::TestParamInfo<AcquireStateCase>& entry) { return entry.param.m_name; });

TEST_F(VehicleStreamingTest, SwapGivesUpAChosenModelThatBecameBusy)
{
    Steps(840);
    FreeTwoModels();
    Steps(362);
    ASSERT_EQ(m_streaming.GetChoiceState(), VehicleModelStreaming::EChoiceState_SwapRequested);
    // The request arrives after 5 was chosen, so AcquireSlot has to check the model again before
    // it gives the slot away.
    m_world.m_requests[5] = 1;
    // 6 is still free, but a swap serves the chosen model or nothing.
    EXPECT_EQ(m_streaming.AcquireSlot(40, kStreamReplaceable, true), SpoolKindOwner::kNoSlot);
    EXPECT_EQ(m_streaming.GetChoiceState(), VehicleModelStreaming::EChoiceState_Waiting);
}

TEST_F(VehicleStreamingTest, PinnedOnTheChosenModelChoosesAgainAtOnce)
{
    // Free for 362, 361 and 360 steps when the choice falls on step 1201.
    m_world.m_held = {5, 6, 7};
    // The models are freed one step apart in the order 7, 5, 6. The steps add up to 839 + 1 + 1 +
    // 361 = 1202, one past the choice, so the swap has already been requested.
    Steps(839);
    m_streaming.AddEntity(7, kStreamReplaceable);
    Steps(1);
    m_streaming.AddEntity(5, kStreamReplaceable);
    Steps(1);
    m_streaming.AddEntity(6, kStreamReplaceable);
    Steps(361);
    ASSERT_EQ(m_streaming.GetChosenModel(), 5u);
    ASSERT_EQ(m_streaming.GetChoiceState(), VehicleModelStreaming::EChoiceState_SwapRequested);

    // No step runs between this call and the checks: the new choice is made inside SetEntityMode.
    m_streaming.SetEntityMode(5, kStreamPinned);
    EXPECT_EQ(m_streaming.GetChoiceState(), VehicleModelStreaming::EChoiceState_Choosing);
    // 5 is no longer free and 6 was freed last: 7 is the new choice.
    EXPECT_EQ(m_streaming.GetChosenModel(), 7u);
    // The wait starts over in full, so the time left from the abandoned choice does not shorten
    // the new one.
    EXPECT_EQ(m_streaming.GetChoiceTimerSteps(), VehicleModelStreaming::kChoiceSteps);
}

TEST_F(VehicleStreamingTest, OnLoadedOfAModelTheCacheDoesNotHoldChangesNothing)
{
    m_world.m_held = {5};
    m_world.m_preferred = 5;
    m_streaming.AddEntity(5, kStreamReplaceable);
    // 5 moves from the free list to the pinned takeovers, the state that the two calls below must
    // leave alone.
    ASSERT_EQ(m_streaming.AcquireSlot(30, kStreamPinned, false), 5);

    // The third argument is the displaced model. 9 is not in m_held and kNoModel is no model at
    // all, so neither may touch the entry of key 30.
    m_streaming.OnLoaded(30, kStreamPinned, 9);
    m_streaming.OnLoaded(30, kStreamPinned, int32_t(kStreamNoModel));
    EXPECT_EQ(m_streaming.PinnedTakeovers().GetCount(), 1);
    EXPECT_EQ(m_streaming.FreeModels().GetCount(), 0);

    // A held model handed back goes from the takeover list to the free list.
    m_streaming.OnLoaded(30, kStreamPinned, 5);
    EXPECT_EQ(m_streaming.PinnedTakeovers().GetCount(), 0);
    ASSERT_EQ(m_streaming.FreeModels().GetCount(), 1);
    EXPECT_EQ(m_streaming.FreeModels()[0].m_key, 5u);
}

struct AcquireCandidateCase
{
    const char* m_name;
    uint32_t m_preferred;
    int m_mode;
    int32_t m_answer;
};

class VehicleStreamingCandidateTest : public VehicleStreamingTest,
                                      public ::testing::WithParamInterface<AcquireCandidateCase>
{
};

TEST_P(VehicleStreamingCandidateTest, TakesTrafficsPreferenceElseTheYoungestFreeModel)
{
    // 8 is held but never freed and 9 is not held, which gives the cases two kinds of preference
    // that cannot be met. The step between the two calls makes 6 the younger free model.
    m_world.m_held = {5, 6, 8};
    m_streaming.AddEntity(5, kStreamReplaceable);
    m_streaming.Step();
    m_streaming.AddEntity(6, kStreamReplaceable);
    m_world.m_preferred = GetParam().m_preferred;
    // With false as the last argument, no choice has to be made first; the request is served from
    // the free list at once.
    EXPECT_EQ(m_streaming.AcquireSlot(30, GetParam().m_mode, false), GetParam().m_answer);
}

// In these rows a pinned request falls back to 6 whenever the preference cannot be used, while a
// replaceable one gets a slot only through a preference for a free model.
const AcquireCandidateCase kAcquireCandidateCases[] = {
    {"PreferredFreeModel", 5, kStreamPinned, 5},
    {"PreferredModelNotFree", 8, kStreamPinned, 6},
    {"PreferredModelNotHeld", 9, kStreamPinned, 6},
    {"NoPreferenceTakesYoungest", kStreamNoModel, kStreamPinned, 6},
    {"ReplaceableWithoutPreference", kStreamNoModel, kStreamReplaceable, SpoolKindOwner::kNoSlot},
    {"ReplaceableTakesPreferred", 5, kStreamReplaceable, 5},
};

INSTANTIATE_TEST_SUITE_P(Candidates, VehicleStreamingCandidateTest, ::testing::ValuesIn(kAcquireCandidateCases),
                         [](const ::testing::TestParamInfo<AcquireCandidateCase>& entry) {
                             return entry.param.m_name;
                         });

TEST_F(VehicleStreamingTest, ModesMoveTakeoversBetweenTheLists)
{
    m_world.m_held = {5, 6};
    m_streaming.AddEntity(5, kStreamReplaceable);
    // A replaceable request with no preference is refused even though 5 is free, and it leaves no
    // entry behind.
    ASSERT_EQ(m_streaming.AcquireSlot(30, kStreamReplaceable, false), SpoolKindOwner::kNoSlot);
    m_world.m_preferred = 5;
    ASSERT_EQ(m_streaming.AcquireSlot(30, kStreamReplaceable, false), 5);
    EXPECT_EQ(m_streaming.ReplaceableTakeovers().GetCount(), 1);

    // The entry moves to the other list and keeps its displaced model, so 30 still stands in the
    // slot of 5.
    m_streaming.SetEntityMode(30, kStreamPinned);
    EXPECT_EQ(m_streaming.ReplaceableTakeovers().GetCount(), 0);
    ASSERT_EQ(m_streaming.PinnedTakeovers().GetCount(), 1);
    EXPECT_EQ(m_streaming.PinnedTakeovers()[0].m_model, 5u);

    // Back to replaceable: a held model neither free nor listed becomes free.
    m_streaming.SetEntityMode(6, kStreamReplaceable);
    m_streaming.SetEntityMode(30, kStreamReplaceable);
    EXPECT_EQ(m_streaming.PinnedTakeovers().GetCount(), 0);
    EXPECT_EQ(m_streaming.ReplaceableTakeovers().GetCount(), 1);
    // The one free model is 6. The slot of 5 is still taken over by 30, so 5 does not come back
    // with the change of mode.
    EXPECT_EQ(m_streaming.FreeModels().GetCount(), 1);

    // Releasing the displaced model drops its traffic and its entries.
    m_streaming.ReleaseSlotOf(30, kStreamReplaceable, 5);
    EXPECT_EQ(m_streaming.ReplaceableTakeovers().GetCount(), 0);
    EXPECT_EQ(m_world.m_dropped, (std::vector<uint32_t>{5}));
}

TEST_F(VehicleStreamingTest, StepPrunesFreeModelsThatAreRequestedOrListedOrGone)
{
    m_world.m_held = {5, 6, 7, 8};
    for (const uint16_t model : {5, 6, 7, 8})
        m_streaming.AddEntity(model, kStreamReplaceable);
    m_world.m_preferred = 7;
    // Puts 7 on the pinned takeover list, one of the two reasons for which the step must prune it.
    ASSERT_EQ(m_streaming.AcquireSlot(30, kStreamPinned, false), 7);
    // 7 comes back as free while it is listed and requested; 6 leaves the cache.
    m_streaming.AddEntity(7, kStreamReplaceable);
    m_world.m_requests[7] = 1;
    m_world.m_held = {5, 7, 8};
    m_streaming.Step();
    std::vector<uint32_t> free;
    for (int32_t i = 0; i < m_streaming.FreeModels().GetCount(); ++i)
        free.push_back(m_streaming.FreeModels()[i].m_key);
    // Sorted because the test is about which models remain, not about the order pruning leaves
    // them in.
    std::sort(free.begin(), free.end());
    EXPECT_EQ(free, (std::vector<uint32_t>{5, 8}));
}

TEST_F(VehicleStreamingTest, PinnedLoadsAreNotFreeAndListsDropAppendsWhenFull)
{
    m_streaming.AddEntity(3, kStreamPinned);
    EXPECT_EQ(m_streaming.FreeModels().GetCount(), 0);
    EXPECT_FALSE(m_streaming.AddEntity(4, kStreamReplaceable));
    // Thirty models are enough to fill the list, and the appends beyond its capacity are dropped.
    // A larger kListCapacity could need a longer loop. No step runs, so nothing is pruned although
    // none of these models is held.
    for (uint16_t model = 100; model < 130; ++model)
        m_streaming.AddEntity(model, kStreamReplaceable);
    EXPECT_EQ(m_streaming.FreeModels().GetCount(), VehicleModelStreaming::kListCapacity);
}

TEST_F(VehicleStreamingTest, BusyAndReservedFollowTheListsAndTheSpooler)
{
    m_world.m_held = {5, 6};
    m_streaming.AddEntity(5, kStreamReplaceable);
    EXPECT_FALSE(m_streaming.IsModelBusy(5));
    // A held model counts as busy until it has been freed.
    EXPECT_TRUE(m_streaming.IsModelBusy(6));
    m_world.m_requests[5] = 2;
    // A request makes 5 busy although it is still on the free list.
    EXPECT_TRUE(m_streaming.IsModelBusy(5));
    EXPECT_FALSE(m_streaming.IsModelReserved(6));
    // The two questions are separate: 6 is busy but not reserved, while 9, which the cache does
    // not hold, is reserved.
    EXPECT_TRUE(m_streaming.IsModelReserved(9));
}

TEST_F(VehicleStreamingTest, ReplacementPickPrefersNonAmbientModelsThenTheLeastUsedAmbientOne)
{
    m_world.m_held = {5, 6, 7};
    // No step follows, so the pick works on models freed just now; the three seconds asked of a
    // timed choice do not apply here.
    for (const uint16_t model : {5, 6, 7})
        m_streaming.AddEntity(model, kStreamReplaceable);
    const uint32_t held[] = {5, 6, 7};
    m_world.m_ambientIds = {5, 6};
    m_world.m_ambientFlags = {100, 100};
    // 7 is the one model missing from the ambient ids, so it wins without a look at traffic.
    EXPECT_EQ(m_streaming.PickAmbientReplacementModel(held, 3, kStreamNoModel), 7u);

    // Every free model is ambient: the one with the fewest agents for its weight wins.
    m_world.m_ambientIds = {5, 6, 7};
    m_world.m_ambientFlags = {100, 100, 100};
    m_world.m_agents = {{5, 4}, {6, 1}, {7, 2}};
    // With equal weights the agent counts decide: 6 has 1 against 2 for 7 and 4 for 5.
    EXPECT_EQ(m_streaming.PickAmbientReplacementModel(held, 3, kStreamNoModel), 6u);
    // The last argument leaves a model out of the pick. Without 6, the 2 agents of 7 beat the 4 of
    // 5.
    EXPECT_EQ(m_streaming.PickAmbientReplacementModel(held, 3, 6), 7u);
}
