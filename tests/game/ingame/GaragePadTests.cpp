// Pad 0 in the garage, read through the game's input service from the null controllers: the pad
// there on entering is pulled, and the garage waits on its controller screen with its sounds
// paused and its subtitles held, taking none of the menu's events; put back, the pad's return
// closes the screen and everything goes on. Without a pad on entering nothing is watched.
#include "tests/game/ingame/GarageStateFixture.h"

#include "core/input/InputService.h"
#include "core/platform/PlatformService.h"
#include "game/ingame/GarageControllerWatch.h"
#include "platform/null/NullControllerSystem.h"
#include "tests/support/NullPlatformScope.h"
#include "ui/hud/SubtitlePlayer.h"

#include <gtest/gtest.h>

namespace
{
class GaragePadTest : public GarageStateTest
{
protected:
    GaragePadTest()
        : m_savedPlatformService(GetService<PlatformService>(EService_PlatformService)),
          m_savedInput(GetService<InputService>(EService_InputService)),
          m_savedSubtitles(GetService<SubtitlePlayer>(EService_SubtitlePlayer))
    {
        SetService<PlatformService>(EService_PlatformService, &m_platformService);
        SetService<InputService>(EService_InputService, &m_input);
        SetService<SubtitlePlayer>(EService_SubtitlePlayer, &m_subtitles);
        Controllers().SetPadLibraryLoaded(true);
        m_platformService.LoadXInput();
    }
    ~GaragePadTest() override
    {
        m_input.Stop();
        SetService<SubtitlePlayer>(EService_SubtitlePlayer, m_savedSubtitles);
        SetService<InputService>(EService_InputService, m_savedInput);
        SetService<PlatformService>(EService_PlatformService, m_savedPlatformService);
    }

    NullControllerSystem& Controllers() { return static_cast<NullControllerSystem&>(GetPlatform()->GetControllers()); }
    /// The garage entered with the player's car, with pad 0 there or not.
    void EnterWithPad(bool connected)
    {
        Controllers().SetPadConnected(connected);
        ASSERT_TRUE(m_input.Start());
        DriveIn(kCarModel);
        m_profile.SetMoney(5000);
        m_garage.Enter();
        PadTick();
    }
    /// One game tick: the input service reads the pad (8 ms on), then the garage updates.
    void PadTick()
    {
        m_platform.Clock().AdvanceSeconds(0.008);
        m_input.Update();
        m_garage.Update();
    }
    int Count(const char* screen) const
    {
        int count = 0;
        for (const std::string& opened : m_menuHolder->m_screens)
            count += opened == screen ? 1 : 0;
        return count;
    }

    NullPlatformScope m_platform;
    PlatformService m_platformService;
    InputService m_input;
    SubtitlePlayer m_subtitles;

private:
    PlatformService* m_savedPlatformService;
    InputService* m_savedInput;
    SubtitlePlayer* m_savedSubtitles;
};
} // namespace

TEST_F(GaragePadTest, APulledPadHoldsTheGarageOnItsScreenUntilItsReturnLetsEverythingGoOn)
{
    EnterWithPad(true);
    Post("ve_pp_sus_springs");
    ASSERT_TRUE(Opened("BuyConf"));
    m_menuHolder->SetFlags(GarageControllerWatch::kMenuInputFlag);

    Controllers().SetPadConnected(false);
    PadTick();
    EXPECT_TRUE(Opened(GarageControllerWatch::kScreen));
    EXPECT_TRUE(m_playSounds.IsPaused()) << "the sounds pause";
    EXPECT_FALSE(m_subtitles.IsEnabled()) << "the subtitles hold";
    EXPECT_FALSE(m_menuHolder->TestFlags(GarageControllerWatch::kMenuInputFlag)) << "no key leaves the screen";
    for (const char* event : {"ve_buy_yes", "ve_exit", "ve_yes"})
        Post(event);
    PadTick();
    EXPECT_EQ(m_profile.GetMoney(), 5000) << "no purchase";
    EXPECT_FALSE(m_garage.IsLeaving()) << "no leaving";
    EXPECT_EQ(Count(GarageControllerWatch::kScreen), 1) << "the screen opens once";
    EXPECT_EQ(Count("back"), 0);

    Controllers().SetPadConnected(true);
    PadTick();
    PadTick();
    EXPECT_EQ(Count("back"), 1) << "the pad's return closes the screen once";
    EXPECT_FALSE(m_playSounds.IsPaused());
    EXPECT_TRUE(m_subtitles.IsEnabled());
    EXPECT_TRUE(m_menuHolder->TestFlags(GarageControllerWatch::kMenuInputFlag));
    Post("ve_buy_yes");
    EXPECT_EQ(m_profile.GetMoney(), 4800) << "the purchase asked before the loss goes through";
    Post("ve_exit");
    Post("ve_yes");
    EXPECT_TRUE(m_garage.IsLeaving());
    m_garage.Exit();
}

TEST_F(GaragePadTest, WithoutAPadOnEnteringNothingIsWatched)
{
    EnterWithPad(false);
    Controllers().SetPadConnected(true);
    PadTick();
    Controllers().SetPadConnected(false);
    PadTick();
    EXPECT_FALSE(Opened(GarageControllerWatch::kScreen));
    EXPECT_FALSE(m_playSounds.IsPaused());
    Post("ve_exit");
    Post("ve_yes");
    EXPECT_TRUE(m_garage.IsLeaving()) << "the menu's events still count";
    m_garage.Exit();
}
