/*
 * Tests the services that menus lean on: queries answered by outside code, the sound loader with
 * its file check and limited voices, and the background movie's state machine. Fakes from the test
 * support record what was asked of them, and FakePlayer does the same for video. The movie
 * advances by Step calls, at most one state at a time, and is taken down by repeated Stop calls
 * until one answers true.
 */
#include "tests/support/MenuTestSupport.h"
#include "ui/MenuBackgroundMovie.h"

#include <gtest/gtest.h>

using namespace MenuTest;

TEST(GuiQueryChannel, UnansweredQueriesGiveZerosOrTheDefault)
{
    ServiceScope services;
    // With no handler answering, the default handed in comes back unchanged.
    EXPECT_EQ(services.m_queries.QueryInt(7, "nobody_knows"), 7);
    const GuiQueryChannel::Quad quad = services.m_queries.QueryQuad("nobody_knows");
    // The bitwise OR of the four values is 0 only when each of them is 0.
    EXPECT_EQ(quad.m_values[0] | quad.m_values[1] | quad.m_values[2] | quad.m_values[3], 0);
    EXPECT_EQ(services.m_queries.QueryPair("nobody_knows").m_wide, nullptr);
    EXPECT_FLOAT_EQ(services.m_queries.QueryFloatPair("nobody_knows").m_first, 0.0f);
    // The handler runs while the query is being made and leaves its answer in the channel. For
    // "speed kmh" it receives the name "speed" without the argument, and the triple fills the
    // first three values of the quad.
    services.m_log.m_onQuery = [&services](const std::string& name) {
        if (name == "speed")
            services.m_queries.SetTriple(1, 2, 3);
    };
    EXPECT_EQ(services.m_queries.QueryQuad("speed kmh").m_values[2], 3) << "a query may carry an argument";
}

TEST(MenuSoundLoader, SixthSoundWhileFivePlayIsDropped)
{
    ServiceScope services;
    services.LoadSounds();
    for (int i = 0; i < 6; ++i)
        services.m_soundLoader.PlaySound(MenuSoundLoader::ESound_Select, false);
    // m_played lists the sounds ever started and does not shrink on Stop. It therefore stays at 5
    // after the refused sixth and reaches 6 once a voice has been freed.
    EXPECT_EQ(services.m_sounds.m_played.size(), 5u);
    services.m_sounds.Stop(2);
    services.m_soundLoader.PlaySound(MenuSoundLoader::ESound_Select, false);
    EXPECT_EQ(services.m_sounds.m_played.size(), 6u) << "a freed voice plays again";
}

struct SoundFileCase
{
    const char* m_name;
    std::vector<uint8_t> m_bytes;
    // How many banks the fake sound system holds. A file that names a bank beyond them is refused.
    int m_banksHeld;
    bool m_plays;
};

class MenuSoundFile : public testing::TestWithParam<SoundFileCase>
{
};

TEST_P(MenuSoundFile, OnlyAWholeFileNamingAHeldBankPlays)
{
    ServiceScope services;
    services.m_sounds.m_banksHeld = GetParam().m_banksHeld;
    services.m_soundLoader.TakeFile(GetParam().m_bytes.data(), GetParam().m_bytes.size());
    services.m_soundLoader.PlaySound(MenuSoundLoader::ESound_Move, false);
    services.m_soundLoader.PlaySound(MenuSoundLoader::ESound_Back, false);
    EXPECT_EQ(!services.m_sounds.m_played.empty(), GetParam().m_plays);
    // A file that is accepted takes one reference on its bank; a refused one must leave none
    // behind.
    EXPECT_EQ(services.m_sounds.m_refs, GetParam().m_plays ? 1 : 0);
}

// ElevenBytes, WrongMagic and BankNotHeld each change one thing from Whole: the last byte is
// missing, the fourth byte differs, or the fifth is 3 while one bank is held. The names become
// part of the test names, so gtest needs them unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Files, MenuSoundFile,
    testing::Values(SoundFileCase{"Whole", {'M', 'S', '3', '0', 0, 0, 0, 1, 2, 0, 0, 0}, 1, true},
                    SoundFileCase{"ElevenBytes", {'M', 'S', '3', '0', 0, 0, 0, 1, 2, 0, 0}, 1, false},
                    SoundFileCase{"WrongMagic", {'M', 'S', '3', '1', 0, 0, 0, 1, 2, 0, 0, 0}, 1, false},
                    SoundFileCase{"BankNotHeld", {'M', 'S', '3', '0', 3, 0, 0, 1, 2, 0, 0, 0}, 1, false},
                    SoundFileCase{"Empty", {}, 1, false}),
    [](const auto& entry) { return std::string(entry.param.m_name); });

TEST(MenuSoundLoader, BackSoundOfMinusOnePlaysNothing)
{
    ServiceScope services;
    // A sound of -1 means none. The move sound still plays, which shows that the file as a whole
    // was accepted.
    services.LoadSounds(-1);
    services.m_soundLoader.PlaySound(MenuSoundLoader::ESound_Back, false);
    EXPECT_TRUE(services.m_sounds.m_played.empty());
    services.m_soundLoader.PlaySound(MenuSoundLoader::ESound_Move, false);
    EXPECT_EQ(services.m_sounds.m_played.size(), 1u);
}

namespace
{
/// A video player whose answers the test sets, logging its calls.
class FakePlayer final : public MenuVideoPlayer
{
public:
    explicit FakePlayer(std::vector<std::string>& log) : m_log(log) {}
    // The comma operator logs the call first and then returns the answer the test has set; Open
    // works the same way.
    bool CreateTexture() override { return m_log.push_back("texture"), m_texture; }
    void ReleaseTexture() override { m_log.push_back("release"); }
    bool MayCreateResources() const override { return m_mayCreate; }
    bool Open(const char* name) override { return m_log.push_back(std::string("open ") + name), m_opens; }
    void Close() override { m_log.push_back("close"); }
    // Answers true m_frames times and false from then on, so a test can set how long the movie
    // lasts.
    bool Update() override { return m_frames-- > 0; }
    void GetFrame(MenuMovieFrame& out) const override { out = {1, 640, 360, 1024, 512}; }

    // Held by reference, so the log must outlive the player. The tests declare it before the movie
    // for that reason.
    std::vector<std::string>& m_log;
    bool m_texture = true;
    bool m_mayCreate = true;
    bool m_opens = true;
    int m_frames = 1000;
};
}

TEST(MenuBackgroundMovie, StepsThroughOpenStartPlayCloseRelease)
{
    std::vector<std::string> log;
    MenuBackgroundMovie movie;
    // The pointer is kept after the hand-over so that the test can change the player's answers
    // between steps.
    auto* player = new FakePlayer(log);
    movie.Initialise(player);
    movie.Step();
    EXPECT_EQ(movie.State(), MenuBackgroundMovie::EState_Idle) << "no name: nothing to do";
    EXPECT_TRUE(movie.SetMovie("Intro"));
    // Holds the movie in its Start state: it opens its way there, then waits for as many steps as
    // the player refuses resources.
    player->m_mayCreate = false;
    movie.Step();
    EXPECT_EQ(movie.State(), MenuBackgroundMovie::EState_Open);
    movie.Step();
    EXPECT_EQ(movie.State(), MenuBackgroundMovie::EState_Start);
    movie.Step();
    EXPECT_EQ(movie.State(), MenuBackgroundMovie::EState_Start) << "waits for the renderer";
    player->m_mayCreate = true;
    movie.Step();
    EXPECT_EQ(movie.State(), MenuBackgroundMovie::EState_Playing);
    MenuMovieFrame frame;
    EXPECT_TRUE(movie.GetFrame(frame));
    EXPECT_EQ(frame.m_textureWidth, 1024u);
    EXPECT_TRUE(movie.SetMovie("INTRO"));
    EXPECT_FALSE(movie.RestartRequested()) << "the same name in other case does not restart";
    // A name of 64 characters is refused, and the movie already set keeps its name.
    EXPECT_FALSE(movie.SetMovie(std::string(64, 'x').c_str()));
    EXPECT_STREQ(movie.Name(), "Intro");
    // Stopping is spread over calls. The first closes the movie, the second still answers false,
    // and the third reports that everything is released.
    EXPECT_FALSE(movie.Stop());
    EXPECT_EQ(movie.State(), MenuBackgroundMovie::EState_Release);
    EXPECT_FALSE(movie.Stop());
    EXPECT_TRUE(movie.Stop());
    EXPECT_EQ(log, (std::vector<std::string>{"texture", "open Intro", "close", "release"}));
}

TEST(MenuBackgroundMovie, MovieThatCannotOpenIsForgotten)
{
    std::vector<std::string> log;
    MenuBackgroundMovie movie;
    auto* player = new FakePlayer(log);
    player->m_opens = false;
    movie.Initialise(player);
    (void)movie.SetMovie("Broken");
    // Eight steps are more than opening takes. The failed open clears the name, so the remaining
    // steps find nothing to do and do not try again.
    for (int i = 0; i < 8; ++i)
        movie.Step();
    EXPECT_EQ(movie.State(), MenuBackgroundMovie::EState_Idle);
    EXPECT_STREQ(movie.Name(), "");
    MenuMovieFrame frame;
    EXPECT_FALSE(movie.GetFrame(frame));
    EXPECT_EQ(std::count(log.begin(), log.end(), "open Broken"), 1) << "no retry";
}

TEST(MenuBackgroundMovie, DefaultPlayerOpensNothing)
{
    MenuBackgroundMovie movie;
    movie.Initialise();
    (void)movie.SetMovie("Intro");
    // A willing player would be playing after three steps, so six leave ample time for a start
    // that must not happen.
    for (int i = 0; i < 6; ++i)
        movie.Step();
    EXPECT_NE(movie.State(), MenuBackgroundMovie::EState_Playing);
}
