// The animation player: layers, fades, removal, direction, events and blend entries.
#include "tests/characters/animation/AnimationTestFixture.h"

#include "characters/animation/AnimationPlayer.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"

using namespace AnimationFixtures;

namespace
{
/// A clip with fades and events, no tracks beyond a root.
ClipSource TimedClip(const std::string& name, float duration, bool looping, float fadeIn, float fadeOut,
                     std::vector<AnimationDataWriter::EventSource> events = {})
{
    ClipSource clip = TurningClip(name, 2, 0.5f, duration, looping ? AnimationFormat::kClipFlag_Looping : 0);
    clip.m_fadeIn = fadeIn;
    clip.m_fadeOut = fadeOut;
    clip.m_events = std::move(events);
    return clip;
}
} // namespace

class AnimationPlayerTest : public AnimationServicesTest
{
protected:
    void SetUp() override
    {
        AnimationServicesTest::SetUp();
        // The index comes before the set because a clip is registered only if its key has an index
        // entry. "Flat" is indexed but left out of the set, which gives the tests a clip that is
        // known but not resident.
        AttachIndex({{"Idle"}, {"Walk"}, {"Once"}, {"Ticks"}, {"Short"}, {"Flat"}});
        AttachSet(1, {TimedClip("Idle", 2.0f, true, 0.2f, 0.0f), TimedClip("Walk", 1.0f, true, 0.2f, 0.2f),
                      TimedClip("Once", 0.5f, false, 0.0f, 0.2f),
                      TimedClip("Ticks", 1.0f, true, 0.0f, 0.0f, {{0.1f, 1}, {0.5f, 4}, {0.95f, 6}}),
                      TimedClip("Short", 0.5f, true, 0.0f, 0.0f)});
        m_player.SetSkeleton(0u);
    }
    void TearDown() override
    {
        // The player is a member and outlives TearDown, so it has to let go of its instances
        // before the base fixture takes the services down.
        m_player.Reset();
        AnimationServicesTest::TearDown();
    }
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            m_player.Update();
    }

    AnimationPlayer m_player;
};

TEST_F(AnimationPlayerTest, TheFirstClipIsAtFullWeightAtOnceAndLaterOnesFadeIn)
{
    // A fade time of −1 selects the clip's own value. Idle asks for 0.2 s here, yet nothing lies
    // beneath it to fade from, so it starts at weight 1.
    const AnimHandle idle = m_player.Play(Find("Idle"), 2, -1.0f, -1.0f);
    ASSERT_TRUE(idle.IsValid());
    EXPECT_EQ(m_player.GetChain(0), idle.GetInstance()) << "the first clip goes to layer 0 whatever was asked";
    EXPECT_NEAR(idle.GetWeight(), 1.0f, 1e-4f);
    EXPECT_EQ(m_player.GetLayerWeight(3), 1.0f);

    // Walk goes into the same layer as Idle and covers it. One step is 1/30 s, so its weight after
    // the first update is 0.0333 / 0.2, about 0.17.
    const AnimHandle walk = m_player.Play(Find("Walk"), 0, -1.0f, -1.0f);
    m_player.Update();
    EXPECT_NEAR(walk.GetWeight(), (1.0f / 30.0f) / 0.2f, 1e-3f) << "fading in over the clip's 0.2 s";
    EXPECT_FALSE(idle.GetInstance()->Has(AnimInstance::kFlag_Looping)) << "the covered clip stops looping";

    const AnimHandle flat = m_player.Play(Find("Short"), 1, 0.0f, -1.0f);
    m_player.Update();
    EXPECT_EQ(flat.GetWeight(), 1.0f) << "a fade-in of 0 is at full weight from its first step";
}

TEST_F(AnimationPlayerTest, OlderInstancesGoOnceTheNewerOneIsFullyIn)
{
    m_player.Play(Find("Idle"), 0, -1.0f, -1.0f);
    const AnimHandle walk = m_player.Play(Find("Walk"), 0, -1.0f, -1.0f);
    int steps = 0;
    // The weight grows by a sixth each step: 0.83 after the fifth and 1 after the sixth, when the
    // previous weight is still 0.83. Since drawing interpolates from the previous weight, Idle has
    // to stay until the seventh. The cap of 30 ends the loop if Idle is never removed.
    while (m_player.CountInstances(0) == 2 && steps < 30)
    {
        m_player.Update();
        ++steps;
    }
    EXPECT_EQ(m_player.GetChain(0), walk.GetInstance());
    EXPECT_GE(walk.GetWeight(), 0.98f);
    EXPECT_GE(walk.GetInstance()->m_previousWeight, 0.98f) << "removed only once the previous weight is in too";
    EXPECT_EQ(steps, 7) << "0.2 s of fade-in: weight 0.98 at the 6th step, previous weight at the 7th";
}

TEST_F(AnimationPlayerTest, AReleasedClipFadesOutAtItsEndAndIsRemovedAtTwoHundredths)
{
    m_player.Play(Find("Idle"), 0, -1.0f, -1.0f);
    AnimHandle once = m_player.Play(Find("Once"), 1, -1.0f, -1.0f);
    // Release nulls the handle, so the instance pointer has to be taken first to follow the weight
    // afterwards.
    AnimInstance* const instance = once.GetInstance();
    m_player.Release(once);
    EXPECT_TRUE(once.IsNull());
    EXPECT_EQ(once.GetState(), AnimHandle::EState_Released);
    float lastWeight = 1.0f;
    int steps = 0;
    while (m_player.GetChain(1) != nullptr && steps < 60)
    {
        // Read before the update, as the update may remove the instance and the pointer must not
        // be used after that. It is the sole instance in layer 1, so a non-null chain means it
        // still exists.
        lastWeight = instance->GetWeight();
        m_player.Update();
        ++steps;
    }
    EXPECT_EQ(m_player.GetChain(1), nullptr);
    EXPECT_GT(lastWeight, 0.02f) << "kept while above 0.02";
    // Step 15 reaches the end and is also the first of six fade steps, so the fade runs over steps
    // 15 to 20. After step 19 the weight is still 1/6, well above 0.02; step 20 brings it to 0.
    EXPECT_EQ(steps, 20) << "0.5 s to its end (15 steps), then 0.2 s of fade-out counted from that step";
}

TEST_F(AnimationPlayerTest, RestartAtALowerPhaseRunsBackwardAndFadeOutZeroTakesOneStep)
{
    m_player.Play(Find("Idle"), 0, -1.0f, -1.0f);
    AnimHandle walk = m_player.Play(Find("Walk"), 1, 0.0f, -1.0f);
    walk.GetInstance()->m_time = 0.7f;
    // The direction follows from comparing the target with the current phase: 0.2 lies below 0.7,
    // so the clip runs backward, and the next step of this 1 s clip takes it to about 0.167.
    walk.RestartAt(0.2f);
    EXPECT_FALSE(walk.IsForward());
    EXPECT_NEAR(walk.GetPhase(), 0.2f, 1e-5f);
    m_player.Update();
    EXPECT_LT(walk.GetPhase(), 0.2f) << "running backward from 0.2";

    walk.FadeOut(0.0f);
    // A fade-out of 0 is raised to one step, so the fade has a length to divide by and is over at
    // the next update.
    EXPECT_FLOAT_EQ(walk.GetInstance()->m_fadeOutTime, 1.0f / 30.0f);
    m_player.Update();
    EXPECT_EQ(m_player.GetChain(1), nullptr) << "faded out and removed after one step";
}

TEST_F(AnimationPlayerTest, EventsAreCollectedAcrossTheStepAndOnAWrap)
{
    const AnimHandle ticks = m_player.Play(Find("Ticks"), 0, -1.0f, -1.0f);
    // The clip lasts 1 s, so a step moves it by 1/30. Writing m_time places the start of the
    // stretch that the next update searches for events.
    ticks.GetInstance()->m_time = 0.06f;
    m_player.Update(); // 0.06 → 0.0933: nothing
    EXPECT_EQ(m_player.GetEventMask(), 0u);
    m_player.Update(); // → 0.1267: the event at 0.1
    // An event's number is its bit in the mask: event 1 gives 1 << 1 = 0x02, and event 6 gives
    // 0x40. The mask covers the latest update and does not add up over several.
    EXPECT_EQ(m_player.GetEventMask(), 0x02u);
    ticks.GetInstance()->m_time = 0.94f;
    m_player.Update(); // 0.94 → 0.9733: the event at 0.95
    EXPECT_EQ(m_player.GetEventMask(), 0x40u);
    ticks.GetInstance()->m_time = 0.99f;
    m_player.Update(); // 0.99 → 0.0233 wraps: nothing between
    EXPECT_EQ(m_player.GetEventMask(), 0u);
    // `ticks` is const, so the speed is set through a copy; both handles refer to one instance. At
    // speed 3 a step covers 0.1.
    AnimHandle fast = ticks;
    fast.SetSpeed(3.0f);
    ticks.GetInstance()->m_time = 0.93f;
    m_player.Update(); // 0.93 → 1.03, wrapped to 0.03: the event at 0.95 on the wrap
    // The wrapped step covers 0.93 to 1 and then 0 to 0.03. The event at 0.1 is beyond the second
    // stretch, so its bit stays clear.
    EXPECT_EQ(m_player.GetEventMask(), 0x40u);
}

TEST_F(AnimationPlayerTest, FullLayersBlendEntriesAndAnEmptyPoolStartNothing)
{
    m_player.Play(Find("Idle"), 0, -1.0f, -1.0f);
    // kAnyLayer takes a layer without a clip; with Idle in layer 0 these three fill the rest.
    for (int layer = 1; layer < 4; ++layer)
        ASSERT_TRUE(m_player.Play(Find("Short"), AnimationPlayer::kAnyLayer, 0.0f, -1.0f).IsValid());
    const int free = ObjectPool::FreeCount(EObjectPool_AnimInstances);
    const AnimHandle none = m_player.Play(Find("Walk"), AnimationPlayer::kAnyLayer, 0.0f, -1.0f);
    EXPECT_TRUE(none.IsNull());
    // A null handle alone does not tell why nothing plays: here the state reads Started, while a
    // missing clip gives NotStarted.
    EXPECT_EQ(none.GetState(), AnimHandle::EState_Started);
    EXPECT_EQ(ObjectPool::FreeCount(EObjectPool_AnimInstances), free) << "the instance went back to the pool";

    // Naming a layer works even when it is occupied: Walk is put over the Short already in layer
    // 1.
    AnimHandle walk = m_player.Play(Find("Walk"), 1, 0.0f, -1.0f);
    for (uint32_t entry = 1; entry <= 4; ++entry)
        EXPECT_EQ(walk.AddBlendEntry(Find("Short")), entry);
    // The answer is the entry's number, where 0 stands for the clip itself. A refused entry also
    // gets a number, 5, so callers cannot take the number as proof that it was added.
    EXPECT_EQ(walk.AddBlendEntry(Find("Short")), 5u) << "a fifth entry is not added";
    EXPECT_EQ(walk.GetInstance()->m_entryCount, 4u);

    const float weights[] = {1.0f, 1.0f};
    walk.SetBlendWeights(weights, 2, true, true);
    // Two weights of 1 are normalised to 0.5 each.
    EXPECT_FLOAT_EQ(walk.GetWeight(1), 0.5f);
    // The speed uses the weights as given, not the normalised ones: 1 plus 1 × (1 s of Walk / 0.5
    // s of Short) = 3.
    EXPECT_FLOAT_EQ(walk.GetSpeed(), 1.0f + 1.0f * (1.0f / 0.5f)) << "entry 1's half-second cycle matched";

    // An empty pool 2 changes nothing.
    std::vector<void*> taken;
    // Drains the pool by hand and remembers every element, as these must be freed again below for
    // the pool to be usable afterwards.
    while (void* element = ObjectPool::Allocate(EObjectPool_AnimInstances))
        taken.push_back(element);
    const AnimInstance* const before = m_player.GetChain(2);
    const AnimHandle starved = m_player.Play(Find("Walk"), 2, 0.0f, -1.0f);
    EXPECT_TRUE(starved.IsNull());
    EXPECT_EQ(starved.GetState(), AnimHandle::EState_Started);
    EXPECT_EQ(m_player.GetChain(2), before);
    EXPECT_EQ(m_player.CountInstances(2), 1u);
    for (void* element : taken)
        ObjectPool::Free(EObjectPool_AnimInstances, element);
}

TEST_F(AnimationPlayerTest, MissingClipsStartNothingAndMatchingSkipsZeroLengthClips)
{
    // "Flat" has an index entry without a clip and "Nowhere" has no entry at all; callers see the
    // same result for both.
    const AnimHandle missing = m_player.PlayByKey(ComputeNameKey("Flat"), 0, 0.0f);
    EXPECT_TRUE(missing.NotStarted()) << "known but not resident";
    EXPECT_TRUE(m_player.PlayByKey(ComputeNameKey("Nowhere"), 0, 0.0f).NotStarted());
    EXPECT_EQ(m_player.GetChain(0), nullptr);

    AnimHandle walk = m_player.Play(Find("Walk"), 0, 0.0f, -1.0f);
    walk.AddBlendEntry(Find("Short"));
    // m_entries leaves out the clip itself, so element 0 is the entry numbered 1 and takes
    // weights[1]. Its length is 0, and matching cycle lengths with it would divide by 0.
    walk.GetInstance()->m_entries[0].m_clip = AnimationClip(); // an entry without a clip
    const float weights[] = {1.0f, 1.0f};
    walk.SetBlendWeights(weights, 2, true, false);
    EXPECT_FLOAT_EQ(walk.GetSpeed(), 1.0f) << "an entry without length adds nothing";
}
