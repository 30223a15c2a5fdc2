// The in-game view, the mission text display, the text references and the game's generator.
#include "tests/support/characters/IdleCharacter.h"
#include "core/app/views/ViewportFractions.h"
#include "core/app/timing/GameClock.h"
#include "core/platform/PlatformService.h"
#include "core/time/EventDispatcher.h"
#include "platform/null/NullWindowSystem.h"
#include "render/core/RenderParameters.h"
#include "render/core/Renderer.h"
#include "render/services/RendererServiceFacade.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/PackedEffectFiles.h"
#include "tests/world/WorldFrameFixture.h"
#include "world/GameRandom.h"
#include "world/GameWorld.h"
#include "world/frame/InGameView.h"
#include "world/MissionTextDisplay.h"
#include "world/Spooling/TextTableChunkManager.h"
#include "world/seams/ViewSeams.h"

#include <cstring>

// ---- Viewport fractions ----------------------------------------------------------------------

struct FractionCase
{
    const char* m_name;
    int m_aspect;
    // In the first two modes 0.125 above and 0.75 of picture leave another 0.125 below, so the
    // picture is centred.
    float m_top;
    float m_height;
};

class ViewportFractionTest : public testing::TestWithParam<FractionCase>
{
protected:
    // The slot's earlier content is saved before the body overwrites it, and the destructor puts
    // it back, so this fixture leaves the table as it found it.
    ViewportFractionTest() : m_previous(ServiceTable[EService_PlatformService])
    {
        ServiceTable[EService_PlatformService] = &m_platform;
    }
    ~ViewportFractionTest() override { ServiceTable[EService_PlatformService] = m_previous; }
    void* m_previous;
    PlatformService m_platform;
};

TEST_P(ViewportFractionTest, FullHeightOnlyInDisplayModeTwo)
{
    m_platform.SetDisplayAspect(GetParam().m_aspect);
    // Exact comparison is fine, since 0.125, 0.75, 0 and 1 all have exact float values.
    EXPECT_EQ(GetViewportTopFraction(), GetParam().m_top);
    EXPECT_EQ(GetViewportHeightFraction(), GetParam().m_height);
}

INSTANTIATE_TEST_SUITE_P(DisplayModes, ViewportFractionTest,
                         testing::Values(FractionCase{"FourByThree", 0, 0.125f, 0.75f},
                                         FractionCase{"Letterbox", 1, 0.125f, 0.75f},
                                         FractionCase{"SixteenByNine", 2, 0.0f, 1.0f}),
                         [](const testing::TestParamInfo<FractionCase>& entry) { return std::string(entry.param.m_name); });

// ---- The in-game view ------------------------------------------------------------------------

namespace
{
/// The renderer on the null backends with a window, the dispatcher and the platform in the table.
class InGameViewTest : public WorldFrameFixture
{
protected:
    // Each step builds on the one before: the effect files are in place and the window class is
    // registered before the window is made, and the renderer has its window before it creates the
    // device. A failed assertion here skips the test body.
    void SetUp() override
    {
        ASSERT_TRUE(m_files.IsReady());
        std::string error;
        ASSERT_TRUE(PutPackedEffects(m_files, error)) << error;
        // The downcast holds because the file scope was set up for the null backend.
        auto& windows = static_cast<NullWindowSystem&>(GetPlatform()->GetWindowSystem());
        windows.RegisterWindowClass("InGameView", 0, nullptr);
        SetRendererWindow(windows.CreateMainWindow("InGameView", "View", 640, 480));
        ASSERT_TRUE(m_renderer.CreateDevice());
        // The table holds untyped pointers, so the cast to the service base comes first. The base
        // may lie at another address than the facade itself.
        ServiceTable[EService_RendererService] = static_cast<RendererService*>(&m_renderer);
        ServiceTable[EService_EventDispatcher] = &m_events;
        ServiceTable[EService_PlatformService] = &m_platform;
        RegisterRecording<RecordingCharacters, CharacterManagerService, 114>();
    }
    void TearDown() override
    {
        // Runs before the members are destroyed, so the table never points at a dead service.
        for (const int id : {int(EService_RendererService), int(EService_EventDispatcher), int(EService_PlatformService)})
            ServiceTable[id] = nullptr;
        SetRendererWindow(nullptr);
    }

    FileSystemTestScope m_files{EPlatformBackend_Null};
    RendererServiceFacade m_renderer;
    EventDispatcher m_events;
    PlatformService m_platform;
};
} // namespace

TEST_F(InGameViewTest, InitialiseMakesThePlacedMainViewAndBindsTheZoomSettings)
{
    InGameView view;
    view.Initialise(0, false);
    ASSERT_NE(view.GetView(), nullptr);
    // Initialising does not enter the play mode yet. That takes a number of drawn game frames.
    EXPECT_NE(m_renderer.GetRenderMode(), InGameView::kPlayRenderMode);
    EXPECT_EQ(view.GetView()->GetViewportY(), 0.125f);
    EXPECT_EQ(view.GetView()->GetViewportHeight(), 0.75f);
    EXPECT_TRUE(view.AreVisualsShown());
    // The settings are one shared object and the renderer is given the addresses of its fields, so
    // the checks below compare pointers and not values.
    LevelZoomSettings& zoom = LevelZoomSettings::Get();
    EXPECT_EQ(m_renderer.GetBoundParameter(24), &zoom.m_speedAmount);
    EXPECT_EQ(m_renderer.GetBoundParameter(22), zoom.m_colour);
    EXPECT_EQ(m_renderer.GetBoundParameter(20), &zoom.m_radius);

    // Changed after the binding and without telling the renderer. The next frame has to fetch the
    // new value through the bound pointer.
    zoom.m_radius = 2.5f;
    m_renderer.RenderFrame();
    EXPECT_EQ(GetRenderParameterBlock().GetFloat(20), 2.5f) << "read from its value every frame";
    // The settings outlive this test, so the radius is put back to zero for the others.
    zoom.m_radius = 0.0f;
}

TEST_F(InGameViewTest, TheViewEventsTakeTheWorldAwayAndPutItBack)
{
    InGameView view;
    view.Initialise(0, false);
    // The argument reads the other way round from the event's name: false hides the world and true
    // shows it again.
    m_events.Post("suspendvisuals false");
    EXPECT_FALSE(view.AreVisualsShown());
    m_events.Post("suspendvisuals true");
    EXPECT_TRUE(view.AreVisualsShown());
    m_events.Post("ingamemenu_enter");
    EXPECT_TRUE(view.IsMenuOpen());
    m_events.Post("ingamemenu_leave");
    EXPECT_FALSE(view.IsMenuOpen());
    // The aspect is set before the event is posted, since the event makes the view take the
    // fractions for the current mode, here 0 and 1.
    m_platform.SetDisplayAspect(EDisplayAspect_SixteenByNine);
    m_events.Post("update_viewports");
    EXPECT_EQ(view.GetView()->GetViewportY(), 0.0f);
    EXPECT_EQ(view.GetView()->GetViewportHeight(), 1.0f);
}

TEST_F(InGameViewTest, WhileTheWorldFastForwardsOnlyTheWaitingTextIsDrawn)
{
    InGameView view;
    view.Initialise(0, false);
    // This flag is shared as well. It is cleared further down, both for the second half of the
    // test and for later tests.
    GameFlowFlags::Get().m_fastForward = true;
    for (int frame = 0; frame < 6; ++frame)
        m_renderer.RenderFrame();
    // Six frames are more than the four that end the start mode, so a count that included waiting
    // frames would already have switched the render mode.
    EXPECT_EQ(view.GetWaitingFrames(), 6u);
    EXPECT_EQ(view.GetGameViewFrames(), 0u);
    EXPECT_NE(m_renderer.GetRenderMode(), InGameView::kPlayRenderMode) << "waiting frames are not counted";

    GameFlowFlags::Get().m_fastForward = false;
    // Three game frames, one short of the switch. The single frame after them is the fourth.
    for (int frame = 0; frame < 3; ++frame)
        m_renderer.RenderFrame();
    EXPECT_NE(m_renderer.GetRenderMode(), InGameView::kPlayRenderMode);
    m_renderer.RenderFrame();
    EXPECT_EQ(m_renderer.GetRenderMode(), InGameView::kPlayRenderMode) << "the fourth game frame ends the start mode";
    EXPECT_EQ(view.GetGameViewFrames(), 4u);
}

// ---- Text references -------------------------------------------------------------------------

namespace
{
// Named constants, so that both sides of a pair can hold the same address, which the pointer form
// is compared by.
const char* const kStringA = "a";
const char* const kStringB = "b";

TextRef Localised(int32_t id, int32_t key)
{
    TextRef ref;
    // The id has to come before the key, because setting an id resets the table key to -1.
    ref.SetTextId(id);
    ref.SetTableKey(key);
    return ref;
}

TextRef Plain(const char* text)
{
    TextRef ref;
    ref.SetPlainText(text);
    return ref;
}

TextRef PointerOnly(const char* text)
{
    TextRef ref;
    ref.SetTextPointer(text);
    return ref;
}

struct EqualityCase
{
    const char* m_name;
    TextRef m_left;
    TextRef m_right;
    bool m_equal;
};

class TextRefEqualityTest : public testing::TestWithParam<EqualityCase>
{
};
} // namespace

TEST_P(TextRefEqualityTest, EntriesCompareByIdAndOtherFormsByTheirStrings)
{
    EXPECT_EQ(GetParam().m_left == GetParam().m_right, GetParam().m_equal);
}

// The table key takes no part in comparing two entries: id 4 in tables 1 and 2 is equal. The
// pointer and plain forms match each other when they hold the same string, and that pair is listed
// in both directions because the operator is called on the left side only.
INSTANTIATE_TEST_SUITE_P(
    Pairs, TextRefEqualityTest,
    testing::Values(EqualityCase{"SameIdOtherTables", Localised(4, 1), Localised(4, 2), true},
                    EqualityCase{"OtherIds", Localised(4, 1), Localised(5, 1), false},
                    EqualityCase{"PlainSameString", Plain(kStringA), Plain(kStringA), true},
                    EqualityCase{"PlainOtherStrings", Plain(kStringA), Plain(kStringB), false},
                    EqualityCase{"LocalisedAgainstPlain", Localised(2, 1), Plain(kStringA), false},
                    EqualityCase{"PointersCompareByAddress", PointerOnly(kStringA), PointerOnly(kStringA), true},
                    EqualityCase{"PointerAgainstPlainOfTheSameString", PointerOnly(kStringA), Plain(kStringA), true},
                    EqualityCase{"PlainAgainstPointerOfTheSameString", Plain(kStringA), PointerOnly(kStringA), true},
                    EqualityCase{"NoneAndNone", TextRef{}, TextRef{}, true},
                    EqualityCase{"NoneAgainstPointer", TextRef{}, PointerOnly(kStringA), false}),
    [](const testing::TestParamInfo<EqualityCase>& entry) { return std::string(entry.param.m_name); });

TEST(TextRefForms, EachFormAnswersItsPartsAndSettingAnIdClearsTheRest)
{
    const TextRef plain = Plain(kStringA);
    // The plain form is marked by -2 in both the id and the key, while a cleared reference answers
    // -1 for its id.
    EXPECT_EQ(plain.GetTextId(), -2);
    EXPECT_EQ(plain.GetTableKey(), -2);
    // Compares addresses, so it also shows that the reference keeps the caller's pointer. The
    // string must therefore outlive the reference.
    EXPECT_EQ(plain.GetPlainString(), kStringA);
    EXPECT_FALSE(plain.IsLocalised());
    EXPECT_EQ(PointerOnly(kStringA).GetPlainString(), nullptr) << "only the plain form has a plain string";
    EXPECT_EQ(PointerOnly(kStringA).GetPlainText(), kStringA);

    // Starts from the plain form so that there is a string for SetTextId to clear.
    TextRef ref = Plain(kStringA);
    ref.SetTextId(7);
    EXPECT_EQ(ref.GetPlainText(), nullptr);
    EXPECT_EQ(ref.GetTableKey(), -1);
    // Being localised takes both parts: an id alone, with the key still at -1, is not enough.
    EXPECT_FALSE(ref.IsLocalised()) << "no table key yet";
    ref.SetTableKey(3);
    EXPECT_TRUE(ref.IsLocalised());
    TextRef copy;
    copy.CopyFrom(ref);
    EXPECT_EQ(copy.GetTableKey(), 3);
    copy.Clear();
    EXPECT_EQ(copy.GetTextId(), -1);
    EXPECT_EQ(copy.GetPlainText(), nullptr);
}

// ---- The mission text display ------------------------------------------------------------------

namespace
{
class DeadCharacter : public IdleCharacter
{
public:
    bool IsDead() const override { return m_dead; }
    // Can be switched during a test, so that the same character can die and come back to life.
    bool m_dead = true;
};

class PlayerWith : public PlayerObject
{
public:
    explicit PlayerWith(CharacterInterface* character) : m_character(character) {}
    CharacterInterface* GetCharacter() override { return m_character; }
    // Not owned: the test keeps the character alive for as long as the player is used.
    CharacterInterface* m_character;
};

class KeyedTables : public TextTableChunkManager
{
public:
    // Key 12 is the only one with a loaded table, number 5. Any other key, such as 13, stands for
    // a table that is not loaded.
    int32_t FindTable(int32_t key) const override { return key == 12 ? 5 : kNoTable; }
};

class MissionTextTest : public WorldFrameFixture
{
protected:
    MissionTextTest()
    {
        ServiceTable[EService_EventDispatcher] = &m_events;
        ServiceTable[EService_GameClock] = &m_clock;
        m_clock = GameClock{0.0f, 0};
        // Registered last, once the clock and the dispatcher whose events the display reacts to
        // are in the table.
        m_texts.Register();
    }
    ~MissionTextTest() override
    {
        ServiceTable[EService_EventDispatcher] = nullptr;
        ServiceTable[EService_GameClock] = nullptr;
        // Only some tests fill this slot and the next, with objects local to the test body, so
        // they are emptied here for all.
        ServiceTable[EWorldService_GameWorld] = nullptr;
        ServiceTable[EWorldService_TextTableChunkManager] = nullptr;
    }

    // The world clock runs at 120 ticks a second, and the half rounds to the nearest tick: 1.75
    // seconds are 210 ticks.
    void AdvanceSeconds(float seconds) { m_clock.m_worldTickCount += int32_t(seconds * 120.0f + 0.5f); }

    // Each call counts as one drawn frame and moves the death fade on, so a call inside a check
    // must be counted too. The frame is returned by value, which rules out a fatal assertion here.
    MissionTextFrame Frame()
    {
        MissionTextFrame frame;
        EXPECT_TRUE(m_texts.PrepareFrame(frame));
        return frame;
    }

    EventDispatcher m_events;
    GameClock m_clock{};
    MissionTextDisplay m_texts;
};
} // namespace

TEST_F(MissionTextTest, TheSixthTextDropsTheOldestAndTheFrontIsDrawn)
{
    const char* const texts[] = {"one", "two", "three", "four", "five", "six"};
    for (const char* text : texts)
        m_texts.Add(Plain(text), 5.0f, false);
    // Six were added and five are kept: adding "six" pushed out "one", which leaves "two" in
    // front.
    ASSERT_EQ(m_texts.GetCount(), 5);
    EXPECT_TRUE(m_texts.IsFront(Plain(texts[1])));
    EXPECT_STREQ(Frame().m_argument, "two");
    m_texts.Remove(Plain(texts[1]));
    EXPECT_STREQ(Frame().m_argument, "three");
}

TEST_F(MissionTextTest, AnExpiredTimedEntryStaysInFrontAtAlphaZeroUntilRemoved)
{
    m_texts.Add(Plain(kStringA), 2.0f, true);
    m_texts.Add(Plain(kStringB), 2.0f, false);
    EXPECT_FLOAT_EQ(Frame().m_textAlpha, 1.0f);
    // At 1.75 of 2 seconds a quarter second is left of the half-second fade, so the alpha is 0.25
    // / 0.5 = 0.5.
    AdvanceSeconds(1.75f);
    EXPECT_NEAR(Frame().m_textAlpha, 0.5f, 1e-4f) << "fading over its last half second";
    // Now 11.75 seconds in, far past the end. Expiry only hides the entry and does not take it out
    // of the queue, so it keeps the second text from being drawn.
    AdvanceSeconds(10.0f);
    const MissionTextFrame expired = Frame();
    EXPECT_STREQ(expired.m_argument, kStringA) << "still in front";
    EXPECT_EQ(expired.m_textAlpha, 0.0f);
    EXPECT_EQ(expired.m_panelAlpha, 0.0f);
    m_texts.Remove(Plain(kStringA));
    EXPECT_STREQ(Frame().m_argument, kStringB);
}

TEST_F(MissionTextTest, TheTextFadesOverThirtyFramesAfterDeathAndComesBackWhenTheCharacterLives)
{
    DeadCharacter character;
    PlayerWith player(&character);
    GameWorld world;
    world.SetPlayer(&player);
    ServiceTable[EWorldService_GameWorld] = &world;
    m_texts.Add(Plain(kStringA), 5.0f, false);
    // The character is alive for the first frame, so the fade begins from full alpha.
    character.m_dead = false;
    EXPECT_EQ(Frame().m_textAlpha, 1.0f);
    character.m_dead = true;
    // Fourteen frames here and the fifteenth inside the check: 1 - 15 / 30 = 0.5.
    for (int frame = 1; frame < 15; ++frame)
        Frame();
    EXPECT_NEAR(Frame().m_textAlpha, 0.5f, 1e-5f);
    // Frames 16 to 29, with the thirtieth inside the check. A tolerance is used there because the
    // steps may leave a small remainder, while the frame after it must give exactly 0.
    for (int frame = 16; frame < 30; ++frame)
        Frame();
    EXPECT_NEAR(Frame().m_textAlpha, 0.0f, 1e-5f) << "gone after thirty frames";
    EXPECT_EQ(Frame().m_textAlpha, 0.0f);
    character.m_dead = false;
    // Full alpha returns in a single frame, without fading in.
    EXPECT_EQ(Frame().m_textAlpha, 1.0f);
    world.ClearPlayer();
}

TEST_F(MissionTextTest, TheTextFallsBackFromTheTableToThePlainStringThePointerAndTheFixedText)
{
    // The entry names id 9 under table key 12 and carries no string of its own, so without a table
    // only the fixed text is left.
    m_texts.Add(Localised(9, 12), 5.0f, false);
    MissionTextFrame frame = Frame();
    EXPECT_STREQ(frame.m_format, "%s") << "no table manager: no table";
    EXPECT_STREQ(frame.m_argument, kNoStringText);

    KeyedTables tables;
    ServiceTable[EWorldService_TextTableChunkManager] = &tables;
    // The same queued entry is looked up again on every frame, so it changes to the table text as
    // soon as the manager is present: key 12 gives table 5.
    frame = Frame();
    EXPECT_STREQ(frame.m_format, "%t");
    EXPECT_EQ(frame.m_table, 5);
    EXPECT_EQ(frame.m_stringId, 9);

    // Only the front entry is drawn, so the queue is emptied before the next form is tried.
    m_texts.Clear();
    TextRef unloaded = Localised(9, 13);
    // Set after the id, which would clear the pointer. The entry keeps its id and key and uses
    // this string while its table cannot be found.
    unloaded.SetTextPointer(kStringB);
    m_texts.Add(unloaded, 5.0f, false);
    EXPECT_STREQ(Frame().m_argument, kStringB) << "the table is not loaded: the pointer's string";

    m_texts.Clear();
    m_texts.Add(Plain(kStringA), 5.0f, false);
    EXPECT_STREQ(Frame().m_format, "%s");
    EXPECT_STREQ(Frame().m_argument, kStringA);
}

TEST_F(MissionTextTest, TheMissionEventsEmptyTheQueue)
{
    // Two entries are queued for each event, so that emptying the queue differs from removing just
    // the front one.
    for (const char* event : {"complete", "fail", "restart", "missionend"})
    {
        m_texts.Add(Plain(kStringA), 1.0f, false);
        m_texts.Add(Plain(kStringB), 1.0f, false);
        m_events.Post(event);
        EXPECT_EQ(m_texts.GetCount(), 0) << event;
    }
    m_texts.Add(Plain(kStringA), 1.0f, false);
    // Begins with the name of an event that does clear the queue, which shows that names are
    // matched whole and not by their beginning.
    m_events.Post("completed");
    EXPECT_EQ(m_texts.GetCount(), 1) << "other events leave it";
}

TEST(GameRandomTest, DrawsAsAGeneratorSeededWith123435)
{
    // Not seeded by the test, so the generator has to start with its own seed.
    GameRandom game;
    RandomGenerator reference;
    reference.Seed(123435);
    // Both generators advance once per round, so a single differing draw would show which position
    // in the sequence went wrong.
    for (int draw = 0; draw < 8; ++draw)
        EXPECT_EQ(game.Next(), reference.Next()) << "draw " << draw;
}
