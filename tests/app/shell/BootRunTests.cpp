// The game started over a level list that forces no level: the boot says in one line that it
// starts level 0, runs the start-up load and goes on into play.
#include "core/app/CompositeGameState.h"
#include "core/app/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tools/content/DemoLevelData.h"
#include "ui/MenuManager.h"
#include "world/levels/LevelData.h"
#include "world/levels/LevelList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Runs the demo game once from boot and checks the path it took into play. BootWatch, registered
// under the countdown timer's service id, gets its Update from the running game and writes what it
// sees into s_bootSeen. Once the play session has made 20 world steps it takes its last readings
// and posts "quit". The test clears s_bootSeen before the run and afterwards compares it, together
// with the captured stderr, with what a boot into level 0 should leave.
struct BootSeen
{
    std::vector<int> m_flowStates; ///< the game flow's current children, as they came
    bool m_inPlay = false;
    int m_level = -1;
    bool m_pauseMenuLoaded = false;
    bool m_quitPosted = false;
};
BootSeen s_bootSeen;

/// Watches the game flow once per game tick and ends the run once play has gone on for a while.
class BootWatch final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        if (const CompositeGameState* flow = GetCompositeState(EService_GameFlowState))
        {
            const int current = flow->GetCurrentStateId();
            // Only a change is stored, so ticks reading A, A, B, B, A leave A, B, A. This comes
            // before the session check below, so states are noted even while there is no play
            // session.
            if (s_bootSeen.m_flowStates.empty() || s_bootSeen.m_flowStates.back() != current)
                s_bootSeen.m_flowStates.push_back(current);
        }
        const SessionController* const session = PlaySession();
        // At 19 world steps the watch still waits, at 20 it goes on. The quit flag keeps later
        // ticks from overwriting the readings or posting twice.
        if (s_bootSeen.m_quitPosted || session == nullptr || session->GetWorldSteps() < 20)
            return;
        s_bootSeen.m_inPlay = true;
        s_bootSeen.m_level = LevelData::Get().GetCurrentIndex();
        s_bootSeen.m_pauseMenuLoaded = GetService<MenuManager>(EService_MenuManager)->IsLoaded(0);
        s_bootSeen.m_quitPosted = true;
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }
};

// The search resumes one character after each hit, so overlapping matches count too: "aa" in "aaa"
// gives 2.
size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}
} // namespace

TEST(BootRun, WithoutAForcedLevelTheBootSaysSoOnceAndPlayStartsInLevelZero)
{
    s_bootSeen = BootSeen{};
    LevelData::Get().Reset();
    testing::internal::CaptureStderr();
    RunGameOverDemoTree(
        FrameClockedParts(1.0 / 120.0), "1200",
        [] { RegisterService(&CreateOnHeap<BootWatch, CountdownTimer>, EService_CountdownTimer); },
        [](MemoryHostFileSystem& files) {
            const std::string text = DemoLevelData::LevelListText(DemoLevelData::EListStart_Boot);
            // A failed ASSERT inside a lambda returns from the lambda only, not from the test
            // body.
            ASSERT_TRUE(files.AddFile(std::string(kDemoProgramFolder) + "Cities/Levels.txt",
                                      std::vector<uint8_t>(text.begin(), text.end())));
        });
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(s_bootSeen.m_quitPosted) << "play never began; states seen "
                                         << testing::PrintToString(s_bootSeen.m_flowStates);
    EXPECT_TRUE(s_bootSeen.m_inPlay);
    EXPECT_EQ(s_bootSeen.m_level, 0);
    EXPECT_TRUE(s_bootSeen.m_pauseMenuLoaded) << "the level's pause menu holds the front end's number";
    ASSERT_FALSE(s_bootSeen.m_flowStates.empty());
    EXPECT_EQ(s_bootSeen.m_flowStates.front(), EService_LogoScreenState);
    EXPECT_EQ(s_bootSeen.m_flowStates.back(), EService_InGameRootState);
    EXPECT_EQ(CountOf(errors, "no level is forced"), 1u) << errors;
    LevelData::Get().Reset();
}
