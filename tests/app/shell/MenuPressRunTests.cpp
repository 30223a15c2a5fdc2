// Menu presses as a player makes them on the title, at a smooth and at a very low frame rate: a
// press moves one row at once, a held key again after a quarter second and then every twelfth of
// one, and Select never twice. The keys change at their own times between frames, as a keyboard's
// do; the rows are counted as the title's focus moves, tick by tick.
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/time/PerfTimer.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/TitleStart.h"
#include "ui/MenuManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
/// A key held from `m_down` to `m_up`, in seconds after the script begins.
struct MenuKeyHold
{
    uint8_t m_key;
    double m_down;
    double m_up;
};

struct MenuPressCase
{
    const char* m_name;
    std::vector<MenuKeyHold> m_holds;
    int m_rows;    ///< focus moves the script makes
    int m_selects; ///< screens left by Select
};

struct MenuPressSeen
{
    double m_scriptStart = -1.0;
    size_t m_queued = 0; ///< key changes handed to the keyboard
    int m_rows = 0;
    int m_selects = 0;
    int m_lastFocus = -1;
    std::string m_lastScreen;
    bool m_quitPosted = false;
};

const MenuPressCase* s_pressCase = nullptr;
MenuPressSeen s_pressSeen;
std::unique_ptr<SaveMenuWalk> s_pressWalk;

double HostSeconds()
{
    return double(PerfTimer::GetCounter()) / double(PerfTimer::GetFrequency());
}

/// The script's key changes in time order: (seconds after the start, key, down).
struct MenuKeyChange
{
    double m_at;
    uint8_t m_key;
    bool m_down;
};

std::vector<MenuKeyChange> PressChanges(const MenuPressCase& pressCase)
{
    std::vector<MenuKeyChange> changes;
    for (const MenuKeyHold& hold : pressCase.m_holds)
    {
        changes.push_back({hold.m_down, hold.m_key, true});
        changes.push_back({hold.m_up, hold.m_key, false});
    }
    std::stable_sort(changes.begin(), changes.end(),
                     [](const MenuKeyChange& a, const MenuKeyChange& b) { return a.m_at < b.m_at; });
    return changes;
}

/// Once a frame, after the clock moved on: the key changes that happened by now, each with its time.
void QueueDuePressChanges()
{
    if (s_pressSeen.m_scriptStart < 0.0 || s_pressCase == nullptr)
        return;
    static std::vector<MenuKeyChange> changes;
    if (s_pressSeen.m_queued == 0)
        changes = PressChanges(*s_pressCase);
    auto& keyboard = static_cast<ScriptedKeyboardMouseDevice&>(GetPlatform()->GetKeyboardMouse());
    const double now = HostSeconds();
    while (s_pressSeen.m_queued < changes.size() &&
           s_pressSeen.m_scriptStart + changes[s_pressSeen.m_queued].m_at <= now)
    {
        const MenuKeyChange& change = changes[s_pressSeen.m_queued++];
        keyboard.QueueKeyAt(change.m_key, change.m_down, s_pressSeen.m_scriptStart + change.m_at);
    }
}

/// Each tick: walks to the title, lets it settle a second, starts the script and counts what the
/// title does until a second after the last key was let go.
class MenuPressWatch final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        s_pressWalk->Update();
        const MenuManager* const menus = GetService<MenuManager>(EService_MenuManager);
        const std::string screen = SaveMenuWalk::Screen();
        if (s_pressSeen.m_scriptStart < 0.0)
        {
            m_titleTicks = s_pressWalk->Done() && screen == "TitleSc" ? m_titleTicks + 1 : 0;
            if (m_titleTicks >= 120)
            {
                s_pressSeen.m_scriptStart = HostSeconds() + 0.001;
                s_pressSeen.m_lastFocus = menus->GetFocus(0);
                s_pressSeen.m_lastScreen = screen;
            }
            return;
        }
        if (screen != s_pressSeen.m_lastScreen)
        {
            ++s_pressSeen.m_selects;
            s_pressSeen.m_lastScreen = screen;
        }
        else if (screen == "TitleSc" && menus->GetFocus(0) != s_pressSeen.m_lastFocus)
        {
            ++s_pressSeen.m_rows;
        }
        s_pressSeen.m_lastFocus = menus->GetFocus(0);
        const double lastUp = PressChanges(*s_pressCase).back().m_at;
        if (HostSeconds() > s_pressSeen.m_scriptStart + lastUp + 1.0)
            PostQuitOnce(s_pressSeen.m_quitPosted);
    }

private:
    int m_titleTicks = 0;
};

class MenuPressRun : public testing::TestWithParam<double>
{
};

constexpr uint8_t kPressDown = SaveMenuWalk::kDown;
constexpr uint8_t kPressReturn = SaveMenuWalk::kReturn;

const MenuPressCase kMenuPressCases[] = {
    {"held 0.1 s", {{kPressDown, 0.0, 0.1}}, 1, 0},
    {"held 0.3 s", {{kPressDown, 0.0, 0.3}}, 2, 0},
    {"held 0.45 s", {{kPressDown, 0.0, 0.45}}, 4, 0},
    {"four 0.15 s taps 0.15 s apart",
     {{kPressDown, 0.0, 0.15}, {kPressDown, 0.3, 0.45}, {kPressDown, 0.6, 0.75}, {kPressDown, 0.9, 1.05}},
     4,
     0},
    {"Select held 1 s", {{kPressDown, 0.0, 0.1}, {kPressReturn, 0.5, 1.5}}, 1, 1},
};
} // namespace

TEST_P(MenuPressRun, EachPressMovesItsRowsOnTheTitleWhateverTheFrameRate)
{
    const double framesPerSecond = GetParam();
    for (const MenuPressCase& pressCase : kMenuPressCases)
    {
        s_pressCase = &pressCase;
        s_pressSeen = MenuPressSeen{};
        s_pressWalk = std::make_unique<SaveMenuWalk>(TitleReachSteps());
        RunGameFromTitle(FrameClockedParts(1.0 / framesPerSecond, QueueDuePressChanges), "20000", [] {
            RegisterService(&CreateOnHeap<MenuPressWatch, CountdownTimer>, EService_CountdownTimer);
        });
        ASSERT_TRUE(s_pressSeen.m_quitPosted) << pressCase.m_name << ": pages " << s_pressWalk->Pages()
                                              << ", script started " << (s_pressSeen.m_scriptStart >= 0.0);
        EXPECT_EQ(s_pressSeen.m_rows, pressCase.m_rows) << pressCase.m_name << " at " << framesPerSecond << " fps";
        EXPECT_EQ(s_pressSeen.m_selects, pressCase.m_selects)
            << pressCase.m_name << " at " << framesPerSecond << " fps: screens " << s_pressWalk->Pages();
    }
    s_pressCase = nullptr;
    s_pressWalk.reset();
}

INSTANTIATE_TEST_SUITE_P(FrameRates, MenuPressRun, testing::Values(60.0, 5.0),
                         [](const testing::TestParamInfo<double>& rate) {
                             return std::to_string(int(rate.param)) + "fps";
                         });
