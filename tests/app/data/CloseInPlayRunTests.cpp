// The game over the demo tree with the real spooler and level loader: the player closes the window
// on the first frame of the level, while its packages are still read, or on the first frame of
// play. The game releases the level and ends at once, without waiting out a bound.
#include "core/app/application/DevReport.h"
#include "core/app/flow/CompositeGameState.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/time/JobQueue.h"
#include "game/ingame/LevelServices.h"
#include "platform/null/ManualHostClock.h"
#include "platform/null/NullParts.h"
#include "platform/null/NullWindowSystem.h"
#include "tests/support/HangGuard.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double kCloseRunSecondsPerFrame = 1.0 / 60.0;
/// Counts of the run's clock per second.
constexpr int64_t kCloseRunFrequency = 1000000;
/// What each reading of the clock moves it on once the window is closed: no frame comes any more,
/// and a wait bounded by time still has its time pass.
constexpr int64_t kCloseRunCountsPerReading = 100;

std::vector<std::string>& CloseRunReports()
{
    static std::vector<std::string> s_reports;
    return s_reports;
}

void KeepCloseRunReport(const char* message, const char* /*file*/, const char* function, int /*line*/)
{
    CloseRunReports().push_back(std::string(function) + ": " + message);
}

/// What the run's clock has added to the frames' time since the window was closed; the test
/// keeps it, as the clock ends with the run.
struct ClosingTime
{
    std::atomic<bool> m_closed{false};
    std::atomic<int64_t> m_counts{0};
};

/// The frames' fixed step, and once the window is closed a small step at each reading.
class ClosingClock final : public HostClock
{
public:
    explicit ClosingClock(ClosingTime& time) : m_time(time) { m_frames.SetFrequency(kCloseRunFrequency); }

    ManualHostClock& Frames() { return m_frames; }

    int64_t GetCounter() override
    {
        const int64_t extra = m_time.m_closed ? m_time.m_counts.fetch_add(kCloseRunCountsPerReading) : 0;
        return m_frames.GetCounter() + extra;
    }
    int64_t GetCounterFrequency() override { return kCloseRunFrequency; }
    uint32_t GetTickCount() override { return uint32_t(GetCounter() / (kCloseRunFrequency / 1000)); }
    void Sleep(uint32_t milliseconds) override
    {
        if (m_time.m_closed)
            m_time.m_counts += int64_t(milliseconds) * (kCloseRunFrequency / 1000);
        else
            m_frames.Sleep(milliseconds);
    }
    void YieldThread() override {}
    void GetLocalTime(LocalTimeRecord& out) override { m_frames.GetLocalTime(out); }

private:
    ClosingTime& m_time;
    ManualHostClock m_frames;
};

/// When the player closes the window.
enum ECloseMoment
{
    ECloseMoment_FirstFrameOfTheLevel, ///< the level-load state has begun reading the packages
    ECloseMoment_FirstFrameOfPlay,
};

/// Whether the run is at the moment to close the window.
bool IsCloseMoment(ECloseMoment moment)
{
    if (moment == ECloseMoment_FirstFrameOfPlay)
        return PlaySession() != nullptr;
    const CompositeGameState* const inGame = GetCompositeState(EService_InGameRootState);
    return inGame != nullptr && inGame->GetCurrentStateId() == EService_LevelLoadState;
}

class CloseInPlayRun : public ::testing::TestWithParam<ECloseMoment>
{
};
} // namespace

TEST_P(CloseInPlayRun, ClosingTheWindowEndsTheGameAtOnceWithoutAReport)
{
    CloseRunReports().clear();
    PlatformParts parts = MakeNullParts();
    auto* const windows = dynamic_cast<NullWindowSystem*>(parts.m_windowSystem.get());
    ASSERT_NE(windows, nullptr);
    ClosingTime closingTime;
    auto clock = std::make_unique<ClosingClock>(closingTime);
    ManualHostClock& frameClock = clock->Frames();
    bool closed = false;
    uint32_t framesAfterClose = 0;
    auto eachFrame = [&] {
        if (closed)
        {
            ++framesAfterClose;
            return;
        }
        if (!IsCloseMoment(GetParam()))
            return;
        windows->QueueMessage(EScriptedMessage_Close);
        closed = true;
        closingTime.m_closed = true;
    };
    parts.m_windowSystem = std::make_unique<FrameClockedWindows>(std::move(parts.m_windowSystem), frameClock,
                                                                 kCloseRunSecondsPerFrame, eachFrame);
    parts.m_clock = std::move(clock);

    const DevReportHook previous = SetDevReportHook(&KeepCloseRunReport);
    {
        HangGuard guard("the game's end after the window was closed in play", std::chrono::seconds(300));
        // A generous bound: the run ends by the close long before, however slowly the level loads.
        RunGameOverDemoTree(std::move(parts), "5000", [] {});
    }
    SetDevReportHook(previous);

    ASSERT_TRUE(closed) << "the run ended by its frame bound before the moment to close came";
    for (const std::string& report : CloseRunReports())
        EXPECT_EQ(report.find("gave up waiting"), std::string::npos) << report;
    const double secondsToEnd = double(framesAfterClose) * kCloseRunSecondsPerFrame +
                                double(closingTime.m_counts.load()) / double(kCloseRunFrequency);
    EXPECT_LT(secondsToEnd, 1.0) << "the game took this long to end after the close";
}

INSTANTIATE_TEST_SUITE_P(Moments, CloseInPlayRun,
                         ::testing::Values(ECloseMoment_FirstFrameOfTheLevel, ECloseMoment_FirstFrameOfPlay),
                         [](const ::testing::TestParamInfo<ECloseMoment>& moment) {
                             return moment.param == ECloseMoment_FirstFrameOfTheLevel ? "FirstFrameOfTheLevel"
                                                                                      : "FirstFrameOfPlay";
                         });
