// The pause menu in play, driven by scripted keys on the null platform with a recording sound
// device: Escape opens the level's pause menu on its main screen, Down moves the focus and plays
// the menus' move sound, "Resume" closes the menu, and "Other era", confirmed, starts the other
// level with its pause menu loaded again. A player whose configuration remembers the pad moves through the same
// menu with the pad's buttons, and one with the mouse points at a button and clicks it. The menu
// switches the reverb off; once play resumes the street's reverb is applied again.
#include "control/input/UiActionDefinitions.h"
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/app/application/WindowService.h"
#include "core/files/DataFileReport.h"
#include "core/files/MemoryConfigFiles.h"
#include "core/input/InputService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/codec/ProfileLayout.h"
#include "game/session/SessionController.h"
#include "platform/null/NullControllerSystem.h"
#include "sound/GameAudioServices.h"
#include "platform/null/RecordingAudioDevice.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PadPlayerConfig.h"
#include "tools/content/DemoInputData.h"
#include "tools/content/ProfileFileWriter.h"
#include "ui/MenuManager.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kPauseMenu = 0;
/// The keys the demo's front-end bindings give the menu actions.
namespace MenuKeys
{
constexpr uint32_t kScanEscape = 0x01;
constexpr uint32_t kScanReturn = 0x1C;
constexpr uint32_t kScanUp = 0xC8;
constexpr uint32_t kScanDown = 0xD0;
} // namespace MenuKeys
/// Game ticks a menu is left before the script looks at it or presses a key: its screen's
/// intro (a fifth of a second) takes no input.
constexpr int kSettle = 40;
/// The main screen's widgets: the panel, the title, the bar, then the buttons.
constexpr int32_t kFirstButton = 3;

struct PauseMenuSeen
{
    int m_phase = 0;
    int m_ticks = 0;
    bool m_openOnMain = false;
    bool m_worldFrozen = false;
    int32_t m_focusOnOpen = -1;
    int32_t m_focusAfterDown = -1;
    size_t m_playsBeforeDown = 0;
    size_t m_playsAfterDown = 0;
    bool m_closedByResume = false;
    int32_t m_reverbBeforeMenu = -2;
    int32_t m_reverbInMenu = -2;
    int32_t m_reverbAfterMenu = -2;
    bool m_otherLevelInPlay = false;
    bool m_menuLoadedInOtherLevel = false;
    bool m_quitPosted = false;
};
PauseMenuSeen s_pauseSeen;
std::shared_ptr<AudioCallLog> s_log;

SessionController* Session()
{
    const CompositeGameState* const play = GetCompositeState(EService_PlayState);
    if (play == nullptr || play->GetCurrentStateId() != EService_SessionController)
        return nullptr;
    return dynamic_cast<SessionController*>(GetService<GameState>(EService_SessionController));
}

MenuManager& Menus()
{
    return *GetService<MenuManager>(EService_MenuManager);
}

void Key(uint32_t key, bool down)
{
    static_cast<ScriptedKeyboardMouseDevice&>(GetPlatform()->GetKeyboardMouse()).QueueKey(uint8_t(key), down);
}

/// The reverb preset the sound environment has sent (-2 without the service).
int32_t AppliedReverb()
{
    const auto* const environment = GetService<SoundEnvironment>(EService_SoundEnvironment);
    return environment != nullptr ? environment->GetApplied().m_preset : -2;
}

/// Plays the script once per game tick: each phase presses a key, lets it go on the next tick and
/// looks at the menu a few ticks later.
class PauseMenuScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = Session();
        ++s_pauseSeen.m_ticks;
        switch (s_pauseSeen.m_phase)
        {
        case 0:   // into play, then Escape
            if (session != nullptr && session->GetWorldSteps() > 10)
            {
                s_pauseSeen.m_reverbBeforeMenu = AppliedReverb();
                Press(MenuKeys::kScanEscape);
            }
            break;
        case 1:   // the menu is open: Down
            Release(MenuKeys::kScanEscape);
            if (s_pauseSeen.m_ticks == kSettle)
            {
                s_pauseSeen.m_openOnMain = Menus().IsOpen(kPauseMenu) && std::string(Menus().GetScreenName(kPauseMenu)) == "MAIN";
                s_pauseSeen.m_worldFrozen = GameFlowFlags::Get().m_worldFrozen;
                s_pauseSeen.m_reverbInMenu = AppliedReverb();
                s_pauseSeen.m_focusOnOpen = Menus().GetFocus(kPauseMenu);
                s_pauseSeen.m_playsBeforeDown = s_log->Count(EAudioCall_Play);
                Press(MenuKeys::kScanDown);
            }
            break;
        case 2:   // Up again, onto "Resume"
            Release(MenuKeys::kScanDown);
            if (s_pauseSeen.m_ticks == kSettle)
            {
                s_pauseSeen.m_focusAfterDown = Menus().GetFocus(kPauseMenu);
                s_pauseSeen.m_playsAfterDown = s_log->Count(EAudioCall_Play);
                Press(MenuKeys::kScanUp);
            }
            break;
        case 3:   // Return on "Resume"
            Release(MenuKeys::kScanUp);
            if (s_pauseSeen.m_ticks == kSettle)
                Press(MenuKeys::kScanReturn);
            break;
        case 4:   // closed; Escape again, Down twice and Return on "Other era"
            Release(MenuKeys::kScanReturn);
            if (s_pauseSeen.m_ticks == kSettle)
            {
                s_pauseSeen.m_closedByResume = !Menus().IsAnyOpen() && !GameFlowFlags::Get().m_worldFrozen;
                s_pauseSeen.m_reverbAfterMenu = AppliedReverb();
                Press(MenuKeys::kScanEscape);
            }
            break;
        case 5:
        case 6:
            Release(MenuKeys::kScanEscape);
            Release(MenuKeys::kScanDown);
            if (s_pauseSeen.m_ticks == kSettle)
                Press(MenuKeys::kScanDown);
            break;
        case 7:
            Release(MenuKeys::kScanDown);
            if (s_pauseSeen.m_ticks == kSettle)
                Press(MenuKeys::kScanReturn);
            break;
        case 8:   // the confirmation: Return on "Yes"
            Release(MenuKeys::kScanReturn);
            if (s_pauseSeen.m_ticks == kSettle)
                Press(MenuKeys::kScanReturn);
            break;
        case 9:   // the other level plays with its pause menu
            Release(MenuKeys::kScanReturn);
            if (session != nullptr && LevelData::Get().GetCurrentIndex() == 1 && session->GetWorldSteps() > 10)
            {
                s_pauseSeen.m_otherLevelInPlay = true;
                s_pauseSeen.m_menuLoadedInOtherLevel = Menus().IsLoaded(kPauseMenu);
                ++s_pauseSeen.m_phase;
            }
            break;
        default:
            if (!s_pauseSeen.m_quitPosted)
            {
                s_pauseSeen.m_quitPosted = true;
                GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
            }
            break;
        }
    }

private:
    static void Press(uint32_t key)
    {
        Key(key, true);
        m_held[key & 0xFF] = true;
        ++s_pauseSeen.m_phase;
        s_pauseSeen.m_ticks = 0;
    }
    static void Release(uint32_t key)
    {
        if (m_held[key & 0xFF])
            Key(key, false);
        m_held[key & 0xFF] = false;
    }
    static inline bool m_held[256] = {};
};
} // namespace

TEST(PauseMenuRun, EscapeOpensTheMainScreenDownMovesWithItsSoundResumeClosesAndOtherEraSwitchesLevel)
{
    s_pauseSeen = PauseMenuSeen{};
    s_log = std::make_shared<AudioCallLog>();
    LevelData::Get().Reset();
    GameFlowFlags::Get() = GameFlowFlags{};
    PlatformParts parts = FrameClockedParts(1.0 / 120.0);
    parts.m_audio = std::make_unique<NullAudioSystem>(s_log);
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(std::move(parts), "1500", [] {
        RegisterService(&CreateOnHeap<PauseMenuScript, CountdownTimer>, EService_CountdownTimer);
    });

    EXPECT_TRUE(s_pauseSeen.m_quitPosted) << "the script ran to its end (phase " << s_pauseSeen.m_phase << ")";
    EXPECT_TRUE(s_pauseSeen.m_openOnMain);
    EXPECT_TRUE(s_pauseSeen.m_worldFrozen);
    EXPECT_EQ(s_pauseSeen.m_focusOnOpen, kFirstButton) << "the first button";
    EXPECT_EQ(s_pauseSeen.m_focusAfterDown, kFirstButton + 1) << "the second button";
    EXPECT_EQ(s_pauseSeen.m_playsAfterDown, s_pauseSeen.m_playsBeforeDown + 1) << "the move sound, once";
    EXPECT_TRUE(s_pauseSeen.m_closedByResume);
    EXPECT_EQ(s_pauseSeen.m_reverbBeforeMenu, 3) << "the street's alley reverb";
    EXPECT_EQ(s_pauseSeen.m_reverbInMenu, -1) << "none over the menu";
    EXPECT_EQ(s_pauseSeen.m_reverbAfterMenu, 3) << "applied again after it";
    EXPECT_TRUE(s_pauseSeen.m_otherLevelInPlay);
    EXPECT_TRUE(s_pauseSeen.m_menuLoadedInOtherLevel);
    GameFlowFlags::Get() = GameFlowFlags{};
    LevelData::Get().Reset();
    s_log.reset();
}

namespace
{
/// The pad's buttons in a reading.
constexpr uint16_t kPadStart = 0x0010;
constexpr uint16_t kPadDown = 0x0002;
constexpr uint16_t kPadUp = 0x0001;
constexpr uint16_t kPadA = 0x1000;

struct PadMenuSeen
{
    int m_phase = 0;
    int m_ticks = 0;
    bool m_padSelected = false;
    bool m_openOnMain = false;
    int32_t m_focusOnOpen = -1;
    int32_t m_focusAfterDown = -1;
    int32_t m_focusAfterUp = -1;
    bool m_closedBySelect = false;
    bool m_quitPosted = false;
};
PadMenuSeen s_padSeen;
NullControllerSystem* s_pad = nullptr;
uint32_t s_padPacket = 0;

void PadButtons(uint16_t buttons)
{
    PadState state;
    state.m_packetNumber = ++s_padPacket;
    state.m_buttons = buttons;
    s_pad->QueuePadState(state);
}

/// The pad's script: Start opens the pause menu, the d-pad moves down and up again, A on
/// "Resume" closes the menu.
class PadMenuScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        ++s_padSeen.m_ticks;
        switch (s_padSeen.m_phase)
        {
        case 0:
            if (SessionController* session = Session(); session != nullptr && session->GetWorldSteps() > 10)
            {
                const InputService* const input = GetService<InputService>(EService_InputService);
                s_padSeen.m_padSelected = input != nullptr && input->SelectedSlot() == InputService::kPadSlot;
                Press(kPadStart);
            }
            break;
        case 1:
            PadButtons(0);
            if (s_padSeen.m_ticks == kSettle)
            {
                s_padSeen.m_openOnMain =
                    Menus().IsOpen(kPauseMenu) && std::string(Menus().GetScreenName(kPauseMenu)) == "MAIN";
                s_padSeen.m_focusOnOpen = Menus().GetFocus(kPauseMenu);
                Press(kPadDown);
            }
            break;
        case 2:
            PadButtons(0);
            if (s_padSeen.m_ticks == kSettle)
            {
                s_padSeen.m_focusAfterDown = Menus().GetFocus(kPauseMenu);
                Press(kPadUp);
            }
            break;
        case 3:
            PadButtons(0);
            if (s_padSeen.m_ticks == kSettle)
            {
                s_padSeen.m_focusAfterUp = Menus().GetFocus(kPauseMenu);
                Press(kPadA);
            }
            break;
        case 4:
            PadButtons(0);
            if (s_padSeen.m_ticks == kSettle)
            {
                s_padSeen.m_closedBySelect = !Menus().IsAnyOpen() && !GameFlowFlags::Get().m_worldFrozen;
                ++s_padSeen.m_phase;
            }
            break;
        default:
            if (!s_padSeen.m_quitPosted)
            {
                s_padSeen.m_quitPosted = true;
                GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
            }
            break;
        }
    }

private:
    static void Press(uint16_t buttons)
    {
        PadButtons(buttons);
        ++s_padSeen.m_phase;
        s_padSeen.m_ticks = 0;
    }
};

} // namespace

TEST(PauseMenuRun, APlayerOnThePadOpensThePauseMenuWithStartMovesWithTheDPadAndClosesItWithA)
{
    const std::vector<uint8_t> config = PadPlayerConfig();
    s_padSeen = PadMenuSeen{};
    s_padPacket = 0;
    LevelData::Get().Reset();
    GameFlowFlags::Get() = GameFlowFlags{};
    PlatformParts parts = FrameClockedParts(1.0 / 120.0);
    auto controllers = std::make_unique<NullControllerSystem>();
    controllers->SetPadLibraryLoaded(true);
    controllers->SetPadConnected(true);
    s_pad = controllers.get();
    parts.m_controllers = std::move(controllers);
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(
        std::move(parts), "1500",
        [] { RegisterService(&CreateOnHeap<PadMenuScript, CountdownTimer>, EService_CountdownTimer); },
        [&config](MemoryHostFileSystem& files) { ASSERT_TRUE(files.AddFile(kPadRunConfig, config)); });
    s_pad = nullptr;

    EXPECT_TRUE(s_padSeen.m_quitPosted) << "the script ran to its end (phase " << s_padSeen.m_phase << ")";
    EXPECT_TRUE(s_padSeen.m_padSelected) << "the remembered pad is the selected device";
    EXPECT_TRUE(s_padSeen.m_openOnMain);
    EXPECT_EQ(s_padSeen.m_focusOnOpen, kFirstButton);
    EXPECT_EQ(s_padSeen.m_focusAfterDown, kFirstButton + 1) << "the d-pad moved the focus down";
    EXPECT_EQ(s_padSeen.m_focusAfterUp, kFirstButton) << "and up again, onto \"Resume\"";
    EXPECT_TRUE(s_padSeen.m_closedBySelect) << "A chose \"Resume\"";
    GameFlowFlags::Get() = GameFlowFlags{};
    LevelData::Get().Reset();
}

namespace
{
/// The "Help" button of the main screen: its middle, in fractions of the screen.
constexpr float kHelpButtonX = 0.5f;
constexpr float kHelpButtonY = 0.70f;
constexpr int32_t kHelpButton = kFirstButton + 8;

struct MouseMenuSeen
{
    int m_phase = 0;
    int m_ticks = 0;
    int32_t m_focusOnOpen = -1;
    int32_t m_focusAfterMove = -1;
    std::string m_screenAfterClick;
    bool m_quitPosted = false;
};
MouseMenuSeen s_mouseSeen;

void MouseEventOf(int32_t dx, int32_t dy, int8_t button, bool down)
{
    MouseEvent event;
    event.m_dx = dx;
    event.m_dy = dy;
    event.m_button = button;
    event.m_down = down;
    static_cast<ScriptedKeyboardMouseDevice&>(GetPlatform()->GetKeyboardMouse()).QueueMouse(event);
}

/// The mouse's script: Escape opens the pause menu, the mouse goes to the screen's top left corner
/// and from there onto "Help", and a left click opens the help screen.
class MouseMenuScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        ++s_mouseSeen.m_ticks;
        switch (s_mouseSeen.m_phase)
        {
        case 0:
            if (SessionController* session = Session(); session != nullptr && session->GetWorldSteps() > 10)
                Next(), Key(MenuKeys::kScanEscape, true);
            break;
        case 1:
            if (s_mouseSeen.m_ticks == 1)
                Key(MenuKeys::kScanEscape, false);
            if (s_mouseSeen.m_ticks == kSettle)
            {
                s_mouseSeen.m_focusOnOpen = Menus().GetFocus(kPauseMenu);
                MouseEventOf(-10000, -10000, MouseEvent::kNoMouseButton, false);
                Next();
            }
            break;
        case 2:
            if (s_mouseSeen.m_ticks == 2)
            {
                const WindowService* const windows = GetService<WindowService>(EService_WindowService);
                int width = 0;
                int height = 0;
                GetPlatform()->GetWindowSystem().GetClientSize(windows->Window(), width, height);
                MouseEventOf(int32_t(kHelpButtonX * float(width)), int32_t(kHelpButtonY * float(height)),
                             MouseEvent::kNoMouseButton, false);
            }
            if (s_mouseSeen.m_ticks == kSettle)
            {
                s_mouseSeen.m_focusAfterMove = Menus().GetFocus(kPauseMenu);
                MouseEventOf(0, 0, 0, true);
                Next();
            }
            break;
        case 3:
            if (s_mouseSeen.m_ticks == 2)
                MouseEventOf(0, 0, 0, false);
            if (s_mouseSeen.m_ticks == kSettle)
            {
                s_mouseSeen.m_screenAfterClick = Menus().IsOpen(kPauseMenu) ? Menus().GetScreenName(kPauseMenu) : "";
                Next();
            }
            break;
        default:
            if (!s_mouseSeen.m_quitPosted)
            {
                s_mouseSeen.m_quitPosted = true;
                GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
            }
            break;
        }
    }

private:
    static void Next()
    {
        ++s_mouseSeen.m_phase;
        s_mouseSeen.m_ticks = 0;
    }
};
} // namespace

TEST(PauseMenuRun, TheMousePointedAtAButtonOfThePauseMenuFocusesItAndAClickChoosesIt)
{
    s_mouseSeen = MouseMenuSeen{};
    LevelData::Get().Reset();
    GameFlowFlags::Get() = GameFlowFlags{};
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(1.0 / 120.0), "1500", [] {
        RegisterService(&CreateOnHeap<MouseMenuScript, CountdownTimer>, EService_CountdownTimer);
    });

    EXPECT_TRUE(s_mouseSeen.m_quitPosted) << "the script ran to its end (phase " << s_mouseSeen.m_phase << ")";
    EXPECT_EQ(s_mouseSeen.m_focusOnOpen, kFirstButton);
    EXPECT_EQ(s_mouseSeen.m_focusAfterMove, kHelpButton) << "the pointer over \"Help\" focuses it";
    EXPECT_EQ(s_mouseSeen.m_screenAfterClick, "Help") << "the click chose it";
    GameFlowFlags::Get() = GameFlowFlags{};
    LevelData::Get().Reset();
}

namespace
{
constexpr uint32_t kScanM = 0x32;

/// One step of the level-choice script: a key to tap (0 none), then what the step waits for.
enum ELevelWait
{
    ELevelWait_Settle,  ///< the menu's settling time
    ELevelWait_NewPlay, ///< play left and begun again
};
struct LevelChoiceStep
{
    uint32_t m_key;
    ELevelWait m_wait;
};

/// M (the map, whose screen the pause menu lacks) and M again to close it; then "Other era", then
/// "Restart" in the other level, then "Other era" again, each confirmed with "Yes".
constexpr LevelChoiceStep kLevelChoiceSteps[] = {
    {kScanM, ELevelWait_Settle},
    {kScanM, ELevelWait_Settle},
    {MenuKeys::kScanEscape, ELevelWait_Settle},
    {MenuKeys::kScanDown, ELevelWait_Settle},
    {MenuKeys::kScanDown, ELevelWait_Settle},
    {MenuKeys::kScanReturn, ELevelWait_Settle},
    {MenuKeys::kScanReturn, ELevelWait_NewPlay},
    {MenuKeys::kScanEscape, ELevelWait_Settle},
    {MenuKeys::kScanDown, ELevelWait_Settle},
    {MenuKeys::kScanReturn, ELevelWait_Settle},
    {MenuKeys::kScanReturn, ELevelWait_NewPlay},
    {MenuKeys::kScanEscape, ELevelWait_Settle},
    {MenuKeys::kScanDown, ELevelWait_Settle},
    {MenuKeys::kScanDown, ELevelWait_Settle},
    {MenuKeys::kScanReturn, ELevelWait_Settle},
    {MenuKeys::kScanReturn, ELevelWait_NewPlay},
};
constexpr size_t kLevelChoiceStepCount = std::size(kLevelChoiceSteps);

struct LevelChoiceSeen
{
    size_t m_step = 0;
    int m_ticks = 0;
    bool m_leftPlay = false;
    bool m_started = false;
    /// The level in play after each step that starts a new play.
    std::vector<int> m_levels;
    bool m_quitPosted = false;
};
LevelChoiceSeen s_levelSeen;
std::vector<std::string> s_levelReports;

void CollectLevelReport(const char* line)
{
    s_levelReports.emplace_back(line);
}

class LevelChoiceScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = Session();
        ++s_levelSeen.m_ticks;
        if (s_levelSeen.m_ticks == 1 && m_down != 0)
        {
            Key(m_down, false);
            m_down = 0;
        }
        if (session == nullptr)
            s_levelSeen.m_leftPlay = true;
        if (!s_levelSeen.m_started)
        {
            if (session != nullptr && session->GetWorldSteps() > 10)
                Tap();
            return;
        }
        if (s_levelSeen.m_step >= kLevelChoiceStepCount)
        {
            if (!s_levelSeen.m_quitPosted)
            {
                s_levelSeen.m_quitPosted = true;
                GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
            }
            return;
        }
        const LevelChoiceStep& step = kLevelChoiceSteps[s_levelSeen.m_step];
        if (step.m_wait == ELevelWait_Settle && s_levelSeen.m_ticks < kSettle)
            return;
        if (step.m_wait == ELevelWait_NewPlay)
        {
            if (!s_levelSeen.m_leftPlay || session == nullptr || session->GetWorldSteps() <= 10)
                return;
            s_levelSeen.m_levels.push_back(LevelData::Get().GetCurrentIndex());
        }
        ++s_levelSeen.m_step;
        Tap();
    }

private:
    /// Taps the next step's key: down now, up at the next tick.
    void Tap()
    {
        s_levelSeen.m_started = true;
        s_levelSeen.m_ticks = 0;
        s_levelSeen.m_leftPlay = false;
        if (s_levelSeen.m_step < kLevelChoiceStepCount)
        {
            m_down = kLevelChoiceSteps[s_levelSeen.m_step].m_key;
            Key(m_down, true);
        }
    }

    uint32_t m_down = 0;
};
} // namespace

TEST(PauseMenuRun, RestartPlaysTheSameLevelAgainOtherEraGoesEachWayAndTheMapScreenIsFound)
{
    s_levelSeen = LevelChoiceSeen{};
    s_levelReports.clear();
    LevelData::Get().Reset();
    GameFlowFlags::Get() = GameFlowFlags{};
    ForgetDataReports();
    const DataReportHook previousHook = SetDataReportHook(&CollectLevelReport);
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(1.0 / 120.0), "6000", [] {
        RegisterService(&CreateOnHeap<LevelChoiceScript, CountdownTimer>, EService_CountdownTimer);
    });
    SetDataReportHook(previousHook);

    EXPECT_TRUE(s_levelSeen.m_quitPosted) << "the script stopped at step " << s_levelSeen.m_step;
    EXPECT_EQ(s_levelSeen.m_levels, (std::vector<int>{1, 1, 0})) << "other era, restart, other era";
    int mapReports = 0;
    for (const std::string& line : s_levelReports)
        mapReports += line.find("has no screen \"Map\"") != std::string::npos ? 1 : 0;
    EXPECT_EQ(mapReports, 0) << "the demo pause menus have their Map screen: " << testing::PrintToString(s_levelReports);
    GameFlowFlags::Get() = GameFlowFlags{};
    LevelData::Get().Reset();
}

namespace
{
/// Five frames a second: the frame loop passes at most a tenth of a second a frame, so each frame
/// runs twelve game ticks, and the keys are read once at its start.
constexpr double kSlowFrameSeconds = 0.2;
/// Frames a step of the slow script waits before it looks at the menu: the menu's intro is over
/// after two.
constexpr int kSlowSettle = 4;

struct SlowMenuSeen
{
    int m_phase = 0;
    int m_frames = 0;
    bool m_opened = false;
    std::vector<int32_t> m_focus;
    bool m_quitPosted = false;
};
SlowMenuSeen s_slowSeen;

/// A key pressed and let go between two frames: one read of the keyboard gets both.
void Tap(uint32_t key)
{
    Key(key, true);
    Key(key, false);
}

void NextSlowStep()
{
    ++s_slowSeen.m_phase;
    s_slowSeen.m_frames = 0;
}

/// Once a frame: Escape tapped opens the pause menu; Down tapped, Down held over one frame, and Up
/// tapped in two frames running each move the focus once a press.
void SlowMenuFrame()
{
    ++s_slowSeen.m_frames;
    const bool settled = s_slowSeen.m_frames == kSlowSettle;
    switch (s_slowSeen.m_phase)
    {
    case 0:
        if (SessionController* session = Session(); session != nullptr && session->GetWorldSteps() > 10)
        {
            Tap(MenuKeys::kScanEscape);
            NextSlowStep();
        }
        break;
    case 1:
        if (settled)
        {
            s_slowSeen.m_opened = Menus().IsOpen(kPauseMenu);
            s_slowSeen.m_focus.push_back(Menus().GetFocus(kPauseMenu));
            Tap(MenuKeys::kScanDown);
            NextSlowStep();
        }
        break;
    case 2:
        if (settled)
        {
            s_slowSeen.m_focus.push_back(Menus().GetFocus(kPauseMenu));
            Key(MenuKeys::kScanDown, true);
            NextSlowStep();
        }
        break;
    case 3:
        if (s_slowSeen.m_frames == 1)
            Key(MenuKeys::kScanDown, false);
        if (settled)
        {
            s_slowSeen.m_focus.push_back(Menus().GetFocus(kPauseMenu));
            Tap(MenuKeys::kScanUp);
            NextSlowStep();
        }
        break;
    case 4:
        if (s_slowSeen.m_frames == 1)
            Tap(MenuKeys::kScanUp);
        if (settled)
        {
            s_slowSeen.m_focus.push_back(Menus().GetFocus(kPauseMenu));
            NextSlowStep();
        }
        break;
    default:
        if (!s_slowSeen.m_quitPosted)
        {
            s_slowSeen.m_quitPosted = true;
            GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
        }
        break;
    }
}
} // namespace

TEST(PauseMenuRun, AtFiveFramesASecondEveryTappedOrHeldKeyCountsAsOnePress)
{
    s_slowSeen = SlowMenuSeen{};
    LevelData::Get().Reset();
    GameFlowFlags::Get() = GameFlowFlags{};
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kSlowFrameSeconds, &SlowMenuFrame), "1500", [] {});

    EXPECT_TRUE(s_slowSeen.m_quitPosted) << "the script ran to its end (phase " << s_slowSeen.m_phase << ")";
    EXPECT_TRUE(s_slowSeen.m_opened) << "Escape tapped within one frame opened the pause menu";
    const std::vector<int32_t> expected{kFirstButton, kFirstButton + 1, kFirstButton + 2, kFirstButton};
    EXPECT_EQ(s_slowSeen.m_focus, expected) << "one row a tap, one row for a key held over a frame";
    GameFlowFlags::Get() = GameFlowFlags{};
    LevelData::Get().Reset();
}
