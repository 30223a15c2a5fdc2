// The game started over a level list that forces no level, as a player starts it: the legal and
// logo films, the legal notice, the title, and a level reached through the menus by keys (a new
// game with a save, back to the title from the pause menu, the save loaded) and by the pad's
// buttons (a new game without a save). Everything goes through the scripted keyboard or pad.
#include "core/app/CompositeGameState.h"
#include "core/app/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "platform/ffmpeg/FfmpegVideoSystem.h"
#include "platform/null/NullControllerSystem.h"
#include "platform/null/RecordingAudioDevice.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PadPlayerConfig.h"
#include "tests/support/app/SaveMenuWalk.h"
#include "tools/content/DemoLevelData.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using FrontEndStep = SaveMenuWalk::Step;
constexpr uint8_t kFrontEndSpace = 0x39;
constexpr uint8_t kFrontEndRight = 0xCD;
const std::string kFrontEndSaveFolder = "/home/player/Documents/My Games/Tamsol Pelorand/";
const std::string kFrontEndLegalFilm = SaveMenuWalk::FilmScreen("TERR:FMV\\LEGAL.XMV");
const std::string kFrontEndLogoFilm = SaveMenuWalk::FilmScreen("FMV\\LOGO.XMV");

/// What a front-end run saw, tick by tick.
struct FrontEndSeen
{
    std::vector<int> m_flowStates;   ///< the game flow's current children, as they came
    std::vector<int> m_rootStates;   ///< the root's current children, as they came
    std::vector<int> m_levelsPlayed; ///< the level of each stretch of play reached
    std::vector<bool> m_savedBeforePlay;
    int m_filmsAfterQuitQuestion = 0;
    bool m_quitQuestionAnswered = false;
    bool m_titleAfterQuit = false;
    bool m_quitPosted = false;
    bool m_inPlay = false;
};
FrontEndSeen s_frontEndSeen;
std::unique_ptr<SaveMenuWalk> s_frontEndWalk;
MemoryHostFileSystem* s_frontEndFiles = nullptr;
/// The walk's step whose key answers the pause menu's quit question.
size_t s_quitAnswerStep = 0;

void NoteFrontEndChange(std::vector<int>& seen, int now)
{
    if (seen.empty() || seen.back() != now)
        seen.push_back(now);
}

/// Watches the flow once per game tick and walks the menus; ends the run once the walk is done
/// and play has gone on for a while.
class FrontEndWatch final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        if (const CompositeGameState* flow = GetCompositeState(EService_GameFlowState))
            NoteFrontEndChange(s_frontEndSeen.m_flowStates, flow->GetCurrentStateId());
        if (const CompositeGameState* root = GetCompositeState(EService_RootGameState))
        {
            NoteFrontEndChange(s_frontEndSeen.m_rootStates, root->GetCurrentStateId());
            if (s_frontEndSeen.m_quitQuestionAnswered && root->GetCurrentStateId() == EService_FmvPlaybackState)
                ++s_frontEndSeen.m_filmsAfterQuitQuestion;
        }
        if (s_frontEndSeen.m_quitQuestionAnswered && SaveMenuWalk::Screen() == "TitleSc")
            s_frontEndSeen.m_titleAfterQuit = true;
        const SessionController* const session = PlaySession();
        const bool inPlay = session != nullptr && session->GetWorldSteps() > 10;
        if (inPlay && !s_frontEndSeen.m_inPlay)
        {
            s_frontEndSeen.m_levelsPlayed.push_back(LevelData::Get().GetCurrentIndex());
            std::vector<uint8_t> bytes;
            s_frontEndSeen.m_savedBeforePlay.push_back(
                s_frontEndFiles != nullptr &&
                s_frontEndFiles->GetFileBytes(kFrontEndSaveFolder + "RUN2.QVRSave", bytes));
        }
        s_frontEndSeen.m_inPlay = inPlay;
        s_frontEndWalk->Update();
        if (s_frontEndWalk->NextStep() > s_quitAnswerStep)
            s_frontEndSeen.m_quitQuestionAnswered = true;
        if (s_frontEndWalk->Done() && inPlay && session->GetWorldSteps() > 20)
            PostQuitOnce(s_frontEndSeen.m_quitPosted);
    }
};

/// Runs the game over the demo tree with a level list that forces no level, walking `steps`.
void RunFrontEnd(PlatformParts parts, std::vector<FrontEndStep> steps,
                 const std::function<void(MemoryHostFileSystem&)>& more = {},
                 const std::function<void(uint8_t, bool)>& press = {})
{
    // The films are the demo's own, decoded by FFmpeg, so that a key can skip them.
    parts.m_audio = std::make_unique<NullAudioSystem>(std::make_shared<AudioCallLog>());
    parts.m_video = std::make_unique<FfmpegVideoSystem>();
    s_frontEndSeen = FrontEndSeen{};
    s_frontEndWalk = std::make_unique<SaveMenuWalk>(std::move(steps));
    if (press)
        s_frontEndWalk->m_press = press;
    LevelData::Get().Reset();
    RunGameOverDemoTree(
        std::move(parts), "6000",
        [] { RegisterService(&CreateOnHeap<FrontEndWatch, CountdownTimer>, EService_CountdownTimer); },
        [&more](MemoryHostFileSystem& files) {
            s_frontEndFiles = &files;
            const std::string text = DemoLevelData::LevelListText();
            ASSERT_TRUE(files.AddFile(std::string(kDemoProgramFolder) + "Cities/Levels.txt",
                                      std::vector<uint8_t>(text.begin(), text.end())));
            if (more)
                more(files);
        });
    s_frontEndFiles = nullptr;
    LevelData::Get().Reset();
}
} // namespace

TEST(FrontEndRun, ByKeysTheFilmsTheNoticeANewGameWithASaveTheTitleAgainAndTheSaveLoaded)
{
    s_quitAnswerStep = 9;
    RunFrontEnd(FrameClockedParts(1.0 / 120.0), {{kFrontEndLegalFilm.c_str(), kFrontEndSpace},
                                                 {kFrontEndLogoFilm.c_str(), kFrontEndSpace},
                                                 {"TitleSc", SaveMenuWalk::kDown},
                                                 {"TitleSc", SaveMenuWalk::kReturn},
                                                 {"NewGame", SaveMenuWalk::kReturn},
                                                 {"NameEntr", SaveMenuWalk::kReturn, "RUN2"},
                                                 {"", SaveMenuWalk::kEscape},
                                                 {"MAIN", SaveMenuWalk::kUp},
                                                 {"MAIN", SaveMenuWalk::kReturn},
                                                 {"PMQuest", SaveMenuWalk::kReturn},
                                                 {"TitleSc", SaveMenuWalk::kReturn},
                                                 {"LSD2", SaveMenuWalk::kReturn}});

    const std::string pages = s_frontEndWalk->Pages();
    EXPECT_TRUE(s_frontEndWalk->Done()) << "stopped before step " << s_frontEndWalk->NextStep() << "; pages " << pages;
    EXPECT_TRUE(s_frontEndSeen.m_quitPosted) << pages;
    const std::vector<int> boot = {EService_LogoScreenState,  EService_LegalScreenState, EService_LogoScreenState,
                                   EService_StartupLoadState, EService_LogoScreenState,  EService_LegalScreenState,
                                   EService_LogoScreenState,  EService_MainFrontendState};
    ASSERT_GE(s_frontEndSeen.m_flowStates.size(), boot.size()) << testing::PrintToString(s_frontEndSeen.m_flowStates);
    EXPECT_EQ(std::vector<int>(s_frontEndSeen.m_flowStates.begin(), s_frontEndSeen.m_flowStates.begin() + boot.size()),
              boot)
        << testing::PrintToString(s_frontEndSeen.m_flowStates);
    EXPECT_EQ(s_frontEndSeen.m_levelsPlayed, (std::vector<int>{1, 1}))
        << "a new game, then the loaded save, in level 1";
    EXPECT_EQ(s_frontEndSeen.m_savedBeforePlay, (std::vector<bool>{true, true})) << "RUN2.QVRSave was written";
    EXPECT_TRUE(s_frontEndSeen.m_titleAfterQuit) << pages;
    EXPECT_EQ(s_frontEndSeen.m_filmsAfterQuitQuestion, 0) << "the way back to the title plays no film";
    s_frontEndWalk.reset();
}

namespace
{
NullControllerSystem* s_frontEndPad = nullptr;
uint32_t s_frontEndPadPacket = 0;

/// The walk's keys as the pad's buttons: Space and Return are A, Down and Right the d-pad's.
void PressFrontEndPad(uint8_t key, bool down)
{
    uint16_t button = 0;
    if (key == kFrontEndSpace || key == SaveMenuWalk::kReturn)
        button = 0x1000;
    else if (key == SaveMenuWalk::kDown)
        button = 0x0002;
    else if (key == kFrontEndRight)
        button = 0x0008;
    PadState state;
    state.m_packetNumber = ++s_frontEndPadPacket;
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
    s_frontEndPad = controllers.get();
    s_frontEndPadPacket = 0;
    parts.m_controllers = std::move(controllers);
    s_quitAnswerStep = 100;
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
    EXPECT_EQ(s_frontEndSeen.m_savedBeforePlay, (std::vector<bool>{false})) << "no save was asked for";
    s_frontEndWalk.reset();
}
