// The game run on the demo tree with the real renderer on the null backend: the level loader makes
// the overlay manager, which reads the level's overlay file as a job, joins the viewport updater's
// HUD view at the world's start and, once play shows the overlays, draws the HUD's items on it.
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/views/ViewportUpdater.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/ui/hud/OverlayTestFiles.h"
#include "tools/content/DemoHudData.h"
#include "ui/hud/OverlayManager.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Filled in by the countdown during the run and read by the test after it. The counters add up
// over the run, while the other samples are overwritten at each step, so the test sees the last
// state of play.
struct OverlayRunSeen
{
    int32_t m_playSteps = 0;
    int32_t m_itemCount = 0;
    // Starts at -1 so that a run which never reached play can be told from one that sampled a
    // state.
    int32_t m_jobState = -1;
    bool m_textTable = false;
    bool m_visible = false;
    bool m_hudEnabled = false;
    uint32_t m_hooks = 0;
    float m_frameWidth = 0.0f;
    int32_t m_visibleSteps = 0;
    bool m_quitPosted = false;
};
OverlayRunSeen s_overlayRun;
/// Steps of play with the overlays shown that the run waits for before it quits.
constexpr int32_t kOverlayRunVisibleSteps = 20;

// Stands in for the game's countdown timer, so the running game itself calls the sampling code
// through Update.
class OverlayRunCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        const CompositeGameState* const root = GetCompositeState(EService_InGameRootState);
        auto* const overlays = GetService<OverlayManager>(EService_OverlayManager);
        // Title, loading and other states leave the record untouched, and so does play before the
        // overlay manager is registered.
        if (root == nullptr || root->GetCurrentStateId() != EService_PlayState || overlays == nullptr)
            return;
        ++s_overlayRun.m_playSteps;
        OverlaySet& set = overlays->GetOverlaySet();
        s_overlayRun.m_itemCount = set.GetCount();
        s_overlayRun.m_jobState = set.GetJobState();
        // A negative text table index means no table is loaded.
        s_overlayRun.m_textTable = set.GetTextTable() >= 0;
        s_overlayRun.m_visible = overlays->IsVisible();
        s_overlayRun.m_hudEnabled = overlays->IsHudEnabled();
        if (const auto* updater = GetService<ViewportUpdater>(EService_ViewportUpdater))
            s_overlayRun.m_hooks = updater->HookCount();
        // If the sprite is not found the width keeps its earlier value, 0 at the start, which
        // fails the width check in the test.
        if (const OverlayItem* frame = set.FindSprite(137))
            s_overlayRun.m_frameWidth = frame->m_width;
        // Counts steps in total, not in a row: a step with the overlays hidden adds 0 and does not
        // start the count again.
        s_overlayRun.m_visibleSteps += s_overlayRun.m_visible ? 1 : 0;
        if (s_overlayRun.m_visibleSteps >= kOverlayRunVisibleSteps)
            PostQuitOnce(s_overlayRun.m_quitPosted);
    }
};
} // namespace

TEST(HudOverlayRun, TheLevelsOverlayFileIsReadAndItsItemsDrawnOnTheHudView)
{
    // The record is static, so values from an earlier run in the same process must be cleared
    // first.
    s_overlayRun = {};
    LevelData::Get().Reset();
    // Must exist before the run starts and outlive it, as its quads are read afterwards.
    OverlayQuadRecorder drawn;
    RunGameOverDemoTree(FrameClockedParts(1.0 / 60.0), kRunQuitFrameBound, [] {
        RegisterService(&CreateOnHeap<OverlayRunCountdown, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();

    // Stops the test here, since the samples below mean little if play never showed the overlays
    // for 20 steps.
    ASSERT_TRUE(s_overlayRun.m_quitPosted)
        << "the run ended by its frame bound after " << s_overlayRun.m_playSteps << " steps of play, "
        << s_overlayRun.m_visibleSteps << " with the overlays shown";
    EXPECT_EQ(s_overlayRun.m_jobState, OverlaySet::EJobState_Done);
    EXPECT_TRUE(s_overlayRun.m_textTable) << "LANG:TEXT\\OVERLAYS.TXT loaded";
    EXPECT_GT(s_overlayRun.m_itemCount, 100) << "HUDNOW.BIN holds the era's items";
    // A width of 200 over 1280 gives 0.15625 of the screen.
    EXPECT_FLOAT_EQ(s_overlayRun.m_frameWidth, 200.0f / 1280.0f) << "sizes over the file's reference width";
    EXPECT_TRUE(s_overlayRun.m_visible) << "play shows the overlays";
    EXPECT_TRUE(s_overlayRun.m_hudEnabled);
    EXPECT_GE(s_overlayRun.m_hooks, 1u);

    // Items are drawn again every frame; the set keeps each texture once, so the checks ask only
    // whether it was ever drawn.
    std::set<uint32_t> textures;
    for (const DrawnOverlayQuad& quad : drawn.m_quads)
        textures.insert(quad.m_texture);
    const uint32_t base = OverlayItem::kTextureBase;
    EXPECT_TRUE(textures.count(base + DemoHudData::EPicture_Digits)) << "the digits were drawn";
    EXPECT_TRUE(textures.count(base + DemoHudData::EPicture_Frame)) << "the minimap's frame was drawn";
    EXPECT_TRUE(textures.count(base + DemoHudData::EPicture_Compass)) << "the compass was drawn";
    EXPECT_FALSE(textures.count(base + DemoHudData::EPicture_FlashSide)) << "no flash without a hit";
}
