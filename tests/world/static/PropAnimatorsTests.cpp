// Prop animators: channels and their loop modes, far animators catching up, activation from a
// loaded static set with the tail recycled, handles going stale, and a prop released by others.
#include "tests/support/world/PropAnimatorFixture.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <cmath>

// Channels are bound and advanced on their own first, which pins down how an amount becomes a
// length: amount * 327 / 32767 seconds for one way. The fixture tests then load animation records,
// add props, attach animators to them and step time at 120 ticks a second, reading the outcome
// both from the animator's dominant channel and from the prop's matrix. Records have to be loaded
// before an animator is attached, and an attached animator moves nothing until it is started. The
// last test lets a loaded set create and start props and animators itself.
TEST(MotionChannelTests, PingPongOfAmount32767Takes654SecondsAndIsAtItsFarEndAfter327)
{
    MotionChannel channel;
    channel.Bind({0.0f, 2.0f, 0.0f, 0.0f}, 32767, MotionChannel::EMode_PingPong, MotionChannel::ECurve_Linear);
    EXPECT_FLOAT_EQ(channel.m_length, 654.0f);
    // Advance takes ticks and adds them to the time already passed, so these two calls read the
    // channel at 327 s and at 654 s.
    EXPECT_NEAR(channel.Advance(327.0f * 120.0f).y, 2.0f, 1e-3f);
    EXPECT_NEAR(channel.Advance(327.0f * 120.0f).y, 0.0f, 1e-3f) << "back at the start after a whole cycle";

    // The amount is a whole 16-bit word: the largest one takes twice as long, and stays in its span.
    MotionChannel longest;
    // 65535 * 327 / 32767 is 654.01 s one way, so 1308.02 s for the cycle. Read as a signed word
    // the amount would be -1.
    longest.Bind({0.0f, 0.0f, 1.3f, 0.0f}, 65535, MotionChannel::EMode_PingPong, MotionChannel::ECurve_Eased);
    EXPECT_NEAR(longest.m_length, 1308.02f, 0.01f);
    EXPECT_NEAR(longest.Advance(654.01f * 120.0f).z, 1.3f, 1e-3f);
    // A further 76 ticks lie just past the turning point; the comparison has no tolerance, so even
    // a slight overshoot of the span fails.
    EXPECT_LE(longest.Advance(76.0f).z, 1.3f);
}

TEST(MotionChannelTests, ModesAndCurvesShapeTheValue)
{
    MotionChannel once;
    once.Bind({1.0f, 0.0f, 0.0f, 0.0f}, 32767, MotionChannel::EMode_Once, MotionChannel::ECurve_Linear);
    // 163.5 s is half of the 327 s length, so the linear curve gives 0.5.
    EXPECT_NEAR(once.Advance(163.5f * 120.0f).x, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(once.Advance(1000.0f * 120.0f).x, 1.0f) << "once holds at its end";
    MotionChannel loop;
    loop.Bind({1.0f, 0.0f, 0.0f, 0.0f}, 32767, MotionChannel::EMode_Loop, MotionChannel::ECurve_Eased);
    // 81.75 s is a quarter of the length; the eased curve follows half a cosine wave, giving about
    // 0.146 where a linear one would give 0.25.
    EXPECT_NEAR(loop.Advance(81.75f * 120.0f).x, 0.5f - 0.5f * std::cos(0.25f * 3.14159265f), 1e-4f);
    // 81.75 s + 245.25 s is exactly 327 s, where the time wraps to the start instead of holding at
    // 1.
    EXPECT_NEAR(loop.Advance(245.25f * 120.0f).x, 0.0f, 1e-3f) << "a loop starts again";
    MotionChannel odd;
    odd.Bind({1.0f, 0.0f, 0.0f, 0.0f}, 100, 7, MotionChannel::ECurve_Linear);
    EXPECT_EQ(odd.Advance(60.0f).x, 0.0f) << "an unknown mode stays at 0";
}

TEST_F(AnimatorFixture, AFarAnimatorWaitsAt19TicksAndAdvances20At20)
{
    AnimatorRecordFields slide;
    slide.m_translation[0] = 1.0f;
    slide.m_translationAmount = 32767;
    LoadAnimations({slide});
    const PropHandle prop = m_props.Add({50.0f, 0.0f, 0.0f, 1.0f});
    const AnimatorHandle handle = m_animators->AttachAnimator(prop);
    ASSERT_FALSE(handle.IsNull());
    m_animators->Start(handle);

    // Step is called without a viewer position here, which leaves a prop at x = 50 far away.
    Step(19);
    EXPECT_EQ(m_props.State(prop).m_ticksSinceMove, 19u) << "not moved while far and under 20 ticks";
    EXPECT_FLOAT_EQ(m_animators->GetDominantChannelValue(handle), 0.0f);
    Step(1);
    EXPECT_EQ(m_props.State(prop).m_ticksSinceMove, 0u);
    // The 20 ticks held back are applied in one go, so waiting loses no time: 20 / 120 s of 327 s
    // is about 0.00051.
    EXPECT_NEAR(m_animators->GetDominantChannelValue(handle), (20.0f / 120.0f) / 327.0f, 1e-7f);
    EXPECT_NEAR(m_props.State(prop).m_matrix.m_rows[3].x, 50.0f + (20.0f / 120.0f) / 327.0f, 1e-4f);

    // Near the viewer it advances every step.
    Step(1, 50.0f);
    EXPECT_NEAR(m_animators->GetDominantChannelValue(handle), (21.0f / 120.0f) / 327.0f, 1e-7f);
}

TEST_F(AnimatorFixture, AChannelOfAmountZeroAddsNothingAndTheOtherDominates)
{
    AnimatorRecordFields turn;
    turn.m_translation[1] = 5.0f;
    turn.m_rotation[1] = 1.0f;
    turn.m_rotationAmount = 1000;
    LoadAnimations({turn});
    const PropHandle prop = m_props.Add({0.0f, 0.0f, 0.0f, 1.0f});
    const AnimatorHandle handle = m_animators->AttachAnimator(prop);
    m_animators->Start(handle);
    // 240 ticks are 2 s. Amount 1000 lasts about 9.98 s, so the turn reaches about 0.2 of its 1
    // radian.
    Step(240);
    const Matrix44 moved = m_props.State(prop).m_matrix;
    EXPECT_FLOAT_EQ(moved.m_rows[3].y, 0.0f) << "the translation channel has no amount";
    const float angle = 2.0f / (1000.0f * 327.0f / 32767.0f);
    EXPECT_NEAR(m_animators->GetDominantChannelValue(handle), 2.0f / (1000.0f * 327.0f / 32767.0f), 1e-5f);
    EXPECT_NEAR(moved.m_rows[0].x, std::cos(angle), 1e-3f) << "turned about y";
    // A turn about y leaves the y axis alone, so this entry stays 1.
    EXPECT_NEAR(moved.m_rows[1].y, 1.0f, 1e-5f);
}

TEST_F(AnimatorFixture, AStoppedAnimatorHoldsAndSpeedScalesBothChannels)
{
    AnimatorRecordFields slide;
    slide.m_translation[2] = 1.0f;
    slide.m_translationAmount = 32767;
    LoadAnimations({slide});
    const PropHandle prop = m_props.Add({0.0f, 0.0f, 0.0f, 1.0f});
    const AnimatorHandle handle = m_animators->AttachAnimator(prop);
    Step(120);
    EXPECT_FLOAT_EQ(m_animators->GetDominantChannelValue(handle), 0.0f) << "bound animators start stopped";
    m_animators->Start(handle);
    m_animators->SetSpeed(handle, 3.0f);
    Step(120);
    // One second at speed 3 counts as three seconds of channel time: 3 / 327 of the 1 unit slide.
    EXPECT_NEAR(m_props.State(prop).m_matrix.m_rows[3].z, 3.0f / 327.0f, 1e-5f);
    m_animators->Stop(handle);
    Step(120);
    EXPECT_NEAR(m_props.State(prop).m_matrix.m_rows[3].z, 3.0f / 327.0f, 1e-5f);
}

TEST_F(AnimatorFixture, StaleHandlesAreIgnoredAndAReleasedPropLetsItsAnimatorGo)
{
    AnimatorRecordFields slide;
    slide.m_translation[0] = 1.0f;
    slide.m_translationAmount = 100;
    LoadAnimations({slide});
    const PropHandle prop = m_props.Add({0.0f, 0.0f, 0.0f, 1.0f});
    const AnimatorHandle handle = m_animators->AttachAnimator(prop);
    ASSERT_TRUE(m_animators->IsAnimatorOf(handle));
    m_animators->ReleaseAnimator(handle);
    EXPECT_TRUE(m_props.IsValid(prop)) << "an attached prop stays";
    EXPECT_FALSE(m_animators->IsAnimatorOf(handle));
    EXPECT_TRUE(m_animators->GetPropHandle(handle).IsNull());
    // Calls through a stale handle must change nothing; the count of 0 below also shows that the
    // second release took nothing further away.
    m_animators->Start(handle);
    m_animators->SetSpeed(handle, 2.0f);
    m_animators->ReleaseAnimator(handle);
    EXPECT_EQ(m_animators->GetActiveCount(), 0u);
    EXPECT_FALSE(m_animators->IsAnimatorOf({reinterpret_cast<char*>(handle.m_animator) + 4, handle.m_serial}))
        << "off a slot boundary";
    EXPECT_FALSE(m_animators->IsAnimatorOf({}));

    // The reused slot answers only its new handle.
    const AnimatorHandle again = m_animators->AttachAnimator(prop);
    EXPECT_FALSE(m_animators->IsAnimatorOf(handle));
    EXPECT_TRUE(m_animators->GetPropHandle(again) == prop);
    EXPECT_TRUE(m_animators->AttachAnimator(m_props.Add({0, 0, 0, 1})).IsNull() == false);
    EXPECT_EQ(m_animators->GetActiveCount(), 2u);

    // No record for the model: no animator.
    const PropHandle other = m_props.Add({0, 0, 0, 1}, kAnimatorOtherModel);
    EXPECT_TRUE(m_animators->AttachAnimator(other).IsNull());
}

TEST_F(AnimatorSetFixture, TheScanActivatesLoopingPlacementsAndThe31stRecyclesTheTailWithItsProp)
{
    AnimatorRecordFields swing;
    swing.m_rotation[1] = 1.0f;
    swing.m_rotationAmount = 200;
    LoadAnimations({swing});
    // The animation record is loaded first, since a model without one gets no animator.
    LoadSet(3, 31);
    ASSERT_EQ(m_portals->GetSetCount(), 1u);
    const VisibilitySet& set = m_portals->GetSet(0);

    EXPECT_EQ(m_animators->GetActiveCount(), PropAnimators::kAnimatorCount);
    EXPECT_EQ(m_props.GetActiveCount(), 30) << "the 31st took the tail's animator and released its prop";
    for (const Prop* p = m_props.GetActiveHead(); p != nullptr; p = p->m_next)
        EXPECT_NE(p->m_matrix.m_rows[3].x, 0.0f) << "the first activated was the tail";
    // Placement 0 stays marked as activated although its prop has been recycled, so the mark
    // records that it was activated, not that its prop still exists.
    for (uint32_t i = 0; i < 31; ++i)
        EXPECT_TRUE(set.IsActivated(i)) << i;
    // The active list starts with the newest prop, so its head is the 31st placement, at x = 30.
    const Prop& last = *m_props.GetActiveHead();
    const PropHandle lastHandle{const_cast<Prop*>(&last), last.m_serial};
    EXPECT_EQ(last.m_description.m_modelId, kAnimatorModel);
    EXPECT_EQ(last.m_owner, m_animators.get());
    EXPECT_EQ(last.m_source, set.GetId());
    EXPECT_FLOAT_EQ(last.m_matrix.m_rows[3].x, 30.0f);

    // Started by the scan: the props turn.
    Step(60, 30.0f);
    EXPECT_LT(m_props.State(lastHandle).m_matrix.m_rows[0].x, 0.9999f);
    EXPECT_FLOAT_EQ(m_props.State(lastHandle).m_matrix.m_rows[3].x, 30.0f);

    // A prop released by anybody with notice frees its animator.
    m_props.ReleaseProp(lastHandle, true);
    EXPECT_EQ(m_animators->GetActiveCount(), PropAnimators::kAnimatorCount - 1);
    m_animators->Enter();
    EXPECT_EQ(m_animators->GetActiveCount(), 0u);
    EXPECT_EQ(m_props.GetActiveCount(), 0) << "owned props go with their animators";
}
