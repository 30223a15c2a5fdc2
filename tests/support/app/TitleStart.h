#pragma once

// A game run begun as a player begins one: the demo tree with a level list that forces no level,
// so the game boots; Space skips the legal and logo films, the legal notice runs its course, and
// on the title "New game", "Yes" (keep a save), a typed name and Return start the "Then" era. For
// "Now" the pause menu's "Other era", confirmed, follows. Everything goes through the scripted
// keyboard; nothing of the game is set by hand and the streets stay as the world fills them.
#include "platform/ffmpeg/FfmpegVideoSystem.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/SaveMenuWalk.h"
#include "tools/content/DemoLevelData.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/// The era a title start ends in.
enum ETitleEra
{
    ETitleEra_Then,
    ETitleEra_Now,
};

/// The demo level list's level of each era.
inline int TitleEraLevel(ETitleEra era)
{
    return era == ETitleEra_Now ? 0 : 1;
}

/// The era's name as the runs print it.
inline const char* TitleEraName(ETitleEra era)
{
    return era == ETitleEra_Now ? "Now" : "Then";
}

/// The keys from the boot to the title: Space on the legal and the logo films (the legal notice
/// runs its course between them). The walk is done once the title stands.
inline std::vector<SaveMenuWalk::Step> TitleReachSteps()
{
    static const std::string legalFilm = SaveMenuWalk::FilmScreen("TERR:FMV\\LEGAL.XMV");
    static const std::string logoFilm = SaveMenuWalk::FilmScreen("FMV\\LOGO.XMV");
    constexpr uint8_t kSpace = 0x39;
    return {{legalFilm.c_str(), kSpace}, {logoFilm.c_str(), kSpace}};
}

/// For "Now", the keys after the start into "Then": Escape in play, Down past "Restart" onto "Other
/// era", Return, and "Yes".
inline void AddOtherEraSteps(ETitleEra era, std::vector<SaveMenuWalk::Step>& steps)
{
    if (era != ETitleEra_Now)
        return;
    const std::vector<SaveMenuWalk::Step> otherEra = {{"", SaveMenuWalk::kEscape},
                                                      {"MAIN", SaveMenuWalk::kDown},
                                                      {"MAIN", SaveMenuWalk::kDown},
                                                      {"MAIN", SaveMenuWalk::kReturn},
                                                      {"PMQuest", SaveMenuWalk::kReturn}};
    steps.insert(steps.end(), otherEra.begin(), otherEra.end());
}

/// The keys from the boot to play in `era`, the new profile saved as `name`.
inline std::vector<SaveMenuWalk::Step> TitleStartSteps(ETitleEra era, const char* name)
{
    std::vector<SaveMenuWalk::Step> steps = TitleReachSteps();
    const std::vector<SaveMenuWalk::Step> newGame = {{"TitleSc", SaveMenuWalk::kDown}, // onto "New game"
                                                     {"TitleSc", SaveMenuWalk::kReturn},
                                                     {"NewGame", SaveMenuWalk::kReturn}, // "Yes": keep a save
                                                     {"NameEntr", SaveMenuWalk::kReturn, name},
                                                     {"LSDok", SaveMenuWalk::kReturn}};
    steps.insert(steps.end(), newGame.begin(), newGame.end());
    AddOtherEraSteps(era, steps);
    return steps;
}

/// The keys from the boot to play in `era` with the first save of the title's load list: "Load",
/// the save's line and "Yes".
inline std::vector<SaveMenuWalk::Step> TitleLoadSteps(ETitleEra era)
{
    std::vector<SaveMenuWalk::Step> steps = TitleReachSteps();
    const std::vector<SaveMenuWalk::Step> load = {
        {"TitleSc", SaveMenuWalk::kReturn}, {"LSD2", SaveMenuWalk::kReturn}, {"LODyesno", SaveMenuWalk::kReturn}};
    steps.insert(steps.end(), load.begin(), load.end());
    AddOtherEraSteps(era, steps);
    return steps;
}

/// The walk from the boot to play in one era, one call a game tick.
class TitleStart
{
public:
    /// World steps of play in the era before the start counts as done: the level is in play.
    static constexpr int32_t kSettledSteps = 10;

    explicit TitleStart(ETitleEra era, const char* name = "Newbie")
        : m_era(era), m_walk(TitleStartSteps(era, name))
    {
    }
    /// The walk of `steps` (for instance `TitleLoadSteps`) into play in `era`.
    TitleStart(ETitleEra era, std::vector<SaveMenuWalk::Step> steps) : m_era(era), m_walk(std::move(steps)) {}

    /// One game tick: walks the pages until play in the era has begun. Call it every tick, also
    /// after the start: it lets go of the walk's last key.
    void Update()
    {
        m_walk.Update();
        if (!m_inPlay && m_walk.Done())
        {
            const SessionController* const session = PlaySession();
            m_inPlay = session != nullptr && LevelData::Get().GetCurrentIndex() == TitleEraLevel(m_era) &&
                       session->GetWorldSteps() > kSettledSteps;
        }
    }

    /// Play in the era has begun (and stays begun: an era switched later is the run's own).
    bool InPlay() const { return m_inPlay; }
    ETitleEra Era() const { return m_era; }
    /// Where the walk stands, for a failure's message.
    std::string WhereItStands() const
    {
        return std::string(TitleEraName(m_era)) + " start: " + (m_inPlay ? "in play" : "not in play") + ", step " +
               std::to_string(m_walk.NextStep()) + ", pages " + m_walk.Pages();
    }
    const SaveMenuWalk& Walk() const { return m_walk; }

private:
    ETitleEra m_era;
    SaveMenuWalk m_walk;
    bool m_inPlay = false;
};

/// Runs the game over the demo tree as `RunGameOverDemoTree` does, but booting at the films with a
/// level list that forces no level. The films are the demo's own, decoded by FFmpeg, so that Space
/// skips them.
inline void RunGameFromTitle(PlatformParts parts, const char* frameLimit,
                             const std::function<void()>& registerServices,
                             const std::function<void(MemoryHostFileSystem&)>& changeTree = {})
{
    parts.m_video = std::make_unique<FfmpegVideoSystem>();
    LevelData::Get().Reset();
    RunGameOverDemoTree(std::move(parts), frameLimit, registerServices, [&changeTree](MemoryHostFileSystem& files) {
        const std::string text = DemoLevelData::LevelListText();
        ASSERT_TRUE(files.AddFile(std::string(kDemoProgramFolder) + "Cities/Levels.txt",
                                  std::vector<uint8_t>(text.begin(), text.end())));
        if (changeTree)
            changeTree(files);
    });
    LevelData::Get().Reset();
}
