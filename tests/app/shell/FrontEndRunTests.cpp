// The game started over a level list that forces no level, as a player starts it: the legal and
// logo films, the legal notice, the title, and a level reached through the menus by keys (a new
// game with a save, back to the title from the pause menu, the save loaded) and by the pad's
// buttons (a new game without a save). Everything goes through the scripted keyboard or pad.
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "platform/ffmpeg/FfmpegVideoSystem.h"
#include "platform/null/NullControllerSystem.h"
#include "platform/null/NullHostProcess.h"
#include "platform/null/NullWindowSystem.h"
#include "game/flow/LowBatteryNotice.h"
#include "world/seams/LoadingScreen.h"
#include "platform/null/RecordingAudioDevice.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PadPlayerConfig.h"
#include "tests/support/app/PlayerCar.h"
#include "tests/support/app/SaveMenuWalk.h"
#include "tools/content/DemoLevelData.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/levels/LevelData.h"
#include "world/levels/VehicleSelector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using FrontEndStep = SaveMenuWalk::Step;
constexpr uint8_t kFrontEndSpace = 0x39;
constexpr uint8_t kFrontEndRight = 0xCD;
constexpr uint8_t kFrontEndLeft = 0xCB;
// Ends in a slash because the save's file name is appended to it directly when the watch looks for
// the file.
const std::string kFrontEndSaveFolder = "/home/player/Documents/My Games/Tamsol Pelorand/";
// The steps are given c_str() pointers into this string and the next, so both stand at namespace
// scope, where they outlive the walks.
const std::string kFrontEndLegalFilm = SaveMenuWalk::FilmScreen("TERR:FMV\\LEGAL.XMV");
const std::string kFrontEndLogoFilm = SaveMenuWalk::FilmScreen("FMV\\LOGO.XMV");

/// What a front-end run saw, tick by tick.
struct FrontEndSeen
{
    // Repeats in a row are folded by NoteFrontEndChange: ticks in states A, A, B, A leave A, B, A
    // here.
    std::vector<int> m_flowStates;   ///< the game flow's current children, as they came
    std::vector<int> m_rootStates;   ///< the root's current children, as they came
    // Grows together with m_savedBeforePlay and m_carModelsPlayed, so one index in the three lists
    // means the same stretch of play.
    std::vector<int> m_levelsPlayed; ///< the level of each stretch of play reached
    std::vector<bool> m_savedBeforePlay;
    std::vector<uint32_t> m_carModelsPlayed; ///< the model of the player's car in each stretch of play
    int m_filmsAfterQuitQuestion = 0;
    bool m_quitQuestionAnswered = false;
    bool m_titleAfterQuit = false;
    bool m_quitPosted = false;
    bool m_inPlay = false;
    int m_ticks = 0;
    std::map<std::string, int> m_firstTickOf; ///< the tick each page was first shown at
    /// "quit_to_win", "quit", "pm_yes", "frontend" with their ticks
    std::vector<std::pair<std::string, int>> m_events;
};
// The watch lives inside the game and goes with it, so its findings are kept out here for the
// tests to read after the run. RunFrontEnd clears them before the next one.
FrontEndSeen s_frontEndSeen;

/// The tick of the first such event, or -1.
int EventTick(const char* name)
{
    // Events are stored in the order they were heard, so the first match is the earliest.
    for (const auto& [event, tick] : s_frontEndSeen.m_events)
        if (event == name)
            return tick;
    // A caller that subtracts ticks has to rule out -1 first. With "pm_yes" missing and "frontend"
    // at tick 29, the difference would be 29 - (-1) = 30, the very number one test expects.
    return -1;
}
// Made by RunFrontEnd before the game starts, since the watch uses it without a null check. It is
// kept after the run so that the test can ask for Pages() and Done(), and the test then resets it.
std::unique_ptr<SaveMenuWalk> s_frontEndWalk;
// Borrowed from the run: set while the files are laid out, null again once the run returns.
MemoryHostFileSystem* s_frontEndFiles = nullptr;
/// The walk's step whose key answers the pause menu's quit question.
size_t s_quitAnswerStep = 0;

// Called once a tick, so a state entered and left between two ticks leaves no trace in the list.
void NoteFrontEndChange(std::vector<int>& seen, int now)
{
    // The empty test has to come first, because back() on an empty vector is undefined.
    if (seen.empty() || seen.back() != now)
        seen.push_back(now);
}

/// Watches the flow once per game tick and walks the menus; ends the run once the walk is done
/// and play has gone on for a while.
class FrontEndWatch final : public CountdownTimer, public EventListener
{
public:
    // Takes the listener out of the dispatcher, which would otherwise be left holding a pointer to
    // a destroyed object. Nothing is done if the subscription never succeeded or the dispatcher is
    // already gone from the registry.
    ~FrontEndWatch() override
    {
        if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher); m_listening && events)
            events->Unsubscribe(this);
    }

    // Stamps a watched event with the tick of the last Update that began. Events outside the four
    // names are dropped.
    void OnEvent(const char* name, const char* argument) override
    {
        (void)argument;
        for (const char* watched : {"quit_to_win", "quit", "pm_yes", "frontend"})
            if (std::strcmp(name, watched) == 0)
                s_frontEndSeen.m_events.emplace_back(name, s_frontEndSeen.m_ticks);
    }

    // The order matters: first count the tick, then note the screen, states and play, and only
    // then let the walk press its key. What is noted for a tick is therefore the state before that
    // tick's key.
    void Update() override
    {
        // The watch stands in as the game's countdown timer service, so the timer's own work still
        // has to be done.
        CountdownTimer::Update();
        // Tried again on later ticks until a dispatcher is registered and Subscribe reports
        // success; after that m_listening keeps it from subscribing twice.
        if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher); !m_listening && events)
            m_listening = events->Subscribe(this);
        // Counted before anything is stamped, so the first tick is 1.
        const int tick = ++s_frontEndSeen.m_ticks;
        // emplace leaves an existing entry alone, so a page shown at ticks 900 and 3000 keeps 900.
        s_frontEndSeen.m_firstTickOf.emplace(SaveMenuWalk::Screen(), tick);
        if (const CompositeGameState* flow = GetCompositeState(EService_GameFlowState))
            NoteFrontEndChange(s_frontEndSeen.m_flowStates, flow->GetCurrentStateId());
        if (const CompositeGameState* root = GetCompositeState(EService_RootGameState))
        {
            NoteFrontEndChange(s_frontEndSeen.m_rootStates, root->GetCurrentStateId());
            // This counts ticks spent in the film state, not films. The test wants 0, so a single
            // tick of film is enough to fail it.
            if (s_frontEndSeen.m_quitQuestionAnswered && root->GetCurrentStateId() == EService_FmvPlaybackState)
                ++s_frontEndSeen.m_filmsAfterQuitQuestion;
        }
        // The flag is raised at the end of an Update, after the key was sent, so the title pages
        // passed on the way into the first game do not count.
        if (s_frontEndSeen.m_quitQuestionAnswered && SaveMenuWalk::Screen() == "TitleSc")
            s_frontEndSeen.m_titleAfterQuit = true;
        const SessionController* const session = PlaySession();
        // A session alone is not yet play: the world must have made at least 11 steps.
        const bool inPlay = session != nullptr && session->GetWorldSteps() > 10;
        // Acts on the change into play, so a stretch adds one entry to the lists however many
        // ticks it lasts.
        if (inPlay && !s_frontEndSeen.m_inPlay)
        {
            s_frontEndSeen.m_levelsPlayed.push_back(LevelData::Get().GetCurrentIndex());
            const VehicleBody* const car = PlayersCar();
            const VehicleDefinition* const definition = car != nullptr ? car->GetDefinition() : nullptr;
            // A missing car or definition is written as 0 instead of being skipped, which keeps
            // the lists the same length.
            s_frontEndSeen.m_carModelsPlayed.push_back(definition != nullptr ? definition->GetModelId() : 0u);
            std::vector<uint8_t> bytes;
            // Just the file's presence matters here; the bytes read are thrown away. RUN2 is the
            // name the first test types on the name page.
            s_frontEndSeen.m_savedBeforePlay.push_back(
                s_frontEndFiles != nullptr &&
                s_frontEndFiles->GetFileBytes(kFrontEndSaveFolder + "RUN2.QVRSave", bytes));
        }
        // Falls back to false when the session ends or a new world has made 10 steps or fewer, so
        // a second level entered later is noted as a new stretch.
        s_frontEndSeen.m_inPlay = inPlay;
        s_frontEndWalk->Update();
        // NextStep() passes a step's index once that step is done. With the answer at index 10 the
        // flag goes up when NextStep() reaches 11, and it stays up.
        if (s_frontEndWalk->NextStep() > s_quitAnswerStep)
            s_frontEndSeen.m_quitQuestionAnswered = true;
        // inPlay already implies that session is not null, so it can be followed here. The world
        // runs past 20 steps before the quit is posted, and m_quitPosted tells the test that the
        // run ended this way and not at its frame limit.
        if (s_frontEndWalk->Done() && inPlay && session->GetWorldSteps() > 20)
            PostQuitOnce(s_frontEndSeen.m_quitPosted);
    }

private:
    bool m_listening = false;
};

/// Runs the game over the demo tree with a level list that forces no level, walking `steps`.
void RunFrontEnd(PlatformParts parts, std::vector<FrontEndStep> steps,
                 const std::function<void(MemoryHostFileSystem&)>& more = {},
                 const std::function<void(uint8_t, bool)>& press = {}, const char* frameLimit = "6000",
                 const std::function<void(size_t)>& beforeKey = {})
{
    // The films are the demo's own, decoded by FFmpeg, so that a key can skip them.
    parts.m_audio = std::make_unique<NullAudioSystem>(std::make_shared<AudioCallLog>());
    parts.m_video = std::make_unique<FfmpegVideoSystem>();
    // The statics still hold the last test's findings, which would mix with this run's ticks and
    // lists.
    s_frontEndSeen = FrontEndSeen{};
    s_frontEndWalk = std::make_unique<SaveMenuWalk>(std::move(steps));
    // An empty press leaves the walk's own way of pressing keys in place. The hook below is
    // assigned even when empty.
    if (press)
        s_frontEndWalk->m_press = press;
    s_frontEndWalk->m_beforeKey = beforeKey;
    // The level data is shared by the whole process, so it is reset before the run, against what
    // earlier tests left, and again after it.
    LevelData::Get().Reset();
    RunGameOverDemoTree(
        std::move(parts), frameLimit,
        [] { RegisterService(&CreateOnHeap<FrontEndWatch, CountdownTimer>, EService_CountdownTimer); },
        [&more](MemoryHostFileSystem& files) {
            s_frontEndFiles = &files;
            const std::string text = DemoLevelData::LevelListText();
            // A failed ASSERT returns from this lambda alone: the test is marked as failed and the
            // caller's extra files are not added, but control goes back to the run.
            ASSERT_TRUE(files.AddFile(std::string(kDemoProgramFolder) + "Cities/Levels.txt",
                                      std::vector<uint8_t>(text.begin(), text.end())));
            // Calling an empty std::function throws, and the default for this parameter is empty.
            if (more)
                more(files);
        });
    s_frontEndFiles = nullptr;
    LevelData::Get().Reset();
}
} // namespace

// The walk has 14 steps: films, a new game saved as RUN2, the pause menu's quit, then the load
// from the title. The level is entered twice in one process, which is what the two-entry lists
// check.
TEST(FrontEndRun, ByKeysTheFilmsTheNoticeANewGameWithASaveTheTitleAgainAndTheSaveLoaded)
{
    // Index, from 0, of the "PMQuest" step in the list below. A step added or removed before it
    // must move this number too.
    s_quitAnswerStep = 10;
    RunFrontEnd(FrameClockedParts(1.0 / 120.0), {{kFrontEndLegalFilm.c_str(), kFrontEndSpace},
                                                 {kFrontEndLogoFilm.c_str(), kFrontEndSpace},
                                                 {"TitleSc", SaveMenuWalk::kDown},
                                                 {"TitleSc", SaveMenuWalk::kReturn},
                                                 {"NewGame", SaveMenuWalk::kReturn},
                                                 {"NameEntr", SaveMenuWalk::kReturn, "RUN2"},
                                                 {"LSDok", SaveMenuWalk::kReturn},
                                                 {"", SaveMenuWalk::kEscape},
                                                 {"MAIN", SaveMenuWalk::kUp},
                                                 {"MAIN", SaveMenuWalk::kReturn},
                                                 {"PMQuest", SaveMenuWalk::kReturn},
                                                 {"TitleSc", SaveMenuWalk::kReturn},
                                                 {"LSD2", SaveMenuWalk::kReturn},
                                                 {"LODyesno", SaveMenuWalk::kReturn}});

    const std::string pages = s_frontEndWalk->Pages();
    EXPECT_TRUE(s_frontEndWalk->Done()) << "stopped before step " << s_frontEndWalk->NextStep() << "; pages " << pages;
    EXPECT_TRUE(s_frontEndSeen.m_quitPosted) << pages;
    // States are noted on change, so a state standing twice in this list was left and entered
    // again in between.
    const std::vector<int> boot = {EService_LogoScreenState,  EService_LegalScreenState, EService_LogoScreenState,
                                   EService_StartupLoadState, EService_LogoScreenState,  EService_LegalScreenState,
                                   EService_LogoScreenState,  EService_MainFrontendState};
    // Guards the begin() + size() below, which would run past the end of a shorter list.
    ASSERT_GE(s_frontEndSeen.m_flowStates.size(), boot.size()) << testing::PrintToString(s_frontEndSeen.m_flowStates);
    // Compares the first eight entries alone, because the flow goes on changing once the main menu
    // is reached.
    EXPECT_EQ(std::vector<int>(s_frontEndSeen.m_flowStates.begin(), s_frontEndSeen.m_flowStates.begin() + boot.size()),
              boot)
        << testing::PrintToString(s_frontEndSeen.m_flowStates);
    EXPECT_EQ(s_frontEndSeen.m_levelsPlayed, (std::vector<int>{1, 1}))
        << "a new game, then the loaded save, in level 1";
    // The first true shows that the save was already written when the new game began, not just by
    // the time it was loaded.
    EXPECT_EQ(s_frontEndSeen.m_savedBeforePlay, (std::vector<bool>{true, true})) << "RUN2.QVRSave was written";
    EXPECT_TRUE(s_frontEndSeen.m_titleAfterQuit) << pages;
    // Stops the test if the answer was not heard, since EventTick's -1 would spoil the subtraction
    // that follows.
    ASSERT_GE(EventTick("pm_yes"), 0) << pages;
    EXPECT_EQ(EventTick("frontend") - EventTick("pm_yes"), 30) << "the pause menu's Quit leaves 30 ticks after yes";
    // The first and the last place of the word are the same when it does not occur twice.
    EXPECT_EQ(pages.find("Legal"), pages.rfind("Legal")) << "the second visit of the title shows no legal notice";
    EXPECT_EQ(s_frontEndSeen.m_filmsAfterQuitQuestion, 0) << "the way back to the title plays no film";
    s_frontEndWalk.reset();
}

namespace
{
/// Whether the loading picture was still up over the developer menu's first settled page.
bool s_loadingOverDeveloperMenu = true;

/// What the title's hidden developer entry sends: the player cannot focus a hidden entry, so the
/// run posts its event on the title.
void LaunchDeveloperMenuOnTheTitle(size_t step)
{
    // Step 2 is the walk's "TitleSc" step, so the event goes out while the title is up and before
    // that step's key.
    if (step == 2)
        if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
            events->Post("launch_dev_menu");
    // Step 3 is the first one on "Dev". The flag starts as true, so the test also fails if this
    // step is not reached or no loading screen is registered.
    if (step == 3)
        if (const LoadingScreen* loading = GetService<LoadingScreen>(EService_LoadingScreenState))
            s_loadingOverDeveloperMenu = loading->IsShown();
}
} // namespace

TEST(FrontEndRun, ByKeysTheDeveloperMenuStartsLevelOneWithTheChosenCar)
{
    // Past the end of the ten-step walk: NextStep() cannot exceed it, so the quit question counts
    // as unanswered throughout. The runs below use 100 for the same reason.
    s_quitAnswerStep = 100;
    RunFrontEnd(FrameClockedParts(1.0 / 120.0),
                {{kFrontEndLegalFilm.c_str(), kFrontEndSpace},
                 {kFrontEndLogoFilm.c_str(), kFrontEndSpace},
                 {"TitleSc", SaveMenuWalk::kUp},
                 {"Dev", kFrontEndRight}, // level 0 -> 1
                 {"Dev", SaveMenuWalk::kDown},
                 {"Dev", SaveMenuWalk::kDown},
                 {"Dev", kFrontEndLeft}, // "Default" -> the list's last vehicle
                 {"Dev", SaveMenuWalk::kDown},
                 {"Dev", SaveMenuWalk::kDown},
                 {"Dev", SaveMenuWalk::kReturn}}, // "Enter game"
                {}, {}, "6000", &LaunchDeveloperMenuOnTheTitle);
    // The car picked in the menu must not carry over into later tests of the same process.
    VehicleSelector::Reset();

    EXPECT_TRUE(s_frontEndWalk->Done()) << "stopped before step " << s_frontEndWalk->NextStep() << "; pages "
                                        << s_frontEndWalk->Pages();
    EXPECT_TRUE(s_frontEndSeen.m_quitPosted);
    EXPECT_FALSE(s_loadingOverDeveloperMenu) << "the loading picture goes once the menu opens";
    EXPECT_EQ(s_frontEndSeen.m_levelsPlayed, (std::vector<int>{1}));
    // One entry for the one stretch of play. A level entered without a car would show here as
    // model 0.
    EXPECT_EQ(s_frontEndSeen.m_carModelsPlayed, (std::vector<uint32_t>{DemoVehicleData::kPoliceVan}))
        << "the last place of the vehicle list is the police van's model id; the era's car is "
        << DemoVehicleData::kPlayerCarThen;
    s_frontEndWalk.reset();
}

namespace
{
// Borrowed: the platform parts own the pad system, so this is set before they are handed over and
// nulled after the run.
NullControllerSystem* s_frontEndPad = nullptr;
uint32_t s_frontEndPadPacket = 0;

/// The walk's keys as the pad's buttons: Space and Return are A, Down and Right the d-pad's.
void PressFrontEndPad(uint8_t key, bool down)
{
    // A key with no button of its own keeps 0, which is queued as a pad with nothing pressed.
    uint16_t button = 0;
    if (key == kFrontEndSpace || key == SaveMenuWalk::kReturn)
        button = 0x1000;
    else if (key == SaveMenuWalk::kDown)
        button = 0x0002;
    else if (key == kFrontEndRight)
        button = 0x0008;
    PadState state;
    // Press and release get different packet numbers, so a reader that compares the numbers sees
    // two changes.
    state.m_packetNumber = ++s_frontEndPadPacket;
    // The whole button word is replaced, so a press holds one button and a release clears them
    // all.
    state.m_buttons = down ? button : 0;
    s_frontEndPad->QueuePadState(state);
}
} // namespace

TEST(FrontEndRun, ByThePadsButtonsANewGameWithoutASaveGoesStraightIntoTheLevel)
{
    const std::vector<uint8_t> config = PadPlayerConfig();
    PlatformParts parts = FrameClockedParts(1.0 / 120.0);
    auto controllers = std::make_unique<NullControllerSystem>();
    controllers->SetPadLibraryLoaded(true);
    controllers->SetPadConnected(true);
    // The raw pointer has to be taken before the move below, which leaves controllers empty.
    s_frontEndPad = controllers.get();
    s_frontEndPadPacket = 0;
    parts.m_controllers = std::move(controllers);
    s_quitAnswerStep = 100;
    // Differs from the run by keys at "NewGame", where Right comes before Return. That picks the
    // answer without a save, so no name page follows.
    RunFrontEnd(
        std::move(parts),
        {{kFrontEndLegalFilm.c_str(), kFrontEndSpace},
         {kFrontEndLogoFilm.c_str(), kFrontEndSpace},
         {"TitleSc", SaveMenuWalk::kDown},
         {"TitleSc", SaveMenuWalk::kReturn},
         {"NewGame", kFrontEndRight},
         {"NewGame", SaveMenuWalk::kReturn}},
        [&config](MemoryHostFileSystem& files) { ASSERT_TRUE(files.AddFile(kPadRunConfig, config)); },
        &PressFrontEndPad);
    s_frontEndPad = nullptr;

    EXPECT_TRUE(s_frontEndWalk->Done()) << "stopped before step " << s_frontEndWalk->NextStep() << "; pages "
                                        << s_frontEndWalk->Pages();
    EXPECT_TRUE(s_frontEndSeen.m_quitPosted);
    EXPECT_EQ(s_frontEndSeen.m_levelsPlayed, (std::vector<int>{1})) << "the new game's level";
    // One stretch of play, with no RUN2 file present when it began.
    EXPECT_EQ(s_frontEndSeen.m_savedBeforePlay, (std::vector<bool>{false})) << "no save was asked for";
    s_frontEndWalk.reset();
}

namespace
{
/// One case of the boot's table: the user configuration's legal-notice byte, the command line's
/// save, the keys walked, what the run must show.
struct BootCase
{
    // Also becomes the end of the test's name in googletest, so it must be unique and made of
    // letters, digits and underscores.
    const char* m_name;
    bool m_legalNoticeSeen;
    // Null leaves the process's arguments as they are.
    const char16_t* m_saveArgument;
    std::vector<FrontEndStep> m_steps;
    // Runs after the game has ended, with the walk's pages as text. It may also read
    // s_frontEndSeen through FirstTick and EventTick.
    std::function<void(const std::string& pages)> m_check;
    /// Called on a step's settled screen before its key, with the step's index.
    std::function<void(size_t)> m_beforeKey = {};
};

// googletest finds this by argument-dependent lookup, so it must stay in BootCase's namespace.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const BootCase& boot, std::ostream* out)
{
    *out << boot.m_name;
}

// Gives -1 for a page that was not shown, so a difference of two results means something just when
// both pages came up.
int FirstTick(const std::string& page)
{
    const auto found = s_frontEndSeen.m_firstTickOf.find(page);
    return found != s_frontEndSeen.m_firstTickOf.end() ? found->second : -1;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // Moves on by one character after a match, so overlapping matches count too: "aa" is found
    // twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

/// 5 s at the runs' 120 ticks a second.
constexpr int kNoticeTicks = 600;

/// The boot run's own window system, under the frame clock's.
NullWindowSystem* s_bootWindows = nullptr;

/// The host reports a low battery before the first step's key.
void ReportLowBatteryFirst(size_t step)
{
    // Limited to step 0, so later steps report nothing more. The pointer is null if the run's
    // window system is of another type.
    if (step == 0 && s_bootWindows != nullptr)
        s_bootWindows->QueueMessage(EScriptedMessage_BatteryLow);
}

// The steps of a case must end in the game quitting, because the test expects a "quit" event from
// all of them. The first two walk the same keys and differ in the notice byte: unseen, the title
// comes at least 598 ticks after the notice, about 5 s; seen before, in under 100 ticks, less than
// 0.84 s.
const BootCase kBootCases[] = {
    {"EscapeBeforeTheNoticeEndsDoesNothingBeforeItWasSeenToItsEnd",
     false,
     nullptr,
     {{"Legal", SaveMenuWalk::kEscape}, {"TitleSc", SaveMenuWalk::kEscape}, {"QuitGam", SaveMenuWalk::kReturn}},
     [](const std::string& pages) { EXPECT_GE(FirstTick("TitleSc") - FirstTick("Legal"), kNoticeTicks - 2) << pages; }},
    {"EscapeOnTheNoticeGoesToTheTitleOnceItWasSeenInAnEarlierRun",
     true,
     nullptr,
     {{"Legal", SaveMenuWalk::kEscape}, {"TitleSc", SaveMenuWalk::kEscape}, {"QuitGam", SaveMenuWalk::kReturn}},
     [](const std::string& pages) { EXPECT_LT(FirstTick("TitleSc") - FirstTick("Legal"), 100) << pages; }},
    {"QuitOnTheTitlePostsQuitThirtyTicksLater",
     true,
     nullptr,
     {{"TitleSc", SaveMenuWalk::kDown},
      {"TitleSc", SaveMenuWalk::kDown},
      {"TitleSc", SaveMenuWalk::kDown},
      {"TitleSc", SaveMenuWalk::kDown},
      {"TitleSc", SaveMenuWalk::kReturn}},
     [](const std::string& pages) {
         ASSERT_GE(EventTick("quit_to_win"), 0) << pages;
         // 30 ticks at 120 a second are a quarter of a second. If "quit" is missing, its -1 makes
         // the difference negative and the check fails.
         EXPECT_EQ(EventTick("quit") - EventTick("quit_to_win"), 30);
     }},
    {"EscapeAsksToQuitOnlyOnTheTitle",
     true,
     nullptr,
     {{"TitleSc", SaveMenuWalk::kDown},
      {"TitleSc", SaveMenuWalk::kReturn},
      {"NewGame", SaveMenuWalk::kEscape},
      {"TitleSc", SaveMenuWalk::kEscape},
      {"QuitGam", SaveMenuWalk::kReturn}},
     [](const std::string& pages) {
         // The names must stand next to each other in the text, so a quit question directly after
         // "NewGame" does not match.
         EXPECT_NE(pages.find("NewGame TitleSc QuitGam"), std::string::npos)
             << "Escape on the new-game question goes back to the title, not to the quit question: " << pages;
     }},
    {"ASaveOnTheCommandLineOpensTheLoadScreenOnceAfterTheNotice",
     false,
     u"-save:Demo",
     {{"Corrupt", SaveMenuWalk::kReturn},
      {"TitleSc", SaveMenuWalk::kDown},
      {"TitleSc", SaveMenuWalk::kReturn},
      {"NewGame", kFrontEndRight},
      {"NewGame", SaveMenuWalk::kReturn},
      {"", SaveMenuWalk::kEscape},
      {"MAIN", SaveMenuWalk::kUp},
      {"MAIN", SaveMenuWalk::kReturn},
      {"PMQuest", SaveMenuWalk::kReturn},
      {"TitleSc", SaveMenuWalk::kEscape},
      {"QuitGam", SaveMenuWalk::kReturn}},
     [](const std::string& pages) {
         // The title is reached twice in this walk, once after the "Corrupt" page and once after
         // leaving the level, yet the load page may come up just once.
         EXPECT_EQ(Count(pages, "LSDing"), 1u) << "the save was asked for once: " << pages;
         EXPECT_NE(pages.find("Legal LSDing"), std::string::npos) << "after the notice: " << pages;
         // Shows that the second visit to the title really took place, without which the count of
         // one would prove little.
         EXPECT_GE(EventTick("frontend"), 0) << "a level was left for the title: " << pages;
     }},
    {"ALowBatteryShowsItsNoticeOverTheOpenMenuAndOkGoesBack",
     true,
     nullptr,
     {{"TitleSc", SaveMenuWalk::kUp},
      {"LowBatt", SaveMenuWalk::kReturn},
      {"TitleSc", SaveMenuWalk::kEscape},
      {"QuitGam", SaveMenuWalk::kReturn}},
     [](const std::string& pages) {
         // Asks for the whole order in one piece: the notice comes over the title, and its Return
         // leads back there before Escape asks to quit.
         EXPECT_NE(pages.find("TitleSc LowBatt TitleSc QuitGam"), std::string::npos) << pages;
         EXPECT_FALSE(LowBatteryNoticeState::Get().m_handled) << "the dismissal forgets the notice";
     },
     &ReportLowBatteryFirst},
};

// Empty, since a case carries its own data and the test body does the setting up.
class FrontEndBootRun : public testing::TestWithParam<BootCase>
{
};
} // namespace

TEST_P(FrontEndBootRun, TheBootAndTheTitleAnswerThePlayersKeys)
{
    const BootCase& boot = GetParam();
    // The null parts are made here and wrapped in the frame clock further down, so the test can
    // get at the bare window system in between.
    PlatformParts raw = MakeNullParts();
    if (auto* const graphics = dynamic_cast<NullGraphicsSystem*>(raw.m_graphics.get()))
        graphics->GetLog().SetKeptCalls(kFrameClockedKeptCalls);
    // Taken before raw is moved into the frame-clocked parts, after which raw no longer holds it.
    s_bootWindows = dynamic_cast<NullWindowSystem*>(raw.m_windowSystem.get());
    PlatformParts parts = FrameClockedParts(std::move(raw), 1.0 / 120.0);
    // The first argument is the program's own name, so the save option goes second. The cast
    // relies on the process part being the null one made above.
    if (boot.m_saveArgument != nullptr)
        static_cast<NullHostProcess&>(*parts.m_process).SetArguments({u"tamsol", boot.m_saveArgument});
    std::vector<uint8_t> config = PlayerConfigWithBindings(0, InputService::kKeyboardMouseSlot);
    // Changed before the sealing, so that the seal is made over the bytes the game will read.
    config[SettingsLayout::kLegalNoticeSeen] = boot.m_legalNoticeSeen ? 1 : 0;
    ProfileFileWriter::SealUserConfig(config);
    s_quitAnswerStep = 100;
    // 4000 frames at 120 a second give the walk about 33 s of game time before the run is cut off.
    // The empty press leaves the keyboard in use.
    RunFrontEnd(
        std::move(parts), boot.m_steps,
        [&config](MemoryHostFileSystem& files) { ASSERT_TRUE(files.AddFile(kPadRunConfig, config)); }, {}, "4000",
        boot.m_beforeKey);
    const std::string pages = s_frontEndWalk->Pages();
    EXPECT_TRUE(s_frontEndWalk->Done()) << "stopped before step " << s_frontEndWalk->NextStep() << "; pages " << pages;
    // Tells a game that was quit from one that ran into its frame limit.
    EXPECT_GE(EventTick("quit"), 0) << "the game ended by the quit question: " << pages;
    // Comes after the shared checks. A failed ASSERT inside it leaves the case's lambda alone, so
    // the clean-up below still runs.
    boot.m_check(pages);
    s_frontEndWalk.reset();
    s_bootWindows = nullptr;
}

// The name function puts the case's name in place of an index, so one boot case can be picked out
// with a test filter.
INSTANTIATE_TEST_SUITE_P(Cases, FrontEndBootRun, testing::ValuesIn(kBootCases),
                         [](const testing::TestParamInfo<BootCase>& param) { return std::string(param.param.m_name); });
