// The front end's background movie: made and started when the front end is entered, stepped by its
// update, told its film by a "Movie=" event, and let go by a job once the front end is left; the
// renderer hears that a movie plays while the front end shows.
#include "game/flow/MainFrontendState.h"
#include "tests/game/GameFlowFixture.h"
#include "ui/MenuBackgroundMovie.h"

#include "game/flow/FlowRenderParameters.h"
#include "render/core/RenderParameters.h"

#include <gtest/gtest.h>

namespace
{
class MainFrontendStateTest : public GameFlowFixture
{
protected:
    static MenuBackgroundMovie* Movie() { return GetService<MenuBackgroundMovie>(EService_MenuBackgroundMovie); }

    MainFrontendState m_frontEnd;
};
} // namespace

TEST_F(MainFrontendStateTest, EnterMakesTheMovieAMovieEventChoosesItsFilmAndExitLetsItGoThroughAJob)
{
    ASSERT_EQ(Movie(), nullptr);
    m_frontEnd.Enter();
    ASSERT_NE(Movie(), nullptr);
    EXPECT_EQ(Movie()->State(), MenuBackgroundMovie::EState_Idle);

    m_events.Post("Movie=FMV\\ATTRACT.XMV");
    EXPECT_STREQ(Movie()->Name(), "fmv\\attract.xmv") << "event names reach listeners lower-cased";
    EXPECT_TRUE(Movie()->RestartRequested());
    m_events.Post("moviestart");
    EXPECT_STREQ(Movie()->Name(), "fmv\\attract.xmv") << "only the prefix with '=' names a film";
    m_frontEnd.Update();
    EXPECT_EQ(Movie()->State(), MenuBackgroundMovie::EState_Open) << "the update steps the movie towards its film";

    m_frontEnd.Exit();
    m_events.Post("Movie=OTHER.XMV");
    EXPECT_STREQ(Movie()->Name(), "fmv\\attract.xmv") << "no longer listening";
    ASSERT_NE(Movie(), nullptr) << "the stop job has not run yet";
    for (int i = 0; i < 20 && Movie() != nullptr; ++i)
        m_jobs.Run();
    EXPECT_EQ(Movie(), nullptr) << "the job lets the service go once the movie is idle";
}

TEST(LegalNoticeDeadline, IsReachedByTheDifferenceOfTheTicksSoTheClocksWrapChangesNothing)
{
    struct Case
    {
        uint32_t m_now;
        uint32_t m_deadline;
        bool m_reached;
    };
    // The notice started 256 ms before the 32-bit wrap: its deadline lies past the wrap.
    const uint32_t started = 0xFFFFFF00u;
    const uint32_t deadline = started + MainFrontendState::kLegalNoticeMs;
    const Case cases[] = {
        {started, deadline, false},      // just shown: a plain "now >= deadline" ends it at once
        {0xFFFFFFFFu, deadline, false},  // still before the wrap
        {deadline - 1, deadline, false}, // after the wrap, a tick short
        {deadline, deadline, true},
        {deadline + 1, deadline, true},
        {1000, 6000, false}, // no wrap at all
        {6000, 6000, true},
        {0x80000000u + 6000, 6000, false}, // the notice left up for weeks: the difference's sign
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasReachedTick(c.m_now, c.m_deadline), c.m_reached) << std::hex << c.m_now << " " << c.m_deadline;
}

TEST_F(MainFrontendStateTest, TheFrontEndSaysAMoviePlaysWhileItShows)
{
    SetMoviePlayingParameter(0);
    m_frontEnd.Enter();
    EXPECT_EQ(GetRenderParameterBlock().GetInteger(ERenderParameter_MoviePlaying), 1);
    m_frontEnd.Exit();
    EXPECT_EQ(GetRenderParameterBlock().GetInteger(ERenderParameter_MoviePlaying), 0);
    for (int i = 0; i < 20 && Movie() != nullptr; ++i)
        m_jobs.Run();
}
