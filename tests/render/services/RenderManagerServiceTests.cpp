/*
 * Checks how a render manager paces frames from a ticker and how it creates, draws, refuses and
 * deletes its renderers. Each fixture test puts its own ticker into the service registry, empties
 * the renderer slot and registers a renderer that only logs what happens to it. A test then starts
 * a manager, adds renderers, moves the manual clock, feeds the ticker and reads the logs. The
 * clock and the ticker are fed separately: one gives the measured frame time, the other decides
 * when a firing is due. The rate formula is tested apart, on managers that are not started.
 */
#include "render/services/RenderManagerService.h"

#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/app/views/RendererService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/time/Ticker.h"
#include "tests/support/ManualClockScope.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// One count is a microsecond, so kFrequency / 10 is the period of the 10 Hz starting rate.
constexpr int64_t kFrequency = 1'000'000;   ///< counts per second of the test clock

/// What the test renderers did, in order.
struct RendererLog
{
    static inline std::vector<const RendererService*> s_frames;
    // These addresses belong to destroyed objects: compare or count them, but do not dereference
    // them.
    static inline std::vector<const RendererService*> s_deleted;
    // CreateDevice reads this on each call, so a test can change it between two calls of
    // AddRenderer.
    static inline bool s_deviceFails = false;
    static inline int s_made = 0;
};

// The manager makes its renderers through the registries, so a test has no instance to hand a log
// to; that is why the log is static.
class LoggingRenderer final : public RendererService
{
public:
    LoggingRenderer() { ++RendererLog::s_made; }
    ~LoggingRenderer() override { RendererLog::s_deleted.push_back(this); }

    bool CreateDevice() override { return !RendererLog::s_deviceFails; }
    void RenderFrame() override { RendererLog::s_frames.push_back(this); }
    void Detach() override {}
    int32_t Resize(int /*width*/, int /*height*/) override { return 0; }
    uint32_t GetFrameCounter() const override { return 0; }
    bool SetRenderMode(uint32_t /*mode*/) override { return true; }
    uint32_t GetRenderMode() const override { return ERenderMode_Normal; }
};

class RenderManagerServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RendererLog::s_frames.clear();
        RendererLog::s_deleted.clear();
        RendererLog::s_deviceFails = false;
        RendererLog::s_made = 0;
        // The first renderer comes from the service number and further ones from the object type.
        // Both creators make the logging class, so both routes reach the same log.
        RegisterService(&CreateOnHeap<LoggingRenderer, RendererService>, EService_RendererService);
        RegisterObjectType(&CreateOnHeap<LoggingRenderer, RendererService>, RenderManagerService::kFurtherRendererType);
        m_previousTicker = GetService<Ticker>(EService_Ticker);
        m_previousRenderer = GetService<RendererService>(EService_RendererService);
        SetService<Ticker>(EService_Ticker, &m_ticker);
        SetService<RendererService>(EService_RendererService, nullptr);
    }

    void TearDown() override
    {
        // The manager goes first, while its ticker and the test's services are still in place. A
        // test that has deleted it already leaves null here, which delete accepts.
        delete m_manager;
        m_manager = nullptr;
        ObjectTypeRegistry::Instance() = m_savedTypes;
        SetService<Ticker>(EService_Ticker, m_previousTicker);
        SetService<RendererService>(EService_RendererService, m_previousRenderer);
    }

    // Call this once per test, as a second call would lose the first manager. It lives on the heap
    // so that a test can delete it early and look at what is left; such a test must null
    // m_manager, or TearDown deletes it again.
    RenderManagerService& StartedManager()
    {
        m_manager = new RenderManagerService();
        m_manager->Start();
        return *m_manager;
    }

    /// Lets a frame of the given length pass, then gives the ticker time up to the next firing.
    void FireAfter(double frameSeconds)
    {
        // The counts are read back from the clock, not computed from the seconds, so the ticker
        // gets the same rounding as the measured frame.
        const int64_t before = m_clock.Clock().GetCounter();
        m_clock.Clock().AdvanceSeconds(frameSeconds);
        const int64_t spent = m_clock.Clock().GetCounter() - before;
        // Whatever the rate, the ticker must reach the firing: give it a whole starting period.
        m_ticker.Tick(spent > 0 ? spent : 1);
    }

    // Members are built in this order and destroyed in reverse, so the manual clock is there
    // before the ticker and outlives it.
    ManualClockScope m_clock{kFrequency};
    Ticker m_ticker;
    ServiceRegistryScope m_services;
    // Copied when the fixture is built, before SetUp registers the further renderer type.
    ObjectTypeRegistry::Table m_savedTypes = ObjectTypeRegistry::Instance();
    RenderManagerService* m_manager = nullptr;
    Ticker* m_previousTicker = nullptr;
    RendererService* m_previousRenderer = nullptr;
};

struct RateCase
{
    // Shown on failure and also turned into the case's name, so labels must stay distinct.
    const char* label;
    float frameSeconds;
    float minimum;
    float maximum;
    float expected;
};

class RenderManagerRateTest : public ::testing::TestWithParam<RateCase>
{
};

} // namespace

// The rate is 1 / time + 1, held to the maximum first and raised to the minimum last. With a
// minimum of 2000 and a maximum of 1000, a 1 ms frame goes from 1001 to 1000 and then to 2000.
TEST_P(RenderManagerRateTest, FrameTimeGivesClampedRate)
{
    const RateCase& param = GetParam();
    RenderManagerService manager;
    manager.SetMinimumRate(param.minimum);
    manager.SetMaximumRate(param.maximum);
    EXPECT_FLOAT_EQ(manager.RateForFrameTime(param.frameSeconds), param.expected) << param.label;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderManagerRateTest,
    ::testing::Values(RateCase{"1 ms: 1001 Hz held at the maximum", 0.001f, 10.0f, 1000.0f, 1000.0f},
                      RateCase{"0.5 s: 3 Hz raised to the minimum", 0.5f, 10.0f, 1000.0f, 10.0f},
                      RateCase{"no time: unbounded, held at the maximum", 0.0f, 10.0f, 1000.0f, 1000.0f},
                      RateCase{"100 ms: one over the time plus 1 Hz", 0.1f, 10.0f, 1000.0f, 11.0f},
                      RateCase{"20 ms", 0.02f, 10.0f, 1000.0f, 51.0f},
                      RateCase{"minimum above maximum wins on a fast frame", 0.001f, 2000.0f, 1000.0f, 2000.0f},
                      RateCase{"minimum above maximum wins on a slow frame", 0.5f, 2000.0f, 1000.0f, 2000.0f},
                      RateCase{"not a number goes to the maximum", std::nanf(""), 10.0f, 1000.0f, 1000.0f}),
    [](const testing::TestParamInfo<RateCase>& entry) { return TestNames::Join(entry.param.label); });

// The default limits show through the formula: 1 ms asks for 1001 Hz and gets 1000, 0.5 s asks for
// 3 Hz and gets 10. The ticker must be empty after the delete, or it would fire into a destroyed
// manager.
TEST_F(RenderManagerServiceTest, StartJoinsTheTickerAtTheStartingRateWithTheDefaultLimits)
{
    RenderManagerService& manager = StartedManager();
    EXPECT_FALSE(m_ticker.IsEmpty());
    EXPECT_EQ(manager.GetCurrentRate(), 10.0f);
    EXPECT_FLOAT_EQ(manager.RateForFrameTime(0.001f), 1000.0f);
    EXPECT_FLOAT_EQ(manager.RateForFrameTime(0.5f), 10.0f);

    delete m_manager;
    m_manager = nullptr;
    EXPECT_TRUE(m_ticker.IsEmpty());
}

// The extra 1 Hz lets the rate climb while frames keep up: a frame of 1/10 s gives 11 Hz, and the
// next of 1/11 s gives 12 Hz.
TEST_F(RenderManagerServiceTest, EachFiringRendersAndRatesFromTheMeasuredFrame)
{
    RenderManagerService& manager = StartedManager();
    RendererService* const renderer = manager.AddRenderer();
    ASSERT_NE(renderer, nullptr);

    FireAfter(0.1);   // the starting period: 1 / 0.1 + 1
    ASSERT_EQ(RendererLog::s_frames.size(), 1u);
    EXPECT_NEAR(manager.GetCurrentRate(), 11.0f, 0.01f);

    FireAfter(1.0 / 11.0);
    ASSERT_EQ(RendererLog::s_frames.size(), 2u);
    EXPECT_NEAR(manager.GetCurrentRate(), 12.0f, 0.01f);

    // A slow machine: the rate drops to the minimum and the next frame waits a tenth of a second.
    m_clock.Clock().AdvanceSeconds(0.5);
    // The ticker gets one 12 Hz period although the clock moved half a second; the measured frame
    // gives 1 / 0.5 + 1 = 3 Hz, raised to 10.
    m_ticker.Tick(kFrequency / 12);
    ASSERT_EQ(RendererLog::s_frames.size(), 3u);
    EXPECT_EQ(manager.GetCurrentRate(), 10.0f);
    // At 10 Hz the period is 100000 counts: 90000 must not fire, and the remaining 10000 must.
    m_ticker.Tick(kFrequency / 10 - kFrequency / 100);
    EXPECT_EQ(RendererLog::s_frames.size(), 3u);
    m_ticker.Tick(kFrequency / 100);
    EXPECT_EQ(RendererLog::s_frames.size(), 4u);
}

TEST_F(RenderManagerServiceTest, FirstRendererIsServiceFourAndFurtherOnesRenderFirst)
{
    RenderManagerService& manager = StartedManager();
    RendererService* const first = manager.AddRenderer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetService<RendererService>(EService_RendererService), first);
    EXPECT_EQ(manager.GetPrimaryRenderer(), first);

    RendererService* const second = manager.AddRenderer();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(GetService<RendererService>(EService_RendererService), first);

    manager.RenderAll();
    EXPECT_EQ(RendererLog::s_frames, (std::vector<const RendererService*>{second, first}));

    // The list holds two: a third is refused and does not outlive the refusal.
    EXPECT_EQ(manager.AddRenderer(), nullptr);
    EXPECT_EQ(manager.GetRendererCount(), 2u);
    // The refused renderer was constructed before the list turned it down: three made, one
    // deleted, two held.
    EXPECT_EQ(RendererLog::s_made, 3);
    EXPECT_EQ(RendererLog::s_deleted.size(), 1u);

    // The second renderer is not promoted: service and primary stay empty while it is still in the
    // list.
    manager.RemoveRenderer(first);
    EXPECT_EQ(GetService<RendererService>(EService_RendererService), nullptr);
    EXPECT_EQ(manager.GetPrimaryRenderer(), nullptr);
    manager.RemoveRenderer(second);
    EXPECT_EQ(manager.GetRendererCount(), 0u);
    EXPECT_EQ(RendererLog::s_deleted.size(), 3u);
}

TEST_F(RenderManagerServiceTest, RendererWithoutDeviceIsDestroyedAndTheSlotEmptied)
{
    RendererLog::s_deviceFails = true;
    RenderManagerService& manager = StartedManager();
    EXPECT_EQ(manager.AddRenderer(), nullptr);
    EXPECT_EQ(GetService<RendererService>(EService_RendererService), nullptr);
    EXPECT_EQ(manager.GetPrimaryRenderer(), nullptr);
    EXPECT_EQ(manager.GetRendererCount(), 0u);
    EXPECT_EQ(RendererLog::s_deleted.size(), 1u);

    // The next attempt makes service 4 afresh.
    RendererLog::s_deviceFails = false;
    RendererService* const renderer = manager.AddRenderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(GetService<RendererService>(EService_RendererService), renderer);
}

TEST_F(RenderManagerServiceTest, RemovingAnUnknownRendererChangesNothing)
{
    RenderManagerService& manager = StartedManager();
    RendererService* const renderer = manager.AddRenderer();
    ASSERT_NE(renderer, nullptr);
    // It has the manager's own renderer class, so only its address tells it apart. The log is
    // checked while it is still in scope, since its destructor logs too.
    LoggingRenderer stranger;
    manager.RemoveRenderer(&stranger);
    manager.RemoveRenderer(nullptr);
    EXPECT_EQ(manager.GetRendererCount(), 1u);
    EXPECT_TRUE(RendererLog::s_deleted.empty());
}

TEST_F(RenderManagerServiceTest, DestructionDeletesHeldRenderersAndLeavesNoDanglingService)
{
    RenderManagerService& manager = StartedManager();
    ASSERT_NE(manager.AddRenderer(), nullptr);
    ASSERT_NE(manager.AddRenderer(), nullptr);
    delete m_manager;
    m_manager = nullptr;
    EXPECT_EQ(RendererLog::s_deleted.size(), 2u);
    EXPECT_EQ(GetService<RendererService>(EService_RendererService), nullptr);
    EXPECT_TRUE(m_ticker.IsEmpty());
}
