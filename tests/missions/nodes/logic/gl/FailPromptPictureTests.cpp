// The fail node's retry prompt on the OpenGL device: the demo HUD's item 87 shows "Retry? 8" as the
// prompt opens, 7 a second later (only the digit's cell changes), and nothing once F9 is pressed.
#include "control/input/InputActionDomain.h"
#include "control/input/InputActionMap.h"
#include "core/input/InputService.h"
#include "core/platform/PlatformService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/text/StringTableManager.h"
#include "core/text/TextRenderer.h"
#include "core/time/EventDispatcher.h"
#include "missions/nodes/logic/FailMissionNode.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "render/resources/SpoolableRenderResource.h"
#include "render/services/RendererServiceFacade.h"
#include "tests/missions/nodes/logic/LogicNodeFixtures.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/gl/RendererPictureFixture.h"
#include "tools/content/DemoHudData.h"
#include "ui/hud/HudItemSet.h"
#include "ui/hud/OverlayItem.h"
#include "ui/hud/OverlayManager.h"
#include "ui/hud/OverlaySet.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;
constexpr const char* kFontPath = "FONTS\\FONT.BNK";
constexpr uint32_t kFontPixelHeight = 20;
constexpr const char* kTablePath = "TEXT\\OVERLAYS.TXT";
constexpr uint8_t kRestartKey = 67; // F9
/// A lit pixel of the white prompt: every channel well up.
constexpr int kGlyphLevel = 120;
/// The prompt's line: the rows round its place on the screen.
constexpr int kBandTop = int(0.42f * kWindowHeight) - 40;
// 0.42 of 480 is 201.6, cut to 201, so the band runs from row 161 up to but not including row 261.
constexpr int kBandBottom = int(0.42f * kWindowHeight) + 60;

/// The "Now" HUD as the content builder writes it, its prompt reading the overlay texts' table.
class PromptOverlays final : public OverlayManager
{
public:
    // Builds the overlay file in memory and reads the set from it, then the HUD from the set. The
    // table must be loaded beforehand, as its number is written into the prompt; false means that
    // the file, the set or the prompt item failed.
    bool Read(int32_t table)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!DemoHudData::BuildOverlayFile(TAMSOL_DATA_SRC_DIR, 1, bytes, error) ||
            !m_set.ReadImage(bytes.data(), bytes.size()))
            return false;
        m_hud.Build(m_set, 1);
        OverlayItem* const prompt = Prompt();
        if (prompt == nullptr)
            return false;
        // The set's own load names the overlay texts' table; read from memory it has none.
        prompt->m_stringTable = table;
        return true;
    }
    HudItemSet* GetHudItemSet() override { return &m_hud; }
    // Looks the item up by the number the fail node uses; null when the set has no such text item.
    OverlayItem* Prompt() { return m_set.FindText(FailMissionNode::kPromptItem); }

    // Declared before m_hud, which is built from it, so it is destroyed after it.
    OverlaySet m_set;
    HudItemSet m_hud;
};

/// Draws the prompt item as the overlay set draws its visible items.
class PromptHook final : public RenderViewDrawHook
{
public:
    explicit PromptHook(PromptOverlays& overlays) : m_overlays(overlays) {}
    void Draw(RenderView& view, const RenderViewport&, bool) override
    {
        const OverlayItem* const prompt = m_overlays.Prompt();
        // Both the item and its group must be visible. A hidden prompt therefore leaves the frame
        // without lit pixels, which is what the test counts before the start and after the retry.
        if (prompt != nullptr && prompt->m_visible && m_overlays.m_set.IsGroupVisible(prompt->m_group))
            m_overlays.m_set.DrawItem(view, *prompt);
    }
    PromptOverlays& m_overlays;
};

bool IsLit(const PresentedFrame& frame, int x, int y)
{
    // All three channels must reach the level: (200, 200, 90) is not lit, so a strongly coloured
    // pixel does not pass for white text.
    const std::array<int, 3> rgb = PixelRgb(frame, uint32_t(x), uint32_t(y));
    return rgb[0] >= kGlyphLevel && rgb[1] >= kGlyphLevel && rgb[2] >= kGlyphLevel;
}

class FailPromptPictureTest : public RendererPictureTest
{
protected:
    FailPromptPictureTest() : RendererPictureTest("FailPromptPicture", kWindowWidth, kWindowHeight) {}

    void SetUp() override
    {
        RendererPictureTest::SetUp();
        // A fatal failure in the base's SetUp returns only from that function, so it has to be
        // asked for here before the renderer is used.
        if (HasFatalFailure())
            return;
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(WriteAsciiFontBank(kFontPixelHeight, bytes, error)) << error;
        // Stored under a forward slash, while kFontPath asks for the same file with a backslash;
        // the table file below is handled alike.
        m_files.Put("FONTS/FONT.BNK", bytes);
        ASSERT_TRUE(DemoHudData::BuildTextTable(0, bytes, error)) << error;
        m_files.Put("TEXT/OVERLAYS.TXT", bytes);

        ASSERT_TRUE(CreateDevice(m_renderer.GetRenderer()));
        ServiceTable[EService_RendererService] = static_cast<RendererService*>(&m_renderer);
        ServiceTable[EService_EventDispatcher] = &m_events;
        ServiceTable[EService_PlatformService] = &m_platform;
        ASSERT_NE(m_renderer.CreateDefaultRenderResource(m_pages), nullptr);
        // The font bank is loaded only after the text renderer has its page resource, and that
        // resource needs the device created above.
        m_text.SetPageResource(0, m_pages);
        ASSERT_TRUE(m_text.AcquireFontBankAndWait(kFontPath));
        ServiceTable[EService_TextRenderer] = &m_text;
        ServiceTable[EService_StringTableManager] = &m_strings;
        m_table = m_strings.LoadTable(kTablePath);
        ASSERT_GE(m_table, 0);
        // Comes after LoadTable, because Read() puts the table's number into the prompt item.
        ASSERT_TRUE(m_overlays.Read(m_table));
        ServiceTable[EService_OverlayManager] = &m_overlays;

        // F9 is the restart action of the in-game actions, read from the keyboard.
        std::memcpy(&m_savedBindings, &GetGlobalBindingTable(), sizeof m_savedBindings);
        // The bindings are global and outlive this test. The copy just taken is what TearDown
        // writes back, so the reset and the F9 binding do not reach other tests.
        GetGlobalActionMap().ResetDomain(EInputDomain_Simulation);
        GetGlobalActionMap().SetButtonBinding(EInputDomain_Simulation, "RestartMission", kRestartKey, 0x8001);
        SetService<InputService>(EService_InputService, &m_input);
        ASSERT_TRUE(m_input.Start());
        m_simulation.Reset();
        ServiceTable[EService_SimulationActionFlags] = &m_simulation;

        auto tree = std::make_unique<StatusKeepingTree>();
        // Status 5 is the one a mission's start sets, so the fail node finds its mission running.
        tree->m_statuses[kMissionId] = 5;
        InstallMissionProgressTree(std::move(tree));
        m_system = std::make_unique<MissionSystemService>();
        MissionSpec spec;
        spec.m_id = kMissionId;
        // The comment node takes index 0 and puts the fail node at index 1, where Fail() looks for
        // it.
        spec.m_nodes = {LogicNode("MNTYPE_COMMENT"), LogicNode("MNTYPE_FAIL_MISSION")};
        m_mission = ActivateMission(*m_system, spec, m_data);
        ASSERT_NE(m_mission, nullptr);
    }

    void TearDown() override
    {
        // The mission system goes first, while the tree, the input and the services its nodes may
        // use are still in place.
        m_system.reset();
        InstallMissionProgressTree(nullptr);
        m_input.Stop();
        SetService<InputService>(EService_InputService, nullptr);
        std::memcpy(&GetGlobalBindingTable(), &m_savedBindings, sizeof m_savedBindings);
        m_strings.UnloadTable(m_table);
        for (const int id : {int(EService_RendererService), int(EService_EventDispatcher), int(EService_PlatformService),
                             int(EService_TextRenderer), int(EService_StringTableManager),
                             int(EService_OverlayManager), int(EService_SimulationActionFlags)})
            ServiceTable[id] = nullptr;
        // The text renderer draws from m_pages, so it is shut down and destroyed before the pages
        // are released, and the renderer goes last. The special mode covers just these releases
        // and is set back while the renderer still exists.
        m_renderer.SetRenderMode(ERenderMode_ImmediateUnload);
        m_text.Shutdown();
        m_ownedText.reset();
        m_renderer.ReleaseRenderResource(m_pages);
        m_renderer.SetRenderMode(ERenderMode_Normal);
        m_ownedRenderer.reset();
        RendererPictureTest::TearDown();
    }

    FailMissionNode* Fail() const
    {
        // Gives null if the node at index 1 is of another class, so a changed node list shows up
        // at the first use.
        return dynamic_cast<FailMissionNode*>(m_mission->Nodes().GetNodeList()->Get(1));
    }
    void Steps(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            // The action flags are refreshed before the nodes run, so a key already taken in by
            // the input service counts in the same step.
            m_simulation.UpdateInGameActions();
            m_system->UpdateNodes(*m_mission);
        }
    }
    PresentedFrame Frame()
    {
        // The view is given the address of this local hook, so it is destroyed before the function
        // returns.
        PromptHook hook(m_overlays);
        RenderView* view = nullptr;
        // The checks here are EXPECT because an ASSERT can't be used in a function that returns a
        // value; after a failure the caller still gets a frame.
        EXPECT_NE(m_renderer.CreateBackBufferView(view, &hook), nullptr);
        m_renderer.RenderFrame();
        m_renderer.RenderFrame();
        PresentedFrame frame;
        EXPECT_TRUE(ReadPresentedFrame(frame));
        m_renderer.DestroyView(view);
        return frame;
    }

    static constexpr uint16_t kMissionId = 20;
    ServiceRegistryScope m_registry;
    // Held through a pointer so that TearDown can choose the moment of destruction. m_renderer and
    // m_text are references to the owned objects and must not be used once those are reset.
    std::unique_ptr<RendererServiceFacade> m_ownedRenderer = std::make_unique<RendererServiceFacade>();
    RendererServiceFacade& m_renderer = *m_ownedRenderer;
    EventDispatcher m_events;
    PlatformService m_platform;
    std::unique_ptr<TextRenderer> m_ownedText = std::make_unique<TextRenderer>();
    TextRenderer& m_text = *m_ownedText;
    StringTableManager m_strings;
    SpoolableRenderResource* m_pages = nullptr;
    int32_t m_table = -1;
    PromptOverlays m_overlays;
    InputService m_input;
    InputBindingTable m_savedBindings{};
    SimulationActionFlags m_simulation;
    std::unique_ptr<MissionSystemService> m_system;
    std::vector<std::vector<uint8_t>> m_data;
    MissionInstance* m_mission = nullptr;
};

TEST_F(FailPromptPictureTest, ThePromptShowsEightThenSevenInTheDigitsCellAndGoesOnTheRestartKey)
{
    // Taken before the node starts, as the proof that the lit pixels found later belong to the
    // prompt.
    const PresentedFrame before = Frame();
    Fail()->Start();
    const PresentedFrame eight = Frame();
    // A second is 120 steps, and the count changes at the first step past it, so 121 steps lead
    // from 8 to 7.
    Steps(121);
    ASSERT_EQ(Fail()->GetShown(), 7);
    const PresentedFrame seven = Frame();
    // Nothing before the prompt; its line afterwards, and nothing outside the line's rows.
    int litBefore = 0;
    int outside = 0;
    // The edges start crossed over: if no pixel in the band is lit, right stays at -1 and left at
    // 640, and the ASSERT_GT below stops the test before they are used.
    int left = kWindowWidth;
    int right = -1;
    for (int y = 0; y < kWindowHeight; ++y)
        for (int x = 0; x < kWindowWidth; ++x)
        {
            litBefore += IsLit(before, x, y) ? 1 : 0;
            if (!IsLit(eight, x, y))
                continue;
            if (y < kBandTop || y >= kBandBottom)
            {
                ++outside;
                continue;
            }
            left = std::min(left, x);
            right = std::max(right, x);
        }
    EXPECT_EQ(litBefore, 0);
    EXPECT_EQ(outside, 0);
    ASSERT_GT(right, left) << "the prompt's line is drawn";
    EXPECT_NEAR((left + right) / 2, kWindowWidth / 2, 24) << "centred";

    // From 8 to 7 only the last cell of the line changes: "Retry? " stays as it was.
    const int digitCell = left + (right - left) * 3 / 4;
    int changed = 0;
    int changedBeforeTheDigit = 0;
    for (int y = kBandTop; y < kBandBottom; ++y)
        for (int x = 0; x < kWindowWidth; ++x)
            if (IsLit(eight, x, y) != IsLit(seven, x, y))
            {
                ++changed;
                // Three quarters across lies safely before the last of the line's eight
                // characters. With left 280 and right 360 the limit is 340, while the eighth cell
                // of ten pixels starts at about 350.
                changedBeforeTheDigit += x < digitCell ? 1 : 0;
            }
    // The lower bound shows that the digit was really redrawn; without it two equal frames would
    // pass the check on the rest of the line.
    EXPECT_GT(changed, 10) << "the digit's cell differs";
    EXPECT_EQ(changedBeforeTheDigit, 0);

    // F9: the prompt goes.
    static_cast<ScriptedKeyboardMouseDevice&>(GetPlatform()->GetKeyboardMouse()).QueueKey(kRestartKey, true);
    // The queued key reaches the input service only through this update; it has to come before the
    // steps, which turn it into the restart action.
    m_input.Update();
    Steps(2);
    EXPECT_FALSE(Fail()->IsRegistered()) << "retried";
    const PresentedFrame gone = Frame();
    // Counted over the whole window and not just the band, so a prompt left anywhere on the screen
    // would be found.
    int litGone = 0;
    for (int y = 0; y < kWindowHeight; ++y)
        for (int x = 0; x < kWindowWidth; ++x)
            litGone += IsLit(gone, x, y) ? 1 : 0;
    EXPECT_EQ(litGone, 0);
}
} // namespace
