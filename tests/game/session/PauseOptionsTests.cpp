// The pause menu's "Options": the options menu takes the pause menu's place, its own keys act on it
// (Escape among them), and its way back, or leaving its first page, brings the pause menu back.
#include "game/session/PauseMenuHandler.h"
#include "tests/game/session/SessionFixture.h"

#include <gtest/gtest.h>

namespace
{
class PauseOptionsTest : public SessionFixture
{
protected:
    PauseMenuHandler& Pause() { return m_session->GetPauseMenu(); }
};
} // namespace

TEST_F(PauseOptionsTest, OptionsTakesThePauseMenusPlaceAndLeavingItBringsThePauseMenuBack)
{
    // The profile brings the options menu in and out; the pause menu follows whichever is open.
    ASSERT_TRUE(m_events.Subscribe(&m_profile));
    PressPause();
    ASSERT_TRUE(Pause().IsOpen());
    for (const char* leave : {"QuitOptionsMenu", "exitmenu"})
    {
        Post("LaunchOptionsMenu");
        ASSERT_TRUE(Pause().IsOnOptions()) << leave;
        EXPECT_TRUE(m_menus.IsOpen(PauseMenuHandler::kOptionsMenuId));
        EXPECT_FALSE(m_menus.IsOpen(PauseMenuHandler::kMenuId));
        PressPause(); // the options pages' own Escape: the pause menu stays
        EXPECT_TRUE(Pause().IsOnOptions()) << leave;
        EXPECT_TRUE(Frozen());
        Post(leave);
        EXPECT_TRUE(Pause().IsOpen());
        EXPECT_FALSE(Pause().IsOnOptions());
        EXPECT_TRUE(m_menus.IsOpen(PauseMenuHandler::kMenuId)) << leave;
    }
    // Closing the pause menu from the options closes them too.
    Post("LaunchOptionsMenu");
    Pause().Close();
    EXPECT_FALSE(m_menus.IsAnyOpen());
    EXPECT_FALSE(Pause().IsOnOptions());
    m_events.Unsubscribe(&m_profile);
}

TEST_F(PauseOptionsTest, OptionsOutsideThePauseMenuOpensNothing)
{
    Post("options");
    EXPECT_FALSE(m_menus.IsAnyOpen());
    EXPECT_FALSE(Pause().IsOpen());
}
