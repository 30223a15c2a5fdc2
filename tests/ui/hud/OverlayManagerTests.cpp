/*
 * Drives an overlay manager through show and hide requests, edge flashes, reset, stop and a
 * refused load. The fixture writes an overlay file in memory, reads it into the manager's set and
 * starts it. From then on Frame draws and updates once and keeps what was drawn. Flashes depend on
 * the show counter, since a pulse is ignored while the overlays are hidden, so tests show them
 * first.
 */
#include "tests/ui/hud/OverlayTestFiles.h"
#include "ui/hud/OverlayManager.h"

#include "core/app/application/DevReport.h"
#include "render/core/RenderView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
/// A manager whose set holds the edge-flash items and a few sprites, shown once.
class OverlayManagerTest : public testing::Test
{
protected:
    // The set is filled before Start because Start hides the flash items it finds there; Reset
    // then puts the show counter at 0.
    void SetUp() override
    {
        OverlayFileSource source;
        OverlayItemSource vertical = OverlaySprite(OverlayManager::kVerticalFlashId, 7);
        // Textures 6 and 7 are what Frame later uses to tell flash quads from the plain sprites.
        vertical.m_texture = 6;
        OverlayItemSource horizontal = OverlaySprite(OverlayManager::kHorizontalFlashId, 7);
        horizontal.m_texture = 7;
        source.m_items = {OverlaySprite(1), vertical, horizontal, OverlaySprite(2)};
        const std::vector<uint8_t> bytes = OverlayFileWriter::Write(source);
        ASSERT_TRUE(m_overlays.GetOverlaySet().ReadImage(bytes.data(), bytes.size()));
        m_overlays.Start();
        m_overlays.Reset();
    }

    /// One frame as the game draws it; answers the flash quads (texture 0x3C0006 or 0x3C0007).
    std::vector<DrawnOverlayQuad> Frame()
    {
        // The recorder is not passed to Draw: it collects quads while it is in scope, so it has to
        // exist before the call.
        OverlayQuadRecorder drawn;
        m_overlays.Draw(&m_view);
        // Update follows Draw, so the first frame after a pulse is drawn with the countdown still
        // at its full 60.
        m_overlays.Update();
        std::vector<DrawnOverlayQuad> flashes;
        for (const DrawnOverlayQuad& quad : drawn.m_quads)
            if (quad.m_texture == OverlayItem::kTextureBase + 6 || quad.m_texture == OverlayItem::kTextureBase + 7)
                flashes.push_back(quad);
        // Counts every quad, flash or not, for tests that care about the plain sprites.
        m_lastDrawn = drawn.m_quads.size();
        return flashes;
    }

    OverlayManager m_overlays;
    RenderView m_view{RenderView::kTypeMain};
    size_t m_lastDrawn = 0;
};

// The hook is a plain function and can't carry state, so the reported text collects here; a test
// clears it first.
std::string s_reported;
void KeepReport(const char* message, const char*, const char*, int)
{
    s_reported += message;
}
} // namespace

TEST_F(OverlayManagerTest, TheShowCounterCountsHidesAndShows)
{
    EXPECT_FALSE(m_overlays.IsVisible()) << "hidden after a reset until the game flow shows them";
    // Requests are counted, not remembered as a single flag: 0 - 3 + 2 = -1.
    m_overlays.ChangeVisibility(false);
    m_overlays.ChangeVisibility(false);
    m_overlays.ChangeVisibility(false);
    m_overlays.ChangeVisibility(true);
    m_overlays.ChangeVisibility(true);
    EXPECT_EQ(m_overlays.GetShowCounter(), -1);
    EXPECT_FALSE(m_overlays.IsVisible()) << "three hides and two shows leave them hidden";
    Frame();
    EXPECT_EQ(m_lastDrawn, 0u);
    // The first show only reaches 0, which still counts as hidden; the second makes it 1.
    m_overlays.ChangeVisibility(true);
    m_overlays.ChangeVisibility(true);
    EXPECT_TRUE(m_overlays.IsVisible());
    Frame();
    EXPECT_EQ(m_lastDrawn, 2u) << "the two plain sprites; the start hid the flash items";
}

TEST_F(OverlayManagerTest, AFlashDrawsAtFullAlphaThenFadesOverSixtyFrames)
{
    // The ignored pulse is not kept for later either, so the flash has to be asked for again once
    // visible.
    m_overlays.PulseTimedEntry(OverlayManager::EEdge_Right);
    EXPECT_TRUE(Frame().empty()) << "a pulse while hidden does nothing";

    m_overlays.ChangeVisibility(true);
    m_overlays.PulseTimedEntry(OverlayManager::EEdge_Right);
    for (int32_t frame = 0; frame < OverlayManager::kFlashFrames; ++frame)
    {
        const std::vector<DrawnOverlayQuad> flashes = Frame();
        ASSERT_EQ(flashes.size(), 1u) << "frame " << frame;
        const int32_t c = OverlayManager::kFlashFrames - frame;
        // Alpha drops fast and then levels out: c = 30 gives 1 - sqrt(0.5), about 0.29, and c = 1
        // gives about 0.008.
        const float expected = c == 60 ? 1.0f : 1.0f - std::sqrt(1.0f - float(c) / 60.0f);
        EXPECT_NEAR(OverlayQuadRecorder::Alpha(flashes[0]), expected, 1e-4f) << "frame " << frame;
        EXPECT_EQ(flashes[0].m_texture, OverlayItem::kTextureBase + 6) << "the side picture";
        EXPECT_FLOAT_EQ(flashes[0].m_corners[0].m_x, 0.8f);
        EXPECT_FLOAT_EQ(flashes[0].m_corners[0].m_u, 1.0f) << "mirrored across on the right";
    }
    EXPECT_TRUE(Frame().empty()) << "over after sixty frames";
    EXPECT_FALSE(m_overlays.GetEdgeFlash(OverlayManager::EEdge_Right).m_active);
}

TEST_F(OverlayManagerTest, EdgesDrawTheirBandsWithTheirPictures)
{
    m_overlays.ChangeVisibility(true);
    for (int32_t edge = 0; edge < OverlayManager::kEdgeCount; ++edge)
        m_overlays.PulseTimedEntry(edge);
    // Valid edges are 0 to 3, so this pulse must be ignored and add no fifth quad.
    m_overlays.PulseTimedEntry(4);
    const std::vector<DrawnOverlayQuad> flashes = Frame();
    ASSERT_EQ(flashes.size(), 4u);
    struct Band
    {
        uint32_t m_texture;
        float m_left, m_top, m_right, m_bottom, m_v;
    };
    // Rows follow the edge numbers: left, top, right, bottom. The side bands are 0.2 wide and the
    // others 0.25 high, as fractions of the screen.
    const Band bands[4] = {{6, 0.0f, 0.0f, 0.2f, 1.0f, 0.0f},
                           {7, 0.0f, 0.0f, 1.0f, 0.25f, 0.0f},
                           {6, 0.8f, 0.0f, 1.0f, 1.0f, 0.0f},
                           {7, 0.0f, 0.75f, 1.0f, 1.0f, 1.0f}};
    for (int edge = 0; edge < 4; ++edge)
    {
        const DrawnOverlayQuad& quad = flashes[size_t(edge)];
        EXPECT_EQ(quad.m_texture, OverlayItem::kTextureBase + bands[edge].m_texture) << edge;
        // Corner 0 is the top left and corner 3 the bottom right, so these two fix the whole
        // rectangle.
        EXPECT_FLOAT_EQ(quad.m_corners[0].m_x, bands[edge].m_left) << edge;
        EXPECT_FLOAT_EQ(quad.m_corners[0].m_y, bands[edge].m_top) << edge;
        EXPECT_FLOAT_EQ(quad.m_corners[3].m_x, bands[edge].m_right) << edge;
        EXPECT_FLOAT_EQ(quad.m_corners[3].m_y, bands[edge].m_bottom) << edge;
        EXPECT_FLOAT_EQ(quad.m_corners[0].m_v, bands[edge].m_v) << "the bottom band is mirrored top to bottom";
    }
}

TEST_F(OverlayManagerTest, ResetAndStopClearWhatAPlayLeftBehind)
{
    m_overlays.ChangeVisibility(true);
    m_overlays.PulseTimedEntry(OverlayManager::EEdge_Top);
    // Runs one frame so that the reset meets a flash already counting down.
    Frame();
    m_overlays.Reset();
    EXPECT_EQ(m_overlays.GetShowCounter(), 0);
    EXPECT_FALSE(m_overlays.GetEdgeFlash(OverlayManager::EEdge_Top).m_active);
    EXPECT_EQ(m_overlays.GetEdgeFlash(OverlayManager::EEdge_Top).m_countdown, 0);
    EXPECT_TRUE(m_overlays.IsHudEnabled());
    // Reset leaves the HUD enabled while Stop disables it and leaves no item set.
    m_overlays.Stop();
    EXPECT_FALSE(m_overlays.IsHudEnabled());
    EXPECT_EQ(m_overlays.GetHudItemSet(), nullptr);
    m_overlays.BeginMapOverlay();
    EXPECT_FALSE(m_overlays.IsMapOverlayActive()) << "no map page without a HUD screen";
}

TEST(OverlayManager, AHudNameTooLongForTheFileNameIsRefusedWithALine)
{
    s_reported.clear();
    const DevReportHook previous = SetDevReportHook(&KeepReport);
    OverlayManager overlays;
    // The name alone fills the buffer, leaving no room for a terminator.
    const std::string name(OverlayManager::kFileNameBytes, 'H');
    // The refusal still answers true: the manager counts as loaded, with an empty set.
    EXPECT_TRUE(overlays.LoadOverlays(name.c_str()));
    // Put back before the checks, so reports from later tests don't land in s_reported.
    SetDevReportHook(previous);
    EXPECT_NE(s_reported.find("HUD name"), std::string::npos) << s_reported;
    EXPECT_EQ(std::count(s_reported.begin(), s_reported.end(), '\n'), 1);
    EXPECT_TRUE(overlays.IsLoaded());
    EXPECT_EQ(overlays.GetOverlaySet().GetCount(), 0);
    EXPECT_EQ(overlays.GetOverlaySet().GetJobState(), OverlaySet::EJobState_NotStarted) << "no read was queued";
}
