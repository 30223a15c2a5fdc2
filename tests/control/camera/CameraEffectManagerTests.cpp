// The camera effect manager: four slots on a free chain, effects kept in the order added (the
// newest draws last), world-step effects advanced only by the world step, real-time effects by the
// manager's own 120 Hz entry, every effect drawn as a rectangle into the ViewportUpdater's view.
#include "control/camera/CameraEffectManager.h"
#include "control/camera/ScreenFade.h"
#include "tests/control/camera/CameraEffectsFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
using CameraEffectManagerTest = CameraEffectsFixture;

// The last argument is the overlay flag; false here is what leaves m_top false in the recorded
// rectangle.
ScreenFade Black(float seconds)
{
    return ScreenFade(0.0f, 0.0f, 0.0f, seconds, false);
}
} // namespace

// Coverage is the share of the fade's length still to run, so one second at 120 ticks a second
// loses 1/120 per tick and the effect is removed on tick 120.
TEST_F(CameraEffectManagerTest, AOneSecondRealTimeFadeDrawsFullyCoveredFirstAndClearsAfterExactly120Ticks)
{
    ASSERT_NE(m_effects->AddEffect(Black(1.0f), false, ECameraEffectKind_RealTime), nullptr);

    // DrawFrame runs no tick, so this first frame shows the fade at its starting coverage of
    // exactly 1.
    std::vector<ScreenRectangle> drawn = DrawFrame();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].m_x, 0.0f);
    EXPECT_EQ(drawn[0].m_y, 0.0f);
    EXPECT_EQ(drawn[0].m_width, 1.0f);
    EXPECT_EQ(drawn[0].m_height, 1.0f);
    EXPECT_EQ(drawn[0].m_colour[0], 0.0f);
    EXPECT_EQ(drawn[0].m_colour[3], 1.0f) << "fully covered";
    EXPECT_FALSE(drawn[0].m_top);

    RunTicks(119);
    drawn = DrawFrame();
    ASSERT_EQ(drawn.size(), 1u) << "still there after 119 ticks";
    // 119 of 120 ticks have passed, leaving 1/120 of the length; the tolerance takes up the
    // rounding of many small steps.
    EXPECT_NEAR(drawn[0].m_colour[3], 1.0f / 120.0f, 1e-6f);

    RunTicks(1);
    EXPECT_EQ(m_effects->GetActiveCount(), 0u);
    EXPECT_TRUE(DrawFrame().empty()) << "gone after exactly 120";
}

// Two equal fades, one of each kind, are driven by the two separate clocks in turn, so a change in
// the wrong one shows which clock moved it.
TEST_F(CameraEffectManagerTest, WorldStepEffectsStandStillUntilTheWorldStepsThem)
{
    ScreenFade* const world = m_effects->AddEffect(Black(1.0f), true, ECameraEffectKind_WorldStep);
    ScreenFade* const real = m_effects->AddEffect(Black(1.0f), true, ECameraEffectKind_RealTime);
    ASSERT_NE(world, nullptr);
    ASSERT_NE(real, nullptr);

    // A frozen world: the game ticks, the world step skips the effects.
    RunTicks(60);
    // The comparison is exact because nothing may have touched the value, while the real-time fade
    // has run 60 of its 120 ticks.
    EXPECT_EQ(world->GetRemaining(), 1.0f);
    EXPECT_FLOAT_EQ(real->GetRemaining(), 0.5f);

    // RemoveFinishedEffects is the world step itself: it advances the world-step effects as well
    // as dropping those that have ended. Thirty steps of 1/120 s take 0.25 off a one-second fade.
    for (int step = 0; step < 30; ++step)
        m_effects->RemoveFinishedEffects();
    EXPECT_FLOAT_EQ(world->GetRemaining(), 0.75f);
    EXPECT_FLOAT_EQ(real->GetRemaining(), 0.5f) << "the world step leaves real-time effects alone";

    // With the 30 steps above this makes 120, so the world-step fade ends and the real-time one,
    // added second, moves up to index 0.
    for (int step = 0; step < 90; ++step)
        m_effects->RemoveFinishedEffects();
    ASSERT_EQ(m_effects->GetActiveCount(), 1u);
    EXPECT_EQ(m_effects->GetActiveEffect(0), real);
}

TEST_F(CameraEffectManagerTest, AFifthEffectKeepingTheOthersGetsNullAndAddsNothing)
{
    std::set<CameraEffect*> added;
    // unused
    for (int i = 0; i < 4; ++i)
        added.insert(m_effects->AddEffect(Black(1.0f + float(i)), true, ECameraEffectKind_RealTime));
    EXPECT_EQ(added.size(), 4u);
    EXPECT_EQ(added.count(nullptr), 0u);

    // The second argument asks to keep the running effects, so with four slots taken there is
    // nowhere to put a fifth and nothing is cleared to make room.
    EXPECT_EQ(m_effects->AddEffect(Black(9.0f), true, ECameraEffectKind_RealTime), nullptr);
    EXPECT_EQ(m_effects->GetActiveCount(), 4u);
    EXPECT_EQ(m_effects->AllocateSlot(), nullptr);
    EXPECT_EQ(DrawFrame().size(), 4u);
}

// All four slots are full beforehand, so the new effect can only get one if the old effects are
// released before its slot is allocated.
TEST_F(CameraEffectManagerTest, AnEffectNotKeepingTheOthersClearsThemFirst)
{
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(m_effects->AddEffect(Black(1.0f), true, ECameraEffectKind_WorldStep), nullptr);

    // White and overlay, unlike the black fades before it, so the drawn colour and m_top both
    // prove whose rectangle was recorded.
    ScreenFade* const alone = m_effects->AddEffect(ScreenFade(1.0f, 1.0f, 1.0f, 5.0f, true), false,
                                                   ECameraEffectKind_RealTime);
    ASSERT_NE(alone, nullptr);
    ASSERT_EQ(m_effects->GetActiveCount(), 1u);
    EXPECT_EQ(m_effects->GetActiveEffect(0), alone);
    const std::vector<ScreenRectangle> drawn = DrawFrame();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].m_colour[0], 1.0f);
    EXPECT_TRUE(drawn[0].m_top);
}

// Each fade fills a different colour channel, which identifies it in the drawn list. The
// world-step fade sits between two real-time ones, so drawing grouped by kind would fail here.
TEST_F(CameraEffectManagerTest, TheNewestEffectUpdatesAndDrawsLast)
{
    m_effects->AddEffect(ScreenFade(1.0f, 0.0f, 0.0f, 1.0f, false), true, ECameraEffectKind_RealTime);
    m_effects->AddEffect(ScreenFade(0.0f, 1.0f, 0.0f, 1.0f, false), true, ECameraEffectKind_WorldStep);
    m_effects->AddEffect(ScreenFade(0.0f, 0.0f, 1.0f, 1.0f, false), true, ECameraEffectKind_RealTime);

    const std::vector<ScreenRectangle> drawn = DrawFrame();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].m_colour[0], 1.0f);
    EXPECT_EQ(drawn[1].m_colour[1], 1.0f);
    EXPECT_EQ(drawn[2].m_colour[2], 1.0f) << "the newest is drawn on top";
}

// The fixture's manager is used for raw allocation only; the reuse of a released slot is checked
// on a second manager whose slots hold real effects.
TEST_F(CameraEffectManagerTest, SlotsComeOffTheFreeChainInOrderAndAReleasedSlotIsTakenNext)
{
    void* slots[4];
    for (void*& slot : slots)
        slot = m_effects->AllocateSlot();
    for (int s = 1; s < 4; ++s)
        EXPECT_GT(slots[s], slots[s - 1]) << "0 → 1 → 2 → 3";
    EXPECT_EQ(m_effects->AllocateSlot(), nullptr);

    // Allocated slots hold no effect; a manager that releases effects puts their slot first.
    auto* const fresh = new CameraEffectManager;
    // This manager is never started, so its effects move only through the direct
    // RemoveFinishedEffects calls below.
    ScreenFade* const first = fresh->AddEffect(Black(1.0f), true, ECameraEffectKind_WorldStep);
    ScreenFade* const second = fresh->AddEffect(Black(2.0f), true, ECameraEffectKind_WorldStep);
    // 120 steps end the one-second fade and leave the two-second one half way, so exactly one slot
    // goes back on the chain.
    for (int step = 0; step < 120; ++step)
        fresh->RemoveFinishedEffects();
    ASSERT_EQ(fresh->GetActiveCount(), 1u);
    EXPECT_EQ(fresh->GetActiveEffect(0), second);
    // Only the address is compared: the effect that first pointed to has ended, and its slot now
    // holds the new one.
    EXPECT_EQ(fresh->AddEffect(Black(1.0f), true, ECameraEffectKind_WorldStep), first) << "the freed slot";
    delete fresh;
}

// Fast-forward holds back the drawing but not the updating, so a fade goes on running down unseen.
// The flag is global; the fixture resets it before and after each test.
TEST_F(CameraEffectManagerTest, NothingDrawsWhileTheWorldFastForwards)
{
    ScreenFade* const fade = m_effects->AddEffect(Black(1.0f), true, ECameraEffectKind_RealTime);
    GameFlowFlags::Get().m_fastForward = true;
    EXPECT_TRUE(DrawFrame().empty());
    RunTicks(60);
    EXPECT_FLOAT_EQ(fade->GetRemaining(), 0.5f) << "though the effects keep updating";
}

// The counts before the reset show that the hook and the ticker entry were there to be removed.
// The ticker being empty afterwards means the manager leaves no entry that would call into a
// destroyed object.
TEST_F(CameraEffectManagerTest, DestructionTakesTheHookAndTheEntryOutAndEndsTheEffects)
{
    m_effects->AddEffect(Black(1.0f), true, ECameraEffectKind_RealTime);
    EXPECT_EQ(m_viewports->HookCount(), 1u);
    EXPECT_FALSE(m_ticker.IsEmpty());

    m_effects.reset();
    EXPECT_EQ(m_viewports->HookCount(), 0u);
    EXPECT_TRUE(m_ticker.IsEmpty());
    EXPECT_TRUE(DrawFrame().empty());
}
