// The video state between a test root's game flow (133) and itself (156), over synthetic films on
// the null video system and the manual clock: the names it plays and the subtitles it reads, the
// mission film's chain to the era's objectives film, a missing film, the skip keys and the fade.
#include "control/input/InputActionDomain.h"
#include "core/app/flow/CompositeGameState.h"
#include "core/input/InputActions.h"
#include "core/input/InputBinding.h"
#include "core/registry/ServiceRegistry.h"
#include "game/flow/ExtrasMoviePlayer.h"
#include "game/flow/FmvPlaybackState.h"
#include "sound/music/MusicControl.h"
#include "sound/music/MusicStreamer.h"
#include "tests/support/ServiceRegistryScope.h"
#include "render/device/RenderDevice.h"
#include "tests/support/sound/FilmPlayerScope.h"
#include "world/levels/LevelList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/// The game flow's proxy as the root's first child: it only logs.
class FlowProxy final : public GameState
{
public:
    // One entry is added per entering, so the log's length tells how often the root came to the
    // game flow, counting the fixture's own Enter.
    void Enter() override { Log().push_back(EService_GameFlowProxyState); }
    // The log is static, so tests can read it without a pointer to the proxy the registry made.
    // SetUp clears it, since it outlasts a test.
    static std::vector<int>& Log()
    {
        static std::vector<int> s_log;
        return s_log;
    }
};

class TestRoot final : public CompositeGameState
{
};

// The test writes the era directly; the video state reads it to choose between the 2008 and 1976
// objectives films.
class EraLevels final : public LevelList
{
public:
    int32_t GetEra() const override { return m_era; }
    int32_t m_era = kEraNow;
};

/// The front end's actions with the two skip actions pressed by the test.
class SkipKeys final : public FrontendActionFlags
{
public:
    // Counts the resets and still performs them. The count shows how often a skip was taken.
    void Reset() override
    {
        ++m_resets;
        FrontendActionFlags::Reset();
    }
    // The two skip actions are answered from this object, so a test holds a key by setting m_value
    // to 1 and releases it with 0. Other actions go to the base class.
    const InputActionState* GetActionState(int action) override
    {
        if (action == EInputAction_Movie_Skip)
            return &m_skip;
        if (action == EInputAction_Menu_Start)
            return &m_start;
        return FrontendActionFlags::GetActionState(action);
    }

    InputActionState m_skip;
    InputActionState m_start;
    int m_resets = 0;
};

// Counts the calls, which shows that a chain of two films reports its end once and not once per
// film.
class CountingListener final : public VideoFinishedListener
{
public:
    void OnVideoFinished() override { ++m_calls; }
    int m_calls = 0;
};

// Runs the real video state beside a logging proxy under one root. LONG.XMV is the one film
// present from the start; other names are missing unless a test adds them.
class FmvPlaybackStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FlowProxy::Log().clear();
        RegisterService(&CreateOnHeap<FlowProxy, GameState>, EService_GameFlowProxyState);
        // Registered without a folder although tests launch FMV\LONG.XMV, because the null video
        // system goes by the end of the path.
        m_films.Video().AddFilm("LONG.XMV", NullFilm{64, 32, 250, 1});
        // The level list and the keys are registered before the root creates its children, so the
        // video state finds these and not others.
        SetService<LevelList>(EService_LevelList, &m_levels);
        SetService<FrontendActionFlags>(EService_FrontendActionFlags, &m_keys);
        m_root.AddChild(EService_GameFlowProxyState);
        m_state = dynamic_cast<FmvPlaybackState*>(m_root.AddChild(EService_FmvPlaybackState));
        ASSERT_NE(m_state, nullptr);
        m_root.Enter();
    }

    void TearDown() override
    {
        // The states are exited and removed first, and only then are the pointers to the fixture's
        // own members withdrawn from the registry.
        m_root.Exit();
        m_root.RemoveChild(EService_FmvPlaybackState);
        m_root.RemoveChild(EService_GameFlowProxyState);
        SetService<FrontendActionFlags>(EService_FrontendActionFlags, nullptr);
        SetService<LevelList>(EService_LevelList, nullptr);
    }

    /// The root goes to the video state with the film.
    void Launch(const char* name, bool hold = false)
    {
        // Play sets the names and flags without starting anything. The state is entered by
        // ApplyPendingSwitch, so film and listener must be set before that, and GetMovie answers
        // only afterwards.
        m_state->Play(name, false, hold, -1.0f);
        m_state->SetListener(&m_listener);
        m_root.SwitchTo(EService_FmvPlaybackState);
        ASSERT_TRUE(m_root.ApplyPendingSwitch());
    }

    /// One game tick: the clock, the root's current child, then a pending switch.
    void Tick()
    {
        // The clock moves first, by 40 ms, so the update sees that time as passed. The switch
        // comes last, so a film that ends in this tick has already given way to the game flow when
        // Tick returns.
        m_films.Clock().AdvanceSeconds(1.0 / 25.0);
        m_root.Update();
        m_root.ApplyPendingSwitch();
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    ServiceRegistryScope m_registry;
    FilmPlayerScope m_films;
    EraLevels m_levels;
    SkipKeys m_keys;
    CountingListener m_listener;
    TestRoot m_root;
    FmvPlaybackState* m_state = nullptr;
};

TEST_F(FmvPlaybackStateTest, NamesChooseTheFilmItsSubtitlesAndItsFlags)
{
    const std::string tooLong(64, 'A');
    // Subtitles take the requested name with SBN for its extension, even where an objectives name,
    // matched without regard to case, is replaced by the era's film. "AB" is too short to hold an
    // extension, so it plays as it stands without subtitles. The 64-character name is refused and
    // leaves both names empty.
    const struct
    {
        const char* m_name;
        int32_t m_era;
        const char* m_played;
        const char* m_subtitles;
        bool m_hold;
        bool m_subtitleFlag;
    } cases[] = {
        {"FMV\\mission_a.XMV", LevelList::kEraNow, "FMV\\mission_a.XMV", "FMV\\mission_a.SBN", false, true},
        {"FMV\\OBJECTIVES_a.XMV", LevelList::kEraNow, "FMV\\OBJECTIVES_2008.XMV", "FMV\\OBJECTIVES_a.SBN", true, false},
        {"fmv\\objectives_a.XMV", LevelList::kEraThen, "FMV\\OBJECTIVES_1976.XMV", "fmv\\objectives_a.SBN", true,
         false},
        {"X.XMV", LevelList::kEraNow, "X.XMV", "X.SBN", true, true},
        {"AB", LevelList::kEraNow, "AB", "", true, true},
        {tooLong.c_str(), LevelList::kEraNow, "", "", true, false},
    };
    for (const auto& play : cases)
    {
        SCOPED_TRACE(play.m_name);
        m_levels.m_era = play.m_era;
        // Hold is true for every row, so the false expected of the mission film is Play's own
        // decision. Nothing is entered, so none of these films has to exist.
        m_state->Play(play.m_name, false, true, -1.0f);
        EXPECT_STREQ(m_state->GetVideoName(), play.m_played);
        EXPECT_STREQ(m_state->GetSubtitleName(), play.m_subtitles);
        EXPECT_EQ(m_state->GetHoldLastFrame(), play.m_hold);
        EXPECT_EQ(m_state->GetSubtitleFlag(), play.m_subtitleFlag);
    }
}

TEST_F(FmvPlaybackStateTest, TheSubtitlesTextsAreTheLocalesOfTheSubtitleNameWithoutItsOwnPrefix)
{
    // Only a film with a subtitle file has subtitles; the file's bytes do not matter here.
    const struct
    {
        const char* m_film;
        const char* m_subtitleFile; ///< below the game folder, or null for none
        // The expected text name drops the subtitle name's prefix, puts LANG: in front and changes
        // the extension: TERR:FMV\LEGAL.SBN gives LANG:FMV\LEGAL.TXT. It is empty when there is no
        // subtitle file.
        const char* m_texts;
    } cases[] = {
        {"X.XMV", "X.SBN", "LANG:X.TXT"},
        {"TERR:FMV\\LEGAL.XMV", "TERRITORY/AMERICAS/FMV/LEGAL.SBN", "LANG:FMV\\LEGAL.TXT"},
        {"FMV\\PLAIN.XMV", nullptr, ""},
    };
    for (const auto& film : cases)
    {
        SCOPED_TRACE(film.m_film);
        const std::string path = film.m_film;
        // Where a name has neither a colon nor a backslash, find_last_of gives npos, and adding 1
        // wraps to 0, so "X.XMV" is kept whole.
        m_films.Video().AddFilm(path.substr(path.find_last_of(":\\") + 1), NullFilm{}); // the host path's end
        if (film.m_subtitleFile != nullptr)
            m_films.Files().Put(film.m_subtitleFile, std::string("SBN"));
        Launch(film.m_film);
        ASSERT_NE(m_state->GetMovie(), nullptr);
        EXPECT_EQ(m_state->GetMovie()->GetTextName(), film.m_texts);
        // The film would still be running, so the root is sent back by hand and the next round
        // launches from the game flow again.
        m_root.SwitchTo(EService_GameFlowProxyState);
        ASSERT_TRUE(m_root.ApplyPendingSwitch());
    }
}

TEST_F(FmvPlaybackStateTest, AMissingFilmEndsAtTheNextUpdateAndTheRootGoesBack)
{
    EXPECT_EQ(m_root.GetCurrentStateId(), EService_GameFlowProxyState);
    // Entering succeeds although the film is missing; the failure shows only at the first update.
    Launch("FMV\\NOTHERE.XMV");
    EXPECT_EQ(m_root.GetCurrentStateId(), EService_FmvPlaybackState);
    Tick();
    EXPECT_EQ(m_root.GetCurrentStateId(), EService_GameFlowProxyState);
    EXPECT_EQ(m_listener.m_calls, 1);
    // One entry is from the fixture's Enter and one from the return after the film.
    EXPECT_EQ(FlowProxy::Log(), (std::vector<int>{EService_GameFlowProxyState, EService_GameFlowProxyState}));
    Tick();
    EXPECT_EQ(m_listener.m_calls, 1);
}

TEST_F(FmvPlaybackStateTest, AMissionFilmChainsToTheErasObjectivesFilmKeepingItsListener)
{
    for (const int32_t era : {LevelList::kEraNow, LevelList::kEraThen})
    {
        SCOPED_TRACE(era);
        m_levels.m_era = era;
        // Hold is requested here. The mission film does not keep it, as the names test shows, yet
        // it is set once the objectives film takes over.
        Launch("FMV\\mission_a.XMV", true);
        Tick(); // the mission film is missing: it has ended
        // The video state stays current between the two films, so the game flow is not entered and
        // the listener is not told until the second film ends.
        EXPECT_EQ(m_root.GetCurrentStateId(), EService_FmvPlaybackState);
        EXPECT_STREQ(m_state->GetVideoName(),
                     era == LevelList::kEraNow ? "FMV\\OBJECTIVES_2008.XMV" : "FMV\\OBJECTIVES_1976.XMV");
        EXPECT_STREQ(m_state->GetSubtitleName(), "FMV\\OBJECTIVES_a.SBN");
        EXPECT_FALSE(m_state->GetSubtitleFlag());
        EXPECT_TRUE(m_state->GetHoldLastFrame());
        EXPECT_EQ(m_state->GetListener(), &m_listener);
        EXPECT_EQ(m_listener.m_calls, 0);
        Tick(); // so is the objectives film
        EXPECT_EQ(m_root.GetCurrentStateId(), EService_GameFlowProxyState);
        EXPECT_EQ(m_listener.m_calls, 1);
        // Both eras share one listener, so its count starts again from 0 for the next round.
        m_listener.m_calls = 0;
    }
}

TEST_F(FmvPlaybackStateTest, ASkipInTheFirstTickIsTakenAndAHeldKeyCountsOnce)
{
    // The same steps run once with the movie skip action and once with the menu start action,
    // chosen through a pointer to the member.
    for (InputActionState SkipKeys::*key : {&SkipKeys::m_skip, &SkipKeys::m_start})
    {
        Launch("FMV\\LONG.XMV");
        // Counted after the launch, so resets made on entering do not matter.
        const int resets = m_keys.m_resets;
        (m_keys.*key).m_value = 1.0f;
        // The key is down from the very first tick and stays down for five. One reset means one
        // skip, and the film is still fading because the fade takes about 25 ticks.
        for (int tick = 0; tick < 5; ++tick)
            Tick();
        (m_keys.*key).m_value = 0.0f;
        EXPECT_EQ(m_keys.m_resets, resets + 1);
        ASSERT_NE(m_state->GetMovie(), nullptr);
        EXPECT_EQ(m_state->GetMovie()->GetStep(), ExtrasMoviePlayer::EStep_Fading);
        // Forty ticks leave room for the fade and the closing. The limit makes a film that does
        // not end fail the check below instead of looping for ever.
        for (int tick = 0; tick < 40 && m_root.GetCurrentStateId() == EService_FmvPlaybackState; ++tick)
            Tick();
        EXPECT_EQ(m_root.GetCurrentStateId(), EService_GameFlowProxyState);
    }
}

TEST_F(FmvPlaybackStateTest, ASkipFadesPictureAndMusicOverTwentyFiveTicksThenTheFilmCloses)
{
    // The fade reaches the music through this service, which is withdrawn at the end of the test
    // before the local object is destroyed.
    MusicControl music(&m_films.Sound());
    SetService<MusicControl>(EService_MusicControl, &music);
    Launch("FMV\\LONG.XMV");
    // Three ticks let the film open and show a frame, so there is a running picture and a texture
    // to fade.
    for (int tick = 0; tick < 3; ++tick)
        Tick();
    ASSERT_EQ(m_state->GetMovie()->GetStep(), ExtrasMoviePlayer::EStep_Running);
    EXPECT_TRUE(m_state->GetMovie()->GetPlayer().HasTexture());
    m_keys.m_skip.m_value = 1.0f;
    Tick();
    m_keys.m_skip.m_value = 0.0f;
    std::vector<float> fades;
    // Each pass records the fade before the tick that lowers it. The fade runs on below zero,
    // while the music's volume stops at 0, hence the max.
    while (m_state->GetMovie() != nullptr && m_state->GetMovie()->GetStep() == ExtrasMoviePlayer::EStep_Fading)
    {
        fades.push_back(m_state->GetMovie()->GetFade());
        EXPECT_FLOAT_EQ(music.GetStreamer()->GetVolume(), std::max(fades.back(), 0.0f));
        Tick();
    }
    ASSERT_FALSE(fades.empty());
    EXPECT_FLOAT_EQ(fades.front(), 0.95f); // the first fading tick
    EXPECT_EQ(fades.size(), 24u);          // with the skip's own tick, 25 ticks from 1 to below -0.2
    // The last recorded value is about -0.20, which is 0.95 less 23 steps of 0.05. One more step
    // gives about -0.25 and passes kFadeEnd.
    EXPECT_LT(fades.back() - ExtrasMoviePlayer::kFadeStep, ExtrasMoviePlayer::kFadeEnd);
    ASSERT_NE(m_state->GetMovie(), nullptr);
    EXPECT_EQ(m_state->GetMovie()->GetStep(), ExtrasMoviePlayer::EStep_Close);
    // EStep_Close only marks the film for closing; the player is closed by this next tick, and the
    // root may need a few more to go back.
    Tick();
    EXPECT_FALSE(m_state->GetMovie()->GetPlayer().IsOpen()); // closed
    for (int tick = 0; tick < 5 && m_root.GetCurrentStateId() == EService_FmvPlaybackState; ++tick)
        Tick();
    EXPECT_EQ(m_root.GetCurrentStateId(), EService_GameFlowProxyState);
    // Checked once the root is back at the game flow: the film must have given up its textures by
    // then.
    EXPECT_EQ(GpuHandlePools::Instance().GetTexturePool().GetLiveCount(), 0);
    SetService<MusicControl>(EService_MusicControl, nullptr);
}

/// A film that is refused or ends early: a missing one, one whose frames change size at its third
/// frame, and one with no texture to show it in (the render device is gone). Each says why on one
/// line naming it and the root goes back to the game flow within the ticks given.
struct RefusedFilmCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* m_name;
    const char* m_film;
    bool m_deviceGone;
    const char* m_line;
    // An upper limit, not an exact count. The broken film needs the largest one because it plays
    // before its bad frame comes.
    int m_mostTicks;
};

class RefusedFilmTest : public FmvPlaybackStateTest, public ::testing::WithParamInterface<RefusedFilmCase>
{
};

TEST_P(RefusedFilmTest, SaysWhyOnOneLineAndTheRootGoesBack)
{
    const RefusedFilmCase& c = GetParam();
    // The last value makes the third frame change size, so this film opens normally and fails only
    // while playing.
    m_films.Video().AddFilm("BROKEN.XMV", NullFilm{64, 32, 250, 1, 3});
    // The device is shut down after the fixture is ready and before the launch, so the film itself
    // can be opened but has nowhere to show its frames.
    if (c.m_deviceGone)
        GetRenderDevice().Shutdown();
    ::testing::internal::CaptureStderr();
    // Standard error is already being captured, since a refusal may be reported as early as
    // entering the state.
    Launch(c.m_film);
    int ticks = 0;
    while (ticks < 100 && m_root.GetCurrentStateId() == EService_FmvPlaybackState)
    {
        Tick();
        ++ticks;
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(m_root.GetCurrentStateId(), EService_GameFlowProxyState);
    EXPECT_LE(ticks, c.m_mostTicks);
    EXPECT_EQ(m_listener.m_calls, 1);
    // The whole output is compared, so a second line or a repeated report fails as well as a wrong
    // one.
    EXPECT_EQ(said, std::string(c.m_line) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Films, RefusedFilmTest,
                         ::testing::Values(RefusedFilmCase{"Missing", "FMV\\NOTHERE.XMV", false,
                                                           "film FMV\\NOTHERE.XMV: no such film", 3},
                                           RefusedFilmCase{"BrokenFrame", "FMV\\BROKEN.XMV", false,
                                                           "film FMV\\BROKEN.XMV: a frame cannot be decoded", 100},
                                           RefusedFilmCase{"NoTexture", "FMV\\LONG.XMV", true,
                                                           "film FMV\\LONG.XMV: no texture to show it in", 10}),
                         [](const auto& entry) { return std::string(entry.param.m_name); });
} // namespace
