// The tutorial boxes on the main ticker with the real world speed, sound manager and input (the box
// queue holds the world still between boxes and gives it back when the last goes, however it goes),
// and the sound node's bank time-out.
#include "control/input/InputActionDomain.h"
#include "control/input/InputActionMap.h"
#include "core/app/timing/GameSpeed.h"
#include "core/app/views/RendererService.h"
#include "core/input/InputActionHandle.h"
#include "core/input/InputActions.h"
#include "core/app/views/ScreenRectangleRenderer.h"
#include "core/input/InputService.h"
#include "core/platform/PlatformService.h"
#include "core/time/PerfTimer.h"
#include "core/time/Ticker.h"
#include "missions/nodes/presentation/PlayAudioNode.h"
#include "missions/nodes/presentation/TutorialMessageNode.h"
#include "platform/null/ManualHostClock.h"
#include "render/core/RenderView.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "sound/SoundBank.h"
#include "sound/SoundManager.h"
#include "sound/SoundVoice.h"
#include "tests/missions/nodes/logic/LogicNodeFixtures.h"
#include "core/time/JobQueue.h"
#include "tests/sound/SoundSystemFixture.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/world/DataReportCapture.h"
#include "tools/content/DemoSoundData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
/// Backspace's and E's key codes.
constexpr uint8_t kBackspace = 14;
constexpr uint8_t kEKey = 18;
// Length of one main frame; Frame() moves the host clock and the ticker by this same amount, so a
// limit of 1000 frames is about 8.3 s.
constexpr float kFrameSeconds = 1.0f / 120.0f;

// Packs the two numbers as consecutive 32-bit integers in the machine's byte order, bank first:
// AudioClip(120, 2) gives eight bytes holding 120, then 2.
MissionPropertySpec AudioClip(int32_t bank, int32_t sound)
{
    const int32_t clip[2] = {bank, sound};
    std::vector<uint8_t> bytes(sizeof clip);
    std::memcpy(bytes.data(), clip, sizeof clip);
    return Property("Audio", EPropertyType_AudioClip, std::move(bytes));
}

// The property is typed as a three-component point, but its data is four floats (16 bytes) with
// the last left at zero. Opacity does not travel here; the drawing test gives it as the separate
// "Background Alpha".
MissionPropertySpec Colour(const char* name, float red, float green, float blue)
{
    const float colour[4] = {red, green, blue, 0.0f};
    std::vector<uint8_t> bytes(sizeof colour);
    std::memcpy(bytes.data(), colour, sizeof colour);
    return Property(name, EPropertyType_FPoint3, std::move(bytes));
}

/// A renderer that only records the screen rectangles drawn.
class RectangleRecorder final : public RendererService, public ScreenRectangleRenderer
{
public:
    bool CreateDevice() override { return true; }
    void RenderFrame() override {}
    void Detach() override {}
    int32_t Resize(int, int) override { return 0; }
    uint32_t GetFrameCounter() const override { return 0; }
    bool SetRenderMode(uint32_t) override { return true; }
    uint32_t GetRenderMode() const override { return ERenderMode_Normal; }
    void DrawScreenRectangle(RenderView* /*view*/, const ScreenRectangle& rectangle) override
    {
        // Kept in call order, so index 0 is the rectangle drawn first and lies beneath the later
        // ones.
        m_rectangles.push_back(rectangle);
    }
    std::vector<ScreenRectangle> m_rectangles;
};

// `wires` is the index of this node's list among the wire lists given to Build; cases that wire
// nothing pass -1. Position X is the box's centre, not its left edge.
MissionRecordSpec Tutorial(int32_t wires, float x = 0.5f, float y = 0.5f, float width = 0.5f)
{
    return LogicNode("MNTYPE_TUTORIAL_MESSAGE", {ScalarProperty("Position X", x), ScalarProperty("Position Y", y),
                                                 ScalarProperty("Width", width), LogicWires(wires)});
}

/// The mission nodes on the main ticker through the game's speed, the real sound banks and sound
/// manager on the demo's bank file and sound rules (the rules' resident banks, the tutorial boxes'
/// among them, and the menus' bank, which the front end holds), and scripted keys read by the input
/// service once a frame.
class TutorialNodeTest : public LogicNodeTest
{
protected:
    /// The world step, attached to the main ticker through the game's speed as the session does.
    class WorldStep final : public TickEntry
    {
    public:
        explicit WorldStep(TutorialNodeTest& test) : m_test(test) {}
        void Fire() override
        {
            // The actions are brought up to date before the mission steps, so the nodes see this
            // step's input and not the last one's.
            m_test.m_simulation.UpdateInGameActions();
            // The mission pointer is null before Build and again once a test has deactivated its
            // mission. The step is still counted then, which is how the ending cases see the world
            // running with no mission left.
            if (m_test.m_mission != nullptr)
                m_test.Step();
            ++m_test.m_worldSteps;
        }

    private:
        TutorialNodeTest& m_test;
    };

    // Puts the real services in place of the fixture's, saving the process-wide state that
    // TearDown must give back: the binding table and the platform service. The world step is
    // attached last, when everything it uses exists.
    void SetUp() override
    {
        LogicNodeTest::SetUp();
        // The game speed is one object shared by the whole process, so a scale left by an earlier
        // test would change how many world steps a frame gives.
        GameSpeed::Get().Reset();
        std::memcpy(&m_savedBindings, &GetGlobalBindingTable(), sizeof m_savedBindings);
        m_savedPlatformService = GetService<PlatformService>(EService_PlatformService);
        SetService<PlatformService>(EService_PlatformService, &m_platformService);
        SetService<InputService>(EService_InputService, &m_input);
        // The domain is emptied first, so that the two bindings below are not mixed with bindings
        // left from elsewhere.
        GetGlobalActionMap().ResetDomain(EInputDomain_Simulation);
        GetGlobalActionMap().SetButtonBinding(EInputDomain_Simulation, "SkipButton", kBackspace, 0x8001);
        GetGlobalActionMap().SetButtonBinding(EInputDomain_Simulation, "ActionButton", kEKey, 0x8001);
        ASSERT_TRUE(m_input.Start());
        m_simulation.Reset();
        ServiceTable[EService_SimulationActionFlags] = &m_simulation;
        ServiceTable[EService_Ticker] = &m_ticker;
        ServiceTable[EService_SoundManager] = &m_sounds;
        // A fatal assertion in the helper returns from the helper only, so SetUp goes on to attach
        // the world step. GoogleTest then skips the test body but still runs TearDown, which finds
        // the step attached.
        LoadTheDemosSounds();
        GameSpeed::Get().AttachWorldStep(m_ticker, m_worldStep);
    }
    // Undoes SetUp with the order mattering: the world step leaves the ticker first, the base
    // fixture ends while the sound services are still registered, and only then are the services
    // shut down and their slots cleared.
    void TearDown() override
    {
        GameSpeed::Get().DetachWorldStep(m_ticker, m_worldStep);
        LogicNodeTest::TearDown();
        m_sounds.Shutdown();
        // These slots hold bare pointers to members that die with this fixture, so they are
        // emptied before the next test can look them up. The renderer's slot is among them because
        // the drawing test fills it.
        for (const int id : {int(EService_SimulationActionFlags), int(EService_Ticker), int(EService_SoundManager),
                             int(EService_SoundBank), int(EService_RendererService)})
            ServiceTable[id] = nullptr;
        // The banks shut down while the job queue is still registered; the queue's slot is cleared
        // only afterwards.
        m_banks.Shutdown();
        SetService<JobQueue>(EService_JobQueue, nullptr);
        m_input.Stop();
        SetService<InputService>(EService_InputService, nullptr);
        SetService<PlatformService>(EService_PlatformService, m_savedPlatformService);
        std::memcpy(&GetGlobalBindingTable(), &m_savedBindings, sizeof m_savedBindings);
        GameSpeed::Get().Reset();
    }

    /// The bank file and the sound rules the content builder writes, read as the game's start-up and
    /// level start read them.
    void LoadTheDemosSounds()
    {
        std::vector<uint8_t> bankFile;
        std::vector<uint8_t> rules;
        std::string error;
        ASSERT_TRUE(DemoSoundData::BuildBankFile(bankFile, error)) << error;
        ASSERT_TRUE(DemoSoundData::BuildGameData(rules, error)) << error;
        m_files.Put("SOUNDS/SOUND.GSD", bankFile);
        m_files.Put("SOUNDS/GAMEDATA.DAT", rules);
        SetService<JobQueue>(EService_JobQueue, &m_jobs);
        // Gathers the data reports made while it lives, so it has to exist before the bank file is
        // opened for the check below to mean anything.
        const DataReportCapture reports;
        ASSERT_TRUE(m_banks.Initialise(DemoSoundData::kBankFileGamePath));
        EXPECT_FALSE(DataReportCapture::Holds("SOUND.GSD")) << "the free places between the banks are no damage";
        ServiceTable[EService_SoundBank] = &m_banks;
        // This is the reference the front end would hold on the menus' bank; no menu runs here, so
        // the test takes it.
        ASSERT_TRUE(m_banks.AddBankRef(DemoSoundData::kFrontEndBank));
        m_sounds.Initialise(DemoSoundData::kGameDataPath);
        // Running the queue is capped at 100 rounds, so jobs that never finish make the assertion
        // below fail instead of hanging the test.
        for (int n = 0; n < 100 && !m_jobs.IsIdle(); ++n)
            m_jobs.Run();
        ASSERT_TRUE(m_sounds.IsInitialised());
        // The banks are updated after the references have been taken, and the queue is then
        // drained a second time. PlayAudioTest loads its bank in the same order: reference,
        // update, drain.
        m_banks.Update();
        for (int n = 0; n < 100 && !m_jobs.IsIdle(); ++n)
            m_jobs.Run();
        m_voices = GetService<SoundSystem>(EService_SoundSystem);
        ASSERT_NE(m_voices, nullptr);
        // One sound tick before the sound counts are read from the sound system.
        m_voices->Fire();
        // Sounds are numbered from zero, so five of them cover numbers 3 and 4, which the queue
        // test listens for. The next line compares with "greater than" for the same reason: sound
        // n needs at least n + 1 sounds in the bank.
        ASSERT_EQ(m_voices->GetBankSoundCount(TutorialMessageNode::kArrivalBank), 5) << "the tutorial boxes' bank";
        ASSERT_GT(m_voices->GetBankSoundCount(TutorialMessageNode::kShownBank), TutorialMessageNode::kShownSound);
    }
    /// One frame of 1/120 s: the keys read, then the main ticker.
    void Frame()
    {
        // The clock moves first, then the keys are read, then the ticker runs. A key queued before
        // Frame() is therefore already visible to everything that ticks in that frame.
        static_cast<ManualHostClock&>(GetPlatform()->GetClock()).AdvanceSeconds(kFrameSeconds);
        m_input.Update();
        m_ticker.Tick(PerfTimer::SecondsToTicks(kFrameSeconds));
    }
    /// Frames until the condition holds (false when it did not within `limit`); `each` is called
    /// after every frame.
    template <typename Condition, typename Each>
    bool FramesUntil(Condition condition, Each each, int limit = 1000)
    {
        // The condition is tested before each frame, so one that already holds costs no frame and
        // `each` is not called. When a frame makes it true, `each` still runs after that frame, so
        // the checks passed in also cover the frame of the change.
        for (int i = 0; i < limit; ++i)
        {
            if (condition())
                return true;
            Frame();
            each();
        }
        // Tested once more, so that a change made by the very last permitted frame still counts.
        return condition();
    }
    template <typename Condition>
    bool FramesUntil(Condition condition, int limit = 1000)
    {
        return FramesUntil(
            condition, [] {}, limit);
    }
    // Only queues the change; nothing sees it until the next Frame() updates the input service.
    void Key(uint8_t key, bool down)
    {
        static_cast<ScriptedKeyboardMouseDevice&>(GetPlatform()->GetKeyboardMouse()).QueueKey(key, down);
    }
    /// Backspace pressed for two frames and let go.
    void PressBackspace()
    {
        // Takes three frames, 25 ms in all: two with the key down and one with it up. Callers
        // check the result directly afterwards, so the dismissal has to happen within those
        // frames.
        Key(kBackspace, true);
        Frame();
        Frame();
        Key(kBackspace, false);
        Frame();
    }
    /// Voices holding that sound.
    int Voices(int bank, int sound)
    {
        // Looks through every voice, so a sound started twice by mistake shows up as 2 where a
        // plain "is it playing" test would hide it.
        int count = 0;
        for (int i = 0; i < SoundSystem::kVoiceCount; ++i)
        {
            const Voice& voice = m_voices->GetVoice(i);
            count += !voice.IsFree() && voice.GetBank() == bank && voice.GetSound() == sound ? 1 : 0;
        }
        return count;
    }
    // `n` is the node's place in the list given to Build, counted from zero, while wire targets
    // count from one.
    TutorialMessageNode* Box(int32_t n) const { return Node<TutorialMessageNode>(n); }
    float TimeScale() const { return GameSpeed::Get().GetTimeScale(); }

    std::shared_ptr<AudioCallLog> m_log = std::make_shared<AudioCallLog>();
    // Built from m_log, so it must stay declared after it: members are initialised in the order of
    // their declaration. Being declared before the banks and the sound manager, it also outlives
    // them.
    FileSystemTestScope m_files{PartsWithAudio(m_log)};
    JobQueue m_jobs;
    SoundBank m_banks;
    SoundSystem* m_voices = nullptr;
    SoundManager m_sounds;
    PlatformService m_platformService;
    PlatformService* m_savedPlatformService = nullptr;
    InputService m_input;
    InputBindingTable m_savedBindings{};
    SimulationActionFlags m_simulation;
    Ticker m_ticker;
    // Receives the fixture before its construction has finished, which works because the
    // constructor does no more than store the reference.
    WorldStep m_worldStep{*this};
    int m_worldSteps = 0;
};

// ---- A queue of boxes ---------------------------------------------------------------------------

/// One case: how many boxes start together.
struct QueueCase
{
    // Becomes the last part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores, and must be unique within its table.
    const char* m_name;
    int32_t m_boxes;
};

class TutorialQueueTable : public TutorialNodeTest, public ::testing::WithParamInterface<QueueCase>
{
};

// Builds n boxes followed by n sinks, box i wired to sink i, and starts all the boxes before any
// frame runs. It then dismisses them one by one, counting world steps to prove that the world does
// not move between boxes, and last waits for the speed to come back.
TEST_P(TutorialQueueTable, EachBoxWaitsItsTurnTheWorldStaysStillBetweenAndTheLastGivesItBack)
{
    const int32_t boxes = GetParam().m_boxes;
    std::vector<MissionRecordSpec> nodes;
    std::vector<std::vector<std::pair<uint8_t, uint16_t>>> wires;
    for (int32_t i = 0; i < boxes; ++i)
    {
        nodes.push_back(Tutorial(i));
        // Wire targets count nodes from one. With three boxes, box 0 points at 3 + 0 + 1 = 4, the
        // fourth node, which is the first sink and is read below as Sunk(3).
        wires.push_back({{1, uint16_t(boxes + i + 1)}});
    }
    for (int32_t i = 0; i < boxes; ++i)
        nodes.push_back(StartSink());
    ASSERT_NE(Build(std::move(nodes), std::move(wires)), nullptr);
    for (int32_t i = 0; i < boxes; ++i)
        Box(i)->Start();
    // Checked before any frame has run: the sounds pause at the start itself and not when the
    // world has come to rest.
    EXPECT_TRUE(m_sounds.IsPaused());
    EXPECT_EQ(Voices(180, 3), 1) << "the first box arrives with its sound, once";

    // The world step count at which the world came to rest, or -1 while the first box is still
    // slowing it down. Until it is set, othersWait checks only that the later boxes are waiting.
    int32_t frozenAt = -1;
    for (int32_t shown = 0; shown < boxes; ++shown)
    {
        // The boxes behind wait; once the world has stood still it takes no step until the last goes.
        const auto othersWait = [&] {
            for (int32_t later = shown + 1; later < boxes; ++later)
                EXPECT_EQ(Box(later)->GetTutorialState(), TutorialMessageNode::ETutorialState_Waiting) << later;
            if (frozenAt >= 0)
            {
                EXPECT_EQ(m_worldSteps, frozenAt) << "box " << shown;
                EXPECT_EQ(TimeScale(), 0.0f) << "box " << shown;
            }
        };
        ASSERT_TRUE(FramesUntil(
            [&] { return Box(shown)->GetTutorialState() == TutorialMessageNode::ETutorialState_Shown; }, othersWait));
        EXPECT_EQ(TutorialMessageNode::GetQueueHead(), Box(shown));
        // Taken once, when the first box is fully shown; the boxes after it are held to this same
        // count.
        if (frozenAt < 0)
            frozenAt = m_worldSteps;
        EXPECT_EQ(TimeScale(), 0.0f);
        EXPECT_EQ(Sunk(boxes + shown), 0);
        PressBackspace();
        EXPECT_EQ(Sunk(boxes + shown), 1) << "dismissed";
        // With three boxes the expected counts are 0, 0 and 1, since passing from one box to the
        // next is silent.
        EXPECT_EQ(Voices(180, 4), shown + 1 == boxes ? 1 : 0) << "the dismissal sound only after the last";
        // Holds even after the last box is dismissed: the sounds come back together with the
        // world's speed, which takes further frames.
        EXPECT_TRUE(m_sounds.IsPaused());
    }
    EXPECT_EQ(m_worldSteps, frozenAt);
    // An exact comparison, so the speed has to end on 1 itself and not merely close to it.
    ASSERT_TRUE(FramesUntil([&] { return TimeScale() == 1.0f; }));
    EXPECT_FALSE(m_sounds.IsPaused());
    EXPECT_EQ(TutorialMessageNode::GetWorldFade(), 1.0f);
    EXPECT_EQ(TutorialMessageNode::GetQueueHead(), nullptr);
    for (int i = 0; i < 10; ++i)
        Frame();
    // At full speed a frame brings about one world step; one step of the ten is allowed to be
    // missing.
    EXPECT_GE(m_worldSteps, frozenAt + 9) << "the world runs again";
    for (int32_t i = 0; i < boxes; ++i)
    {
        EXPECT_EQ(Box(i)->GetTutorialState(), TutorialMessageNode::ETutorialState_Idle) << i;
        // Checked again after the extra frames, to catch an output that fires a second time.
        EXPECT_EQ(Sunk(boxes + i), 1) << i;
    }
    EXPECT_EQ(Voices(180, 4), 1);
}

INSTANTIATE_TEST_SUITE_P(Boxes, TutorialQueueTable,
                         ::testing::Values(QueueCase{"One", 1}, QueueCase{"TwoStartedTogether", 2},
                                           QueueCase{"Three", 3}),
                         [](const auto& entry) { return std::string(entry.param.m_name); });

// ---- Boxes that go without being dismissed ------------------------------------------------------

/// One case: how the box goes (stopped by a wire or deleted with its mission), and when.
struct EndingCase
{
    const char* m_name;
    // True ends the boxes by deactivating their mission, false by calling Stop on each.
    bool m_deactivate;
    // The first box's state when the ending comes; the second box has been started behind it and
    // is ended too.
    TutorialMessageNode::ETutorialState m_at;
};

class TutorialEndingTable : public TutorialNodeTest, public ::testing::WithParamInterface<EndingCase>
{
};

// Ends both boxes in mid-course and expects the speed, the sounds, the fade and the queue to be
// back at once, with no frame in between. A dismissed box, by contrast, gives the speed back over
// several frames.
TEST_P(TutorialEndingTable, TheWorldAndItsSoundsGoOnAgain)
{
    const EndingCase& row = GetParam();
    ASSERT_NE(Build({Tutorial(-1), Tutorial(-1)}), nullptr);
    Box(0)->Start();
    Box(1)->Start();
    ASSERT_TRUE(FramesUntil([&] { return Box(0)->GetTutorialState() == row.m_at; }));
    if (row.m_deactivate)
    {
        m_mission->Deactivate(false);
        // Cleared so that WorldStep no longer steps the mission during the frames below.
        m_mission = nullptr;
    }
    else
    {
        // The head goes first, so the queue passes to the second box for a moment, and stopping
        // that one must then release the world.
        Box(0)->Stop();
        Box(1)->Stop();
    }
    EXPECT_EQ(TimeScale(), 1.0f);
    EXPECT_FALSE(m_sounds.IsPaused());
    EXPECT_EQ(TutorialMessageNode::GetWorldFade(), 1.0f);
    EXPECT_EQ(TutorialMessageNode::GetQueueHead(), nullptr);
    const int32_t steps = m_worldSteps;
    for (int i = 0; i < 20; ++i)
        Frame(); // a box's ticking that outlived it would be caught here
    EXPECT_GE(m_worldSteps, steps + 19);
    // The ticker may hold entries at the end only if the world step is one of them.
    EXPECT_TRUE(m_ticker.IsEmpty() || m_worldStep.IsInTicker());
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TutorialEndingTable,
    ::testing::Values(EndingCase{"StoppedWhileFreezing", false, TutorialMessageNode::ETutorialState_Freezing},
                      EndingCase{"StoppedWhileShown", false, TutorialMessageNode::ETutorialState_Shown},
                      EndingCase{"DeactivatedWhileFreezing", true, TutorialMessageNode::ETutorialState_Freezing},
                      EndingCase{"DeactivatedWhileShown", true, TutorialMessageNode::ETutorialState_Shown}),
    [](const auto& entry) { return std::string(entry.param.m_name); });

// Stopping the head while another box waits must not release the world: the next box becomes head
// at once, the sounds stay paused, and the speed stays at zero in each frame until that box is
// shown.
TEST_F(TutorialNodeTest, TheBoxStoppedWhileAnotherWaitsHandsTheFrozenWorldOn)
{
    ASSERT_NE(Build({Tutorial(-1), Tutorial(-1)}), nullptr);
    Box(0)->Start();
    Box(1)->Start();
    ASSERT_TRUE(FramesUntil([&] { return Box(0)->GetTutorialState() == TutorialMessageNode::ETutorialState_Shown; }));
    const int32_t steps = m_worldSteps;
    Box(0)->Stop();
    EXPECT_EQ(TutorialMessageNode::GetQueueHead(), Box(1));
    EXPECT_TRUE(m_sounds.IsPaused());
    ASSERT_TRUE(FramesUntil([&] { return Box(1)->GetTutorialState() == TutorialMessageNode::ETutorialState_Shown; },
                            [&] { EXPECT_EQ(TimeScale(), 0.0f); }));
    EXPECT_EQ(m_worldSteps, steps);
}

// ---- Keys held into the box ---------------------------------------------------------------------

TEST_F(TutorialNodeTest, AnActionHeldAsTheWorldFreezesIsLetGoUntilItIsPressedAgain)
{
    ASSERT_NE(Build({Tutorial(-1)}), nullptr);
    const InputActionHandle action(EInputAction_ActionButton, &m_simulation);
    Key(kEKey, true);
    // Two frames with the key down, so that the world step, which is what updates the in-game
    // actions, has run with it pressed.
    Frame();
    Frame();
    ASSERT_TRUE(action.IsActive());
    Box(0)->Start();
    ASSERT_TRUE(
        FramesUntil([&] { return Box(0)->GetTutorialState() == TutorialMessageNode::ETutorialState_Appearing; }));
    Frame();
    EXPECT_FALSE(action.IsActive()) << "still held, but let go for the game";
    Key(kEKey, false);
    Frame();
    m_simulation.Update(); // the world stands still: only reads of the domain see the release
    Key(kEKey, true);
    Frame();
    // The world step does not fire at zero speed, so the new press has to be read by hand just as
    // the release was.
    m_simulation.Update();
    EXPECT_TRUE(action.IsActive()) << "pressed again";
}

TEST_F(TutorialNodeTest, BackspaceHeldFromBeforeTheBoxDoesNotDismissItUntilPressedAgain)
{
    ASSERT_NE(Build({Tutorial(0), StartSink()}, {{{1, 2}}}), nullptr);
    // The key is already down for a frame when the box starts, so the box never sees it go from up
    // to down.
    Key(kBackspace, true);
    Frame();
    Box(0)->Start();
    ASSERT_TRUE(FramesUntil([&] { return Box(0)->GetTutorialState() == TutorialMessageNode::ETutorialState_Shown; }));
    // Half a second in the shown state with the key still held; a box that looked at the key's
    // level instead of a fresh press would go during this time.
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_EQ(Box(0)->GetTutorialState(), TutorialMessageNode::ETutorialState_Shown);
    EXPECT_EQ(Sunk(1), 0);
    Key(kBackspace, false);
    Frame();
    EXPECT_EQ(Sunk(1), 0);
    PressBackspace();
    EXPECT_EQ(Sunk(1), 1);
}

// ---- Drawing ------------------------------------------------------------------------------------

TEST_F(TutorialNodeTest, TheHeadBoxDarkensTheScreenAsTheWorldFreezesAndDrawsItselfOverIt)
{
    RectangleRecorder renderer;
    // The table takes pointers of unrelated types, so the type is lost in it. The recorder has two
    // bases, and the cast makes sure the address stored is that of its RendererService part.
    ServiceTable[EService_RendererService] = static_cast<RendererService*>(&renderer);
    RenderView view(RenderView::kTypeMain);
    // Clears the recorder before drawing and returns a copy, so each result holds one draw only
    // and stays valid after the next.
    const auto draw = [&] {
        renderer.m_rectangles.clear();
        m_system->Draw(view);
        return renderer.m_rectangles;
    };
    ASSERT_NE(Build({LogicNode("MNTYPE_TUTORIAL_MESSAGE",
                               {ScalarProperty("Position X", 0.3f), ScalarProperty("Position Y", 0.4f),
                                ScalarProperty("Width", 0.4f), Colour("Background Colour", 0.2f, 0.4f, 0.6f),
                                ScalarProperty("Background Alpha", 0.5f)})}),
              nullptr);
    Box(0)->Start();
    // Stops partway through the freeze, where the darkening is neither absent nor complete.
    ASSERT_TRUE(FramesUntil([&] { return TutorialMessageNode::GetWorldFade() < 0.5f; }));
    std::vector<ScreenRectangle> drawn = draw();
    ASSERT_FALSE(drawn.empty());
    // The first rectangle is the darkening, covering the whole screen in screen fractions. Its
    // opacity grows to 0.3 as the drawn fade falls from 1 to 0: a drawn fade of 0.5 gives 0.15.
    EXPECT_NEAR(drawn[0].m_colour[3], (1.0f - TutorialMessageNode::GetDrawnFade()) * 0.3f, 1e-6f);
    EXPECT_EQ(drawn[0].m_width, 1.0f);
    EXPECT_EQ(drawn[0].m_height, 1.0f);

    ASSERT_TRUE(FramesUntil([&] { return Box(0)->GetTutorialState() == TutorialMessageNode::ETutorialState_Shown; }));
    drawn = draw();
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_NEAR(drawn[0].m_colour[3], 0.3f, 1e-6f) << "fully darkened";
    const TutorialMessageNode::BoxLayout& box = Box(0)->GetLayout();
    // Centre 0.3 less half the width, 0.2, puts the left edge at 0.1.
    EXPECT_NEAR(drawn[1].m_x, 0.1f, 1e-6f);
    EXPECT_NEAR(drawn[1].m_width, 0.4f, 1e-6f);
    // Top and height are compared with the box's own layout, as the test fixes no numbers for
    // them.
    EXPECT_EQ(drawn[1].m_y, box.m_top);
    EXPECT_EQ(drawn[1].m_height, box.m_height);
    EXPECT_EQ(std::vector<float>(drawn[1].m_colour, drawn[1].m_colour + 4),
              (std::vector<float>{0.2f, 0.4f, 0.6f, 0.5f}));

    PressBackspace();
    ASSERT_TRUE(FramesUntil([&] { return Box(0)->GetTutorialState() == TutorialMessageNode::ETutorialState_Idle; }));
    EXPECT_TRUE(draw().empty()) << "gone with its box";
}

// ---- Layout -------------------------------------------------------------------------------------

/// One case: where a box is asked for and where its edges end up.
struct LayoutCase
{
    const char* m_name;
    // The centre asked for; m_left and m_right below are the edges expected after the box has been
    // kept on the screen.
    float m_x;
    float m_y;
    float m_width;
    float m_left;
    float m_right;
};

class TutorialLayoutTable : public TutorialNodeTest, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P(TutorialLayoutTable, TheBoxStaysWithinTheScreensEdges)
{
    const LayoutCase& row = GetParam();
    ASSERT_NE(Build({Tutorial(-1, row.m_x, row.m_y, row.m_width)}), nullptr);
    Box(0)->Start();
    Frame();
    const TutorialMessageNode::BoxLayout& box = Box(0)->GetLayout();
    EXPECT_NEAR(box.m_left, row.m_left, 1e-6f);
    EXPECT_NEAR(box.m_left + box.m_width, row.m_right, 1e-6f);
    EXPECT_GT(box.m_height, 0.0f);
    // The bottom edge is held to a limit, not to an exact place; the low case asks for a centre at
    // 0.99 to put this to work.
    EXPECT_LE(box.m_top + box.m_height, TutorialMessageNode::kBottomLimit + 1e-6f);
}

// A box that would cross an edge is moved and keeps its width. Centre 0.95 with width 0.5 would
// span 0.7 to 1.2 and becomes 0.4 to 0.9; centre 0.1 with width 0.4 would span -0.1 to 0.3 and
// becomes 0.1 to 0.5.
INSTANTIATE_TEST_SUITE_P(Places, TutorialLayoutTable,
                         ::testing::Values(LayoutCase{"Centred", 0.5f, 0.5f, 0.5f, 0.25f, 0.75f},
                                           LayoutCase{"RightEdgeKeptAt0_9", 0.95f, 0.5f, 0.5f, 0.4f, 0.9f},
                                           LayoutCase{"LeftEdgeKeptAt0_1", 0.1f, 0.5f, 0.4f, 0.1f, 0.5f},
                                           LayoutCase{"LowBoxRaised", 0.5f, 0.99f, 0.5f, 0.25f, 0.75f}),
                         [](const auto& entry) { return std::string(entry.param.m_name); });

// ---- Sounds -------------------------------------------------------------------------------------

/// One case: the time-out the mission data asks for.
struct TimeoutCase
{
    const char* m_name;
    float m_timeout;
};

class PlayAudioTimeoutTable : public LogicNodeTest, public ::testing::WithParamInterface<TimeoutCase>
{
};

// Asks for a sound with no bank loaded to supply it and records the world tick at which the node's
// output reaches the sink. The expected tick is the same in all rows, so the time-out in the
// mission data must make no difference.
TEST_P(PlayAudioTimeoutTable, ASoundWhoseBankNeverComesSucceedsThreeSecondsAfterItsStart)
{
    ASSERT_NE(Build({LogicNode("MNTYPE_PLAY_AUDIO",
                               {AudioClip(120, 2), ScalarProperty("Load on Demand Timeout", GetParam().m_timeout),
                                LogicWires(0)}),
                     StartSink()},
                    {{{1, 2}}}),
              nullptr);
    // Moves the world tick off zero, so that a wait counted from the mission's start would differ
    // from one counted from the node's start.
    Steps(40);
    Node(0)->Start();
    int32_t firedAt = -1;
    for (int32_t i = 0; i < 1200 && firedAt < 0; ++i)
    {
        Step();
        if (Sunk(1) == 1)
            firedAt = m_clock.m_worldTickCount;
    }
    // Started at tick 40, then three seconds at 120 steps a second: 40 + 360 = 400.
    EXPECT_EQ(firedAt, 40 + 360);
    EXPECT_FALSE(Node<PlayAudioNode>(0)->HasPlayed());
}

INSTANTIATE_TEST_SUITE_P(Timeouts, PlayAudioTimeoutTable,
                         ::testing::Values(TimeoutCase{"Shorter", 0.5f}, TimeoutCase{"Same", 3.0f},
                                           TimeoutCase{"Longer", 10.0f}),
                         [](const auto& entry) { return std::string(entry.param.m_name); });

/// The sound bank file's bank 0 loaded through the sound banks, which start the sound system.
class PlayAudioTest : public LogicNodeTest
{
protected:
    static constexpr int32_t kBank = 0;
    static constexpr int32_t kSound = 1;

    void SetUp() override
    {
        LogicNodeTest::SetUp();
        SetService<JobQueue>(EService_JobQueue, &m_jobs);
        // Stored under a forward slash and opened below with a backslash, so the lookup has to
        // treat the two as the same path.
        m_files.Put("SOUNDS/SOUND.GSD", MakeBankFile({MakeBankImage({TestSound{}, TestSound{}, TestSound{}})}));
        ASSERT_TRUE(m_banks.Initialise("SOUNDS\\SOUND.GSD"));
        ASSERT_TRUE(m_banks.AddBankRef(kBank));
        m_banks.Update();
        for (int n = 0; n < 100 && !m_jobs.IsIdle(); ++n)
            m_jobs.Run();
        // Checked before the service is registered, so every test in this fixture starts with the
        // bank already present.
        ASSERT_TRUE(m_banks.IsBankLoaded(kBank));
        ServiceTable[EService_SoundBank] = &m_banks;
        m_system = GetService<SoundSystem>(EService_SoundSystem);
        ASSERT_NE(m_system, nullptr);
        m_system->Fire();
    }
    void TearDown() override
    {
        LogicNodeTest::TearDown();
        ServiceTable[EService_SoundBank] = nullptr;
        m_banks.Shutdown();
        SetService<JobQueue>(EService_JobQueue, nullptr);
    }
    /// The voice playing the node's sound, or null.
    const Voice* Playing() const
    {
        for (int i = 0; i < SoundSystem::kVoiceCount; ++i)
        {
            const Voice& voice = m_system->GetVoice(i);
            if (!voice.IsFree() && voice.GetBank() == kBank && voice.GetSound() == kSound)
                return &voice;
        }
        return nullptr;
    }
    /// A world step with a sound tick 1/25 s later.
    void SoundStep()
    {
        // The mission steps before the sound system ticks, so whatever the sound tick finds out
        // reaches the node at the next call.
        Step();
        static_cast<ManualHostClock&>(GetPlatform()->GetClock()).AdvanceSeconds(0.04);
        m_system->Fire();
    }

    std::shared_ptr<AudioCallLog> m_log = std::make_shared<AudioCallLog>();
    FileSystemTestScope m_files{PartsWithAudio(m_log)};
    JobQueue m_jobs;
    SoundBank m_banks;
    // Hides the base fixture's member of the same name, the one the drawing test calls Draw on;
    // within this class the name means the sound system.
    SoundSystem* m_system = nullptr;
};

/// One case: the node's flags and actor, and the kind of voice that plays the sound.
struct PlayCase
{
    const char* m_name;
    uint32_t m_flags;
    bool m_onActor;
    uint32_t m_voiceFlag;
    // Whether m_voiceFlag is expected set or clear, so a row can also demand that a flag is
    // absent, as the two-dimensional one does.
    bool m_flagSet;
};

class PlayAudioPlayTable : public PlayAudioTest, public ::testing::WithParamInterface<PlayCase>
{
};

// Follows one sound through its life: a voice holds it after the first step, the node stays silent
// through ten sound steps (0.4 s), and its output fires once the device reports the channel
// finished.
TEST_P(PlayAudioPlayTable, APresentBankPlaysAtOnceAndTheNodeSucceedsWhenTheSoundEnds)
{
    const PlayCase& row = GetParam();
    std::vector<MissionPropertySpec> properties = {AudioClip(kBank, kSound), FlagsProperty(row.m_flags), LogicWires(0)};
    if (row.m_onActor)
        properties.push_back(ActorProperty("Actor", -2));
    ASSERT_NE(Build({LogicNode("MNTYPE_PLAY_AUDIO", std::move(properties)), StartSink()}, {{{1, 2}}}), nullptr);
    m_playerInstance.m_position = Vector4{3.0f, 0.0f, 4.0f, 1.0f};
    Node(0)->Start();
    Step();
    const Voice* const voice = Playing();
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ((voice->GetFlags() & row.m_voiceFlag) != 0, row.m_flagSet) << std::hex << voice->GetFlags();
    for (int i = 0; i < 10; ++i)
        SoundStep();
    EXPECT_EQ(Sunk(1), 0) << "still playing";
    EXPECT_NE(Playing(), nullptr);
    m_log->m_channelStatus = 0; // the device has played the sound out
    // Two calls are needed because each one steps the mission first: the first call's sound tick
    // notices the end, and the second call's step lets the node act on it.
    SoundStep();
    SoundStep();
    EXPECT_EQ(Sunk(1), 1);
    EXPECT_EQ(Playing(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Plays, PlayAudioPlayTable,
                         ::testing::Values(PlayCase{"TwoDimensional", 0, false, EVoiceFlags_Is3D, false},
                                           PlayCase{"OnTheSpeechVoice", PlayAudioNode::kSpeechFlag, false,
                                                    EVoiceFlags_GroupSpeech, true},
                                           PlayCase{"FollowingAnActor", 0, true, EVoiceFlags_Is3D, true}),
                         [](const auto& entry) { return std::string(entry.param.m_name); });

TEST_F(PlayAudioTest, AStoppedNodeStopsItsSound)
{
    ASSERT_NE(Build({LogicNode("MNTYPE_PLAY_AUDIO", {AudioClip(kBank, kSound)})}), nullptr);
    Node(0)->Start();
    Step();
    ASSERT_NE(Playing(), nullptr);
    Node(0)->Stop();
    // No sound tick runs between Stop and this check, so the voice must be free by the time Stop
    // returns.
    EXPECT_EQ(Playing(), nullptr);
}

// Both nodes are built without any properties, so this also needs each type to accept a record
// that leaves everything out.
TEST_F(TutorialNodeTest, EachTypeByteMakesItsClass)
{
    ASSERT_NE(Build({LogicNode("MNTYPE_TUTORIAL_MESSAGE"), LogicNode("MNTYPE_PLAY_AUDIO")}), nullptr);
    EXPECT_NE(Node<TutorialMessageNode>(0), nullptr);
    EXPECT_NE(Node<PlayAudioNode>(1), nullptr);
}
} // namespace
