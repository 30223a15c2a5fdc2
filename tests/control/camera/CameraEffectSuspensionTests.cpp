// Scripted scenes and in-game menus put the camera effects under the HUD while any is open; a
// world-step fade counts its length in world steps.
#include "control/camera/CameraEffectManager.h"
#include "control/camera/ScreenFade.h"
#include "control/camera/ScreenQuad.h"
#include "tests/control/camera/CameraEffectsFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using CameraEffectSuspensionTest = CameraEffectsFixture;

// With overlay false the sort key follows the suspension state; with true it stays at the top key.
ScreenFade SuspensionFade(float seconds, bool overlay)
{
    return ScreenFade(0.0f, 0.0f, 0.0f, seconds, overlay);
}
} // namespace

// Suspension is counted, not a flag: each enter adds one and each leave takes one off, so the
// first of two leaves must not restore the play key.
TEST_F(CameraEffectSuspensionTest, TwoNestedMenusKeepTheSuspendedKeyUntilBothHaveLeft)
{
    // A world-step fade is used because this test takes no world step, so the effect cannot run
    // out and at(0) finds a rectangle in each frame.
    ASSERT_NE(m_effects->AddEffect(SuspensionFade(10.0f, false), false, ECameraEffectKind_WorldStep), nullptr);
    ASSERT_EQ(DrawFrame().at(0).m_sortKey, ScreenQuad::kPlaySortKey);

    m_effects->OnEvent("ingamemenu_enter", "");
    m_effects->OnEvent("ingamemenu_enter", "");
    EXPECT_EQ(DrawFrame().at(0).m_sortKey, ScreenQuad::kSuspendedSortKey);
    m_effects->OnEvent("ingamemenu_leave", "");
    EXPECT_EQ(DrawFrame().at(0).m_sortKey, ScreenQuad::kSuspendedSortKey) << "one menu is still open";
    m_effects->OnEvent("ingamemenu_leave", "");
    EXPECT_EQ(DrawFrame().at(0).m_sortKey, ScreenQuad::kPlaySortKey);

    m_effects->OnEvent("igcs_enter", "");
    EXPECT_EQ(DrawFrame().at(0).m_sortKey, ScreenQuad::kSuspendedSortKey);
    m_effects->OnEvent("igcs_leave", "");
    m_effects->OnEvent("igcs_leave", "");   // one leave too many does not count below none
    m_effects->OnEvent("ingamemenu_enter", "");
    EXPECT_EQ(DrawFrame().at(0).m_sortKey, ScreenQuad::kSuspendedSortKey);
    // After the surplus leave the count stands at 0, so this enter brings it to 1. Had it dropped
    // to -1, the enter would only reach 0 and the play key would return with a menu open.
    EXPECT_EQ(m_effects->GetSuspensionCount(), 1);
}

// The overlay key is checked with a scene open, the state in which an ordinary fade would take the
// suspended key.
TEST_F(CameraEffectSuspensionTest, AnOverlayEffectSortsOverEverythingWhateverIsOpen)
{
    ASSERT_NE(m_effects->AddEffect(SuspensionFade(10.0f, true), false, ECameraEffectKind_WorldStep), nullptr);
    m_effects->OnEvent("igcs_enter", "");
    EXPECT_EQ(DrawFrame().at(0).m_sortKey, ScreenQuad::kTopSortKey);
}

// Three seconds at 120 steps a second make 360 steps. GetRemaining answers a fraction of the
// length, not seconds: after 180 steps it is 0.5, with 1.5 s left.
TEST_F(CameraEffectSuspensionTest, AThreeSecondWorldStepFadeLasts360StepsAndStandsStillWhileTheWorldIsFrozen)
{
    ScreenFade* const fade = m_effects->AddEffect(SuspensionFade(3.0f, false), false, ECameraEffectKind_WorldStep);
    ASSERT_NE(fade, nullptr);
    for (int step = 0; step < 180; ++step)
        m_effects->RemoveFinishedEffects();
    EXPECT_FLOAT_EQ(fade->GetRemaining(), 0.5f);
    RunTicks(600);   // frozen: the game ticks on, the world takes no step
    EXPECT_FLOAT_EQ(fade->GetRemaining(), 0.5f);
    // Counting on from 180 brings the total to 359, one short of the end, so the next single call
    // must be the one that removes the fade.
    for (int step = 180; step < 359; ++step)
        m_effects->RemoveFinishedEffects();
    EXPECT_EQ(m_effects->GetActiveCount(), 1u) << "still there after 359 steps";
    m_effects->RemoveFinishedEffects();
    EXPECT_EQ(m_effects->GetActiveCount(), 0u) << "gone after exactly 360";
}
