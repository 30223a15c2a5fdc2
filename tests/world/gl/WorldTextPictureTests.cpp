// The in-game view and the mission text on the OpenGL device: while the world fast-forwards the
// main view shows the centred waiting line and nothing of the scene; a queued mission text stands
// over its panel where the display puts it.
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/StringTableManager.h"
#include "core/text/TextRenderer.h"
#include "core/time/EventDispatcher.h"
#include "core/platform/PlatformService.h"
#include "render/resources/SpoolableRenderResource.h"
#include "render/services/RendererServiceFacade.h"
#include "render/services/ViewTextTarget.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/gl/RendererPictureFixture.h"
#include "tools/content/DemoTextData.h"
#include "core/app/flow/GameFlowFlags.h"
#include "world/frame/InGameState.h"
#include "world/frame/InGameView.h"
#include "world/MissionTextDisplay.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/PortalVisibility.h"
#include "world/seams/ViewSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

// Pictures are judged by pixel colour here: a frame goes through the real renderer, is read back,
// and each pixel is classed as white glyph, green scene or blue panel. The fixture writes a font
// bank and a string table into its files, loads them and registers its own members as services,
// which the views then draw from. One test drives the in-game view through the shared fast-forward
// flag; the other hangs a mission text display on a back buffer view. The services must be
// registered before a frame is rendered and cleared before their owners go.
static_assert(InGameView::kWaitingTextId == DemoTextData::kWaitingId, "the view draws the builder's waiting line");

namespace
{
/// The window matches the text renderer's virtual screen: one virtual pixel is one pixel.
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;
// SetUp stores this file under a forward-slash path, so both spellings have to name the same file;
// the table path below follows the same rule.
constexpr const char* kFontPath = "FONTS\\FONT.BNK";
constexpr uint32_t kFontPixelHeight = 20;
constexpr const char* kTablePath = "TEXT\\GENERIC.TXT";
/// A lit glyph pixel of white text: every channel well up.
constexpr int kGlyphLevel = 120;
/// The scene: one flat green quad over the middle of the screen, drawn by the static city.
constexpr float kSceneGreen[4] = {0.1f, 0.9f, 0.2f, 1.0f};
/// The panel behind the mission text: opaque blue.
constexpr float kPanelBlue[4] = {0.1f, 0.2f, 0.9f, 1.0f};
// Pixels added on each side of the measured text box, so that rounding or a glyph's soft edge does
// not count as text outside it.
constexpr int kBoxMargin = 3;
/// A colour shows where its channel stands this far above the other two.
constexpr int kDominance = 20;

/// The static city of the picture: a green quad.
class GreenCity final : public PortalVisibility
{
public:
    // Replaces the portal walk with a single quad. It covers the point (0.5, 0.25) of the screen,
    // which the first test samples once play resumes.
    void Draw(const Matrix44&, RenderView& view) override { DrawFlatQuad(view, 0.1f, 0.1f, 0.8f, 0.8f, kSceneGreen); }
};

/// Text table slot 0 holds the demo table.
class DemoTableSlots final : public TextTableSlots
{
public:
    int GetTableHandle(int slot) const override { return slot == 0 ? s_table : kNoTable; }
    // Static, so the slot object, the tests' text style and TearDown share one handle. SetUp fills
    // it once the table is loaded.
    static inline int32_t s_table = kNoTable;
};

// Requires all three channels, which keeps the scene and the panel out: both have a red of 0.1,
// about 25, far below 120. Coordinates must lie inside the frame, as they are cast to unsigned.
bool IsGlyph(const PresentedFrame& frame, int x, int y)
{
    const std::array<int, 3> rgb = PixelRgb(frame, uint32_t(x), uint32_t(y));
    return rgb[0] >= kGlyphLevel && rgb[1] >= kGlyphLevel && rgb[2] >= kGlyphLevel;
}

// Compares channels with each other, not with a fixed level. The scene's colour is about 25, 229,
// 51, and 229 exceeds both 45 and 71; white or grey fails because its channels are equal.
bool IsGreen(const PresentedFrame& frame, int x, int y)
{
    const std::array<int, 3> rgb = PixelRgb(frame, uint32_t(x), uint32_t(y));
    return rgb[1] > rgb[0] + kDominance && rgb[1] > rgb[2] + kDominance;
}

bool IsPanelBlue(const PresentedFrame& frame, int x, int y)
{
    const std::array<int, 3> rgb = PixelRgb(frame, uint32_t(x), uint32_t(y));
    return rgb[2] > rgb[0] + kDominance && rgb[2] > rgb[1] + kDominance;
}

/// The renderer as the game's service with the text renderer, a font bank, the demo table in
/// slot 0 and the in-game state over the green city.
class WorldTextPictureTest : public RendererPictureTest
{
protected:
    WorldTextPictureTest() : RendererPictureTest("WorldTextPicture", kWindowWidth, kWindowHeight) {}

    void SetUp() override
    {
        RendererPictureTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the set-up would go on without its base.
        if (HasFatalFailure())
            return;
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(WriteAsciiFontBank(kFontPixelHeight, bytes, error)) << error;
        m_files.Put("FONTS/FONT.BNK", bytes);
        ASSERT_TRUE(DemoTextData::BuildStringTable(0, bytes, error)) << error;
        m_files.Put("TEXT/GENERIC.TXT", bytes);

        ASSERT_TRUE(CreateDevice(m_renderer.GetRenderer()));
        ServiceTable[EService_RendererService] = static_cast<RendererService*>(&m_renderer);
        ServiceTable[EService_EventDispatcher] = &m_events;
        ServiceTable[EService_PlatformService] = &m_platform;
        m_platform.SetDisplayAspect(EDisplayAspect_SixteenByNine);
        ASSERT_NE(m_renderer.CreateDefaultRenderResource(m_pages), nullptr);
        m_text.SetPageResource(0, m_pages);
        // The page resource must already be in slot 0, and the call waits for the bank, so the
        // tests can measure and draw text at once.
        ASSERT_TRUE(m_text.AcquireFontBankAndWait(kFontPath));
        ServiceTable[EService_TextRenderer] = &m_text;
        ServiceTable[EService_StringTableManager] = &m_strings;
        DemoTableSlots::s_table = m_strings.LoadTable(kTablePath);
        ASSERT_GE(DemoTableSlots::s_table, 0);
        ServiceTable[EService_TextTableSlots] = &m_slots;
        ServiceTable[EWorldService_PortalVisibility] = static_cast<PortalVisibility*>(&m_city);
        ServiceTable[EWorldService_InGameState] = &m_state;
    }

    // GoogleTest also runs this after SetUp stopped at a failed assertion.
    void TearDown() override
    {
        // The flags outlive the fixture; resetting them keeps fast-forward from leaking into the
        // next test.
        GameFlowFlags::Get() = GameFlowFlags{};
        m_strings.UnloadTable(DemoTableSlots::s_table);
        // These entries point at the fixture's own objects, which are about to be destroyed.
        for (const int id : {int(EService_RendererService), int(EService_EventDispatcher), int(EService_PlatformService),
                             int(EService_TextRenderer), int(EService_StringTableManager), int(EService_TextTableSlots),
                             int(EWorldService_PortalVisibility), int(EWorldService_InGameState)})
            ServiceTable[id] = nullptr;
        // This mode covers the text renderer's shutdown and the release of its pages, and is put
        // back to normal before the renderer is destroyed.
        m_renderer.SetRenderMode(ERenderMode_ImmediateUnload);
        m_text.Shutdown();
        m_owned.reset();
        m_renderer.ReleaseRenderResource(m_pages);
        m_renderer.SetRenderMode(ERenderMode_Normal);
        m_ownedRenderer.reset();   // while the window and its context are still there
        RendererPictureTest::TearDown();
    }

    PresentedFrame Frame()
    {
        m_renderer.RenderFrame();
        m_renderer.RenderFrame();
        PresentedFrame frame;
        // EXPECT, because an ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(ReadPresentedFrame(frame));
        EXPECT_EQ(frame.m_width, uint32_t(kWindowWidth));
        return frame;
    }

    ServiceRegistryScope m_registry;
    // Held by pointer so that TearDown can destroy it at a chosen moment. It must be declared
    // before the reference below, which is bound by dereferencing it and dangles after the reset.
    std::unique_ptr<RendererServiceFacade> m_ownedRenderer = std::make_unique<RendererServiceFacade>();
    RendererServiceFacade& m_renderer = *m_ownedRenderer;
    EventDispatcher m_events;
    PlatformService m_platform;
    std::unique_ptr<TextRenderer> m_owned = std::make_unique<TextRenderer>();
    TextRenderer& m_text = *m_owned;
    StringTableManager m_strings;
    SpoolableRenderResource* m_pages = nullptr;
    DemoTableSlots m_slots;
    GreenCity m_city;
    InGameState m_state;
};
} // namespace

TEST_F(WorldTextPictureTest, WhileTheWorldFastForwardsOnlyTheCentredWaitingTextShows)
{
    InGameView view;
    view.Initialise(0, false);
    GameFlowFlags::Get().m_fastForward = true;
    const PresentedFrame waiting = Frame();

    TextStyle style;
    style.m_fontSlot = m_text.CurrentSlot();
    style.m_stringTable = DemoTableSlots::s_table;
    const TextExtent extent = m_text.MeasureStringIdText(false, style, DemoTextData::kWaitingId);
    ASSERT_GT(extent.m_width, 0.0f);
    // The extent is a fraction of the screen. A width of 0.25 gives 0.375 * 640 = 240, less the
    // margin 237, and on the right 400 + 3 = 403.
    const int left = int(std::floor((0.5f - 0.5f * extent.m_width) * kWindowWidth)) - kBoxMargin;
    const int right = int(std::ceil((0.5f + 0.5f * extent.m_width) * kWindowWidth)) + kBoxMargin;
    // The line starts at mid-height and grows downwards: a height of 0.0625 gives rows 237 up to
    // 273.
    const int top = int(std::floor(0.5f * kWindowHeight)) - kBoxMargin;
    const int bottom = int(std::ceil((0.5f + extent.m_height) * kWindowHeight)) + kBoxMargin;
    int inside = 0;
    int outside = 0;
    int green = 0;
    for (int y = 0; y < kWindowHeight; ++y)
        for (int x = 0; x < kWindowWidth; ++x)
        {
            // Counted before the glyph test skips the rest, so every pixel of the window is
            // checked for the scene.
            green += IsGreen(waiting, x, y) ? 1 : 0;
            if (!IsGlyph(waiting, x, y))
                continue;
            const bool inBox = x >= left && x < right && y >= top && y < bottom;
            (inBox ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 100) << "the waiting line's glyphs fill its centred box";
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(green, 0) << "nothing of the scene";

    // Rendering again with only the flag changed shows that the flag, not a scene that never
    // draws, kept the green away.
    GameFlowFlags::Get().m_fastForward = false;
    const PresentedFrame playing = Frame();
    EXPECT_TRUE(IsGreen(playing, kWindowWidth / 2, kWindowHeight / 4)) << "the game view shows the scene again";
}

TEST_F(WorldTextPictureTest, AQueuedMissionTextStandsOverItsPanel)
{
    std::copy(std::begin(kPanelBlue), std::end(kPanelBlue), HudPanelColour::Get().m_rgba);
    MissionTextDisplay texts;
    TextRef line;
    line.SetPlainText("GO");
    texts.Add(line, 5.0f, false);
    // Draws nothing but the mission text into its view, so the city takes no part in this hook's
    // drawing. It must outlive the view, which is destroyed below while the hook is still in
    // scope.
    struct TextHook final : RenderViewDrawHook
    {
        explicit TextHook(MissionTextDisplay& display) : m_display(display) {}
        void Draw(RenderView& view, const RenderViewport&, bool) override { m_display.Draw(&view); }
        MissionTextDisplay& m_display;
    } hook(texts);
    RenderView* view = nullptr;
    ASSERT_NE(m_renderer.CreateBackBufferView(view, &hook), nullptr);
    const PresentedFrame frame = Frame();
    m_renderer.DestroyView(view);
    // The panel colour is shared state, so it goes back to its default as soon as the picture is
    // taken.
    HudPanelColour::Get() = HudPanelColour{};

    // The text's box runs from (0.1, 0.34) across the screen less its margins; the panel fills it.
    const int boxLeft = int(MissionTextDisplay::kTextX * kWindowWidth);
    const int boxRight = int((MissionTextDisplay::kTextX + MissionTextDisplay::kBoxWidth) * kWindowWidth);
    // With the 0.34 given above this is row 163, and the scan below covers rows 143 to 202.
    const int textY = int(MissionTextDisplay::kTextY * kWindowHeight);
    const int panelTop = int((MissionTextDisplay::kTextY - MissionTextDisplay::kPanelRaise) * kWindowHeight);
    int glyphs = 0;
    int glyphsOffCentre = 0;
    int panel = 0;
    for (int y = textY - 20; y < textY + 40; ++y)
        for (int x = 0; x < kWindowWidth; ++x)
        {
            if (IsGlyph(frame, x, y))
            {
                ++glyphs;
                // Glyphs may reach 40 pixels either side of the middle, columns 280 to 360, which
                // leaves room for the two letters but not for text aligned to the box's left edge.
                glyphsOffCentre += std::abs(x - kWindowWidth / 2) > 40 ? 1 : 0;
            }
            panel += IsPanelBlue(frame, x, y) ? 1 : 0;
        }
    EXPECT_GT(glyphs, 20) << "the text's glyphs, centred in its box";
    EXPECT_EQ(glyphsOffCentre, 0);
    EXPECT_GT(panel, 1000) << "its panel behind it";
    // The probes stand two or three pixels off each edge to allow for rounding: with the left edge
    // at 64, column 66 must be blue and column 61 must not.
    EXPECT_TRUE(IsPanelBlue(frame, boxLeft + 2, panelTop + 2)) << "the panel's top left corner";
    EXPECT_TRUE(IsPanelBlue(frame, boxRight - 3, textY + 2)) << "its right edge";
    EXPECT_FALSE(IsPanelBlue(frame, boxLeft - 3, textY + 2)) << "nothing left of the box";
    EXPECT_FALSE(IsPanelBlue(frame, boxLeft + 2, panelTop - 3)) << "nothing above the panel";
    EXPECT_FALSE(IsPanelBlue(frame, boxLeft + 2, textY + 60)) << "and it ends below the text";
}
