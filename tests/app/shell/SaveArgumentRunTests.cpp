// A save named on the command line, as a player starts the game with it: a first run begins a new
// game from the title on the keys, which writes the named save; a second run, started with
// "-save:" and that file and no forced level, skips the films, lets the legal notice run out and
// loads the save by itself: play begins in the save's level with its money, the save is the one
// in use, and the "Corrupt" page never shows.
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "game/flow/FlowTargets.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/ProfileAutosaveState.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/ProgressSave.h"
#include "tests/support/app/TitleStart.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A namespace of its own: the shard builds its tests as one unit.
namespace SaveArgumentRun
{
constexpr const char* kSaveName = "Keeper";
/// World steps of play before a run notes what it sees.
constexpr int32_t kPlaySteps = 60;

struct SaveArgumentSeen
{
    std::vector<uint8_t> m_saveFile;
    int32_t m_moneySaved = -1;
    int m_level = -1;
    int32_t m_money = -1;
    std::u16string m_currentSave;
    std::string m_pages;
    bool m_quitPosted = false;
};
SaveArgumentSeen s_saveArgumentSeen;
std::unique_ptr<TitleStart> s_newGame;
std::unique_ptr<SaveMenuWalk> s_skipFilms;
MemoryHostFileSystem* s_saveArgumentFiles = nullptr;

int32_t ProfileMoney()
{
    const PlayerProfile* const profile = GetService<PlayerProfile>(EService_PlayerProfile);
    return profile != nullptr ? profile->GetMoney() : -1;
}

bool PlayGoesOn()
{
    const SessionController* const session = PlaySession();
    return session != nullptr && session->GetWorldSteps() > kPlaySteps;
}

/// The first run: "New game" with the save's name, then the save as it was written.
class NewGameWatch final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        s_newGame->Update();
        if (!s_newGame->InPlay() || !PlayGoesOn() || s_saveArgumentSeen.m_quitPosted)
            return;
        if (s_saveArgumentFiles != nullptr)
            (void)s_saveArgumentFiles->GetFileBytes(ProgressSavePath(kSaveName), s_saveArgumentSeen.m_saveFile);
        s_saveArgumentSeen.m_moneySaved = ProfileMoney();
        PostQuitOnce(s_saveArgumentSeen.m_quitPosted);
    }
};

/// The second run: Space past the films, then nothing: the save loads by itself.
class SaveArgumentWatch final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        s_skipFilms->Update();
        if (!PlayGoesOn() || s_saveArgumentSeen.m_quitPosted)
            return;
        s_saveArgumentSeen.m_level = LevelData::Get().GetCurrentIndex();
        s_saveArgumentSeen.m_money = ProfileMoney();
        if (const auto* autosave = GetService<ProfileAutosaveState>(EService_ProfileAutosaveState))
            s_saveArgumentSeen.m_currentSave = autosave->GetCurrentSaveName();
        s_saveArgumentSeen.m_pages = s_skipFilms->Pages();
        PostQuitOnce(s_saveArgumentSeen.m_quitPosted);
    }
};
} // namespace SaveArgumentRun

TEST(SaveArgumentRun, ASaveWrittenByANewGameLoadsFromTheCommandLineIntoItsLevelWithItsMoney)
{
    using namespace SaveArgumentRun;
    s_saveArgumentSeen = SaveArgumentSeen{};
    s_newGame = std::make_unique<TitleStart>(ETitleEra_Then, kSaveName);
    RunGameFromTitle(
        FrameClockedParts(1.0 / 120.0), "20000",
        [] { RegisterService(&CreateOnHeap<NewGameWatch, CountdownTimer>, EService_CountdownTimer); },
        [](MemoryHostFileSystem& tree) { s_saveArgumentFiles = &tree; });
    ASSERT_TRUE(s_saveArgumentSeen.m_quitPosted) << s_newGame->WhereItStands();
    ASSERT_FALSE(s_saveArgumentSeen.m_saveFile.empty()) << "the new game wrote its save";
    const std::vector<uint8_t> saveFile = s_saveArgumentSeen.m_saveFile;
    const int32_t moneySaved = s_saveArgumentSeen.m_moneySaved;
    s_newGame.reset();

    s_saveArgumentSeen = SaveArgumentSeen{};
    static const std::string legalFilm = SaveMenuWalk::FilmScreen("TERR:FMV\\LEGAL.XMV");
    static const std::string logoFilm = SaveMenuWalk::FilmScreen("FMV\\LOGO.XMV");
    constexpr uint8_t kSpace = 0x39;
    s_skipFilms = std::make_unique<SaveMenuWalk>(
        std::vector<SaveMenuWalk::Step>{{legalFilm.c_str(), kSpace}, {logoFilm.c_str(), kSpace}});
    PlatformParts parts = FrameClockedParts(1.0 / 120.0);
    StartWithSave(parts, kSaveName);
    RunGameFromTitle(
        std::move(parts), "20000",
        [] { RegisterService(&CreateOnHeap<SaveArgumentWatch, CountdownTimer>, EService_CountdownTimer); },
        [&saveFile](MemoryHostFileSystem& tree) { ASSERT_TRUE(tree.AddFile(ProgressSavePath(kSaveName), saveFile)); });
    SetLevelSwitchTarget(kProfileLevel);

    ASSERT_TRUE(s_saveArgumentSeen.m_quitPosted) << "play began: " << s_skipFilms->Pages();
    EXPECT_EQ(s_saveArgumentSeen.m_level, 1) << "the save's level";
    EXPECT_EQ(s_saveArgumentSeen.m_money, moneySaved);
    EXPECT_EQ(s_saveArgumentSeen.m_currentSave, std::u16string(u"Keeper")) << "the loaded save is the one in use";
    EXPECT_EQ(s_saveArgumentSeen.m_pages.find("Corrupt"), std::string::npos) << s_saveArgumentSeen.m_pages;
    EXPECT_NE(s_saveArgumentSeen.m_pages.find("Legal LSDing"), std::string::npos)
        << "the load follows the notice: " << s_saveArgumentSeen.m_pages;
    s_skipFilms.reset();
}
