// The options list reached as a player reaches it: from the pause menu of a game begun on the
// title, and from the title itself. The list opens, takes the keys (Down moves its focus) and is
// drawn; Escape on its first page goes back to where it was opened from.
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/TitleStart.h"
#include "ui/MenuManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
/// The options menu's number, and the focus its first page starts on.
constexpr int kOptionsMenuNumber = 3;

struct OptionsSeen
{
    bool m_optionsOpen = false;
    int m_focusBefore = -1;
    int m_focusAfterDown = -1;
    std::string m_screenAfterEscape;
    bool m_quitPosted = false;
};
OptionsSeen s_optionsSeen;
std::unique_ptr<SaveMenuWalk> s_optionsWalk;
/// The walk's steps: the one with Down on the options list, and the one with Escape on it.
size_t s_optionsDownStep = 0;
size_t s_optionsEscapeStep = 0;

class OptionsWatch final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        s_optionsWalk->Update();
        if (s_optionsWalk->Done() && ++m_ticksAfter == 30)
        {
            s_optionsSeen.m_screenAfterEscape = SaveMenuWalk::Screen();
            PostQuitOnce(s_optionsSeen.m_quitPosted);
        }
    }

private:
    int m_ticksAfter = 0;
};

/// Notes, before the Down and before the Escape on the options list, what the list shows.
void WatchTheOptionsList(size_t step)
{
    const MenuManager* const menus = GetService<MenuManager>(EService_MenuManager);
    if (step == s_optionsDownStep)
    {
        s_optionsSeen.m_optionsOpen = menus->IsOpen(kOptionsMenuNumber);
        s_optionsSeen.m_focusBefore = menus->GetFocus(kOptionsMenuNumber);
    }
    else if (step == s_optionsEscapeStep)
        s_optionsSeen.m_focusAfterDown = menus->GetFocus(kOptionsMenuNumber);
}

/// The list's keys: Down once, then Escape.
void AddOptionsListKeys(std::vector<SaveMenuWalk::Step>& steps)
{
    s_optionsDownStep = steps.size();
    steps.push_back({"Main", SaveMenuWalk::kDown});
    s_optionsEscapeStep = steps.size();
    steps.push_back({"Main", SaveMenuWalk::kEscape});
}

/// Walks `steps` onto the options list, Down and Escape on it: the list opened and took the Down,
/// and Escape led to `backTo`.
void WalkToTheOptionsListAndBack(std::vector<SaveMenuWalk::Step> steps, const char* backTo)
{
    AddOptionsListKeys(steps);
    s_optionsSeen = OptionsSeen{};
    s_optionsWalk = std::make_unique<SaveMenuWalk>(std::move(steps));
    s_optionsWalk->m_beforeKey = WatchTheOptionsList;
    RunGameFromTitle(FrameClockedParts(1.0 / 120.0), "20000",
                     [] { RegisterService(&CreateOnHeap<OptionsWatch, CountdownTimer>, EService_CountdownTimer); });
    ASSERT_TRUE(s_optionsSeen.m_quitPosted)
        << "step " << s_optionsWalk->NextStep() << ", pages " << s_optionsWalk->Pages();
    EXPECT_TRUE(s_optionsSeen.m_optionsOpen);
    EXPECT_NE(s_optionsSeen.m_focusAfterDown, s_optionsSeen.m_focusBefore) << "Down moved the list's focus";
    EXPECT_EQ(s_optionsSeen.m_screenAfterEscape, backTo) << "pages " << s_optionsWalk->Pages();
}
} // namespace

TEST(OptionsRun, PauseOptionsAfterATitleStartOpensTheListWhichTakesKeysAndEscapeGoesBackToThePauseMenu)
{
    std::vector<SaveMenuWalk::Step> steps = TitleStartSteps(ETitleEra_Then, "Newbie");
    // Escape pauses; Down four times from "Resume" onto "Options", and Return.
    steps.push_back({"", SaveMenuWalk::kEscape});
    for (int down = 0; down < 4; ++down)
        steps.push_back({"MAIN", SaveMenuWalk::kDown});
    steps.push_back({"MAIN", SaveMenuWalk::kReturn});
    WalkToTheOptionsListAndBack(std::move(steps), "MAIN");
}

TEST(OptionsRun, TitleOptionsTakesKeysAndEscapeGoesBackToTheTitle)
{
    std::vector<SaveMenuWalk::Step> steps = TitleReachSteps();
    // Down twice from "Load" onto "Options", and Return.
    steps.push_back({"TitleSc", SaveMenuWalk::kDown});
    steps.push_back({"TitleSc", SaveMenuWalk::kDown});
    steps.push_back({"TitleSc", SaveMenuWalk::kReturn});
    WalkToTheOptionsListAndBack(std::move(steps), "TitleSc");
}
