// The front end's background movie: made and started when the front end is entered, stepped by its
// update, told its film by a "Movie=" event, and let go by a job once the front end is left.
#include "game/flow/MainFrontendState.h"
#include "tests/game/GameFlowFixture.h"
#include "ui/MenuBackgroundMovie.h"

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
