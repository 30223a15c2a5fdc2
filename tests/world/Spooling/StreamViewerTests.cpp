// Stream viewers and their tracker: nearness, the areas of interest with their hysteresis and
// notices, the motion estimates, and the streamer's limits on viewers.
#include "core/registry/ServiceRegistry.h"
#include "tests/world/Spooling/SpoolTestSupport.h"
#include "world/Spooling/CityStreamer.h"
#include "world/Spooling/StreamViewer.h"
#include "world/Spooling/StreamViewerTracker.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
/// An area at a fixed place.
class TrackerTestArea final : public TrackedArea
{
public:
    // The position and margin are public fields as well, so an area can be changed after it has
    // been handed to the tracker.
    TrackerTestArea(float x, float z, float margin = 0.0f) : m_x(x), m_z(z), m_margin(margin) {}
    void GetPosition(float& x, float& z) const override
    {
        x = m_x;
        z = m_z;
    }
    float GetMargin() const override { return m_margin; }
    float m_x;
    float m_z;
    float m_margin;
};

/// Logs the notices it is given.
class TrackerTestListener final : public AreaListener, public ViewerSetListener
{
public:
    // One object takes both kinds of notice: area notices go to the log in order, changes of the
    // viewer set are only counted.
    void OnAreaLeft(TrackedArea*) override { m_log.push_back("left"); }
    void OnAreaEntered(TrackedArea*) override { m_log.push_back("entered"); }
    void OnViewersChanged() override { ++m_changes; }
    std::vector<std::string> m_log;
    int m_changes = 0;
};

/// A streamer without a layout and its tracker.
class TrackerFixture : public ::testing::Test
{
protected:
    TrackerFixture()
    {
        m_streamer->Setup("", nullptr, nullptr);
        // The tracker belongs to the streamer, so this pointer is good only until the streamer is
        // reset.
        m_tracker = m_streamer->GetTracker();
    }
    ~TrackerFixture() override
    {
        // The viewers are attached to the streamer, so they are destroyed while it still exists.
        m_viewers.clear();
        m_streamer.reset();
    }
    StreamViewer& AddTrackerViewer(float x, float z, bool main = false)
    {
        // Each viewer is held by pointer, so the reference returned here stays valid when the
        // vector grows.
        m_viewers.push_back(std::make_unique<StreamViewer>());
        // 40 is the viewer's speed.
        m_viewers.back()->AttachTo(m_streamer.get(), x, z, 40.0f, main);
        return *m_viewers.back();
    }
    /// One world step as the game runs it: the viewers take their targets, then the tracker looks.
    void Step()
    {
        // The order matters: the tracker works from the positions the viewers take up in this
        // update, so looking first would lag a step behind.
        m_streamer->Update(0.0084f, true);
        m_streamer->UpdateViewerTracker();
    }
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            Step();
    }

    // Declared before the streamer, so the registry is there when the streamer is built and
    // outlasts it.
    ServiceRegistryScope m_registry;
    DevReportCapture m_reports;
    std::unique_ptr<CityStreamer> m_streamer = std::make_unique<CityStreamer>();
    StreamViewerTracker* m_tracker = nullptr;
    std::vector<std::unique_ptr<StreamViewer>> m_viewers;
};
} // namespace

TEST_F(TrackerFixture, APointExactlyAtTheRadiusIsNotNear)
{
    ASSERT_NE(m_tracker, nullptr);
    AddTrackerViewer(0.0f, 0.0f);
    // A negative radius selects the viewer's own. The comparison is strict, so 210 is outside and
    // 209.9 inside.
    EXPECT_FALSE(m_tracker->IsNearAnyViewer(210.0f, 0.0f, 0.0f, -1.0f)) << "the viewer's own radius, 210";
    EXPECT_TRUE(m_tracker->IsNearAnyViewer(209.9f, 0.0f, 0.0f, -1.0f));
    // The margin comes off the radius: 100 - 10 leaves 90, and the point lies exactly there. With
    // a margin of 100 nothing is left, and even the viewer's own position is not near.
    EXPECT_FALSE(m_tracker->IsNearAnyViewer(90.0f, 0.0f, 10.0f, 100.0f)) << "100 less the margin";
    EXPECT_FALSE(m_tracker->IsNearAnyViewer(0.0f, 0.0f, 100.0f, 100.0f)) << "no reach left";
}

TEST_F(TrackerFixture, AnAreaBetweenTheEnterAndLeaveRadiiKeepsItsState)
{
    StreamViewer& viewer = AddTrackerViewer(0.0f, 0.0f, true);
    TrackerTestListener listener;
    // Both areas lie at 205, between the enter radius of 200 and the leave radius of 210. Only the
    // state they are added with differs, and it must survive a look without any notice.
    TrackerTestArea outside(205.0f, 0.0f);
    TrackerTestArea inside(205.0f, 0.0f);
    m_tracker->AddAreaOfInterest(&outside, &listener, 210.0f, 200.0f, false);
    m_tracker->AddAreaOfInterest(&inside, &listener, 210.0f, 200.0f, true);
    m_tracker->Update(true);
    EXPECT_FALSE(m_tracker->IsAreaInside(&outside));
    EXPECT_TRUE(m_tracker->IsAreaInside(&inside));
    EXPECT_TRUE(listener.m_log.empty());
    // Nearer than the enter radius: the outside one enters.
    viewer.SetPosition(10.0f, 0.0f);
    Step();
    // The distance is now 205 - 10 = 195, below 200, so the outside area enters. The other was
    // already inside and gives no second notice.
    EXPECT_TRUE(m_tracker->IsAreaInside(&outside));
    EXPECT_EQ(listener.m_log, (std::vector<std::string>{"entered"}));
}

TEST_F(TrackerFixture, RemovingTheLastViewerMakesEveryAreaLeft)
{
    StreamViewer& viewer = AddTrackerViewer(0.0f, 0.0f, true);
    TrackerTestListener listener;
    TrackerTestArea a(10.0f, 0.0f);
    TrackerTestArea b(-10.0f, 0.0f);
    m_tracker->AddListener(&listener);
    m_tracker->AddAreaOfInterest(&a, &listener, 210.0f, 200.0f, false);
    m_tracker->AddAreaOfInterest(&b, &listener, 210.0f, 200.0f, false);
    m_tracker->Update(true);
    EXPECT_EQ(listener.m_log, (std::vector<std::string>{"entered", "entered"}));
    // Without viewers no distance can be measured, so both areas are left on the next look, each
    // with its own notice.
    viewer.Detach();
    m_tracker->Update(true);
    EXPECT_EQ(listener.m_log, (std::vector<std::string>{"entered", "entered", "left", "left"}));
    EXPECT_GE(listener.m_changes, 2) << "the viewer set changed twice";
    EXPECT_FALSE(m_tracker->IsAreaInside(&a));
}

TEST_F(TrackerFixture, AStillViewerHasSpeedZeroAndKeepsItsDirection)
{
    StreamViewer& viewer = AddTrackerViewer(0.0f, 0.0f, true);
    // Two steps at rest give the tracker a settled position, so the move below is the only motion
    // measured.
    Steps(2);
    viewer.SetPosition(3.0f, 4.0f);
    Step();
    // A move of (3, 4) is 5 units long, and 5 times 120 steps a second is 600. The direction is
    // (3, 4) / 5 = (0.6, 0.8).
    EXPECT_FLOAT_EQ(m_tracker->GetMainViewerSpeed(), 600.0f) << "5 units in one step of 1/120 s";
    float x = 0.0f;
    float z = 0.0f;
    m_tracker->GetMainViewerLead(x, z);
    EXPECT_NEAR(x, 0.6f, 1e-4f);
    EXPECT_NEAR(z, 0.8f, 1e-4f);
    // A step without movement drops the speed to exactly zero. A direction cannot be derived from
    // a zero move, so the old one has to be kept.
    Step();
    EXPECT_EQ(m_tracker->GetMainViewerSpeed(), 0.0f);
    m_tracker->GetMainViewerLead(x, z);
    EXPECT_NEAR(x, 0.6f, 1e-4f) << "the last direction stays";
    EXPECT_NEAR(z, 0.8f, 1e-4f);
}

TEST_F(TrackerFixture, TheMotionIsTheChangeOverTheStepsSinceTheLastLook)
{
    StreamViewer& viewer = AddTrackerViewer(0.0f, 0.0f, true);
    Steps(2);
    // Looked at every step, as the world step does: a third of a metre a step is 40 m/s.
    float x = 0.0f;
    for (int step = 0; step < 12; ++step)
    {
        x += 1.0f / 3.0f;
        viewer.SetPosition(x, 0.0f);
        Step();
    }
    // One third of a unit a step times 120 steps a second is 40.
    EXPECT_NEAR(m_tracker->GetMainViewerSpeed(), 40.0f, 0.01f);
    float vx = 0.0f;
    float vz = 0.0f;
    m_tracker->GetMainViewerMotion(vx, vz);
    EXPECT_NEAR(vx, 40.0f, 0.01f);
    EXPECT_NEAR(vz, 0.0f, 1e-4f);

    // Looked at on its own every sixth step, the same motion reads the same speed.
    for (int step = 0; step < 18; ++step)
    {
        x += 1.0f / 3.0f;
        viewer.SetPosition(x, 0.0f);
        m_streamer->Update(0.0084f, true);
        // A look that comes every sixth step sees 2 units over 6/120 = 0.05 s, which is 40 again.
        // Dividing by a single step would read 240.
        m_tracker->Update(false);
    }
    EXPECT_NEAR(m_tracker->GetMainViewerSpeed(), 40.0f, 0.01f);
}

TEST_F(TrackerFixture, TheTwentyFirstViewerIsRefusedAndAMainViewerPastEightHasNoMotion)
{
    for (int i = 0; i < 20; ++i)
        AddTrackerViewer(float(i) * 10.0f, 0.0f, i == 8);
    EXPECT_EQ(m_streamer->GetViewerCount(), 20u);
    StreamViewer extra;
    // The refusal is silent: the count stays at 20, and the viewer shows it only by having no
    // streamer.
    extra.AttachTo(m_streamer.get(), 0.0f, 0.0f, 40.0f, false);
    EXPECT_EQ(m_streamer->GetViewerCount(), 20u);
    EXPECT_EQ(extra.GetStreamer(), nullptr);
    EXPECT_EQ(m_streamer->GetMainViewerIndex(), 8);
    Steps(6);
    // The main viewer, the ninth, jumps from 80 to 500. A tracked viewer would show a speed, so
    // the zero below comes from the limit and not from standing still.
    m_viewers[8]->SetPosition(500.0f, 0.0f);
    Steps(12);
    EXPECT_EQ(m_tracker->GetMainViewerSpeed(), 0.0f) << "only the first eight have motion values";
    // Starting at 1 shows that the call writes zeros and does not leave its arguments untouched.
    float x = 1.0f;
    float z = 1.0f;
    m_tracker->GetMainViewerMotion(x, z);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(z, 0.0f);
}

TEST_F(TrackerFixture, AViewerOfSpeedZeroIsGivenTheLeastSpeed)
{
    StreamViewer& viewer = AddTrackerViewer(0.0f, 0.0f, true);
    // The same viewer is attached again, now with speed 0, which has to be raised to something
    // above zero.
    viewer.AttachTo(m_streamer.get(), 0.0f, 0.0f, 0.0f, true);
    EXPECT_GT(viewer.GetSpeed(), 0.0f);
    StreamEntityRecord record;
    record.m_hasPosition = true;
    record.m_x = 1000.0f;
    record.m_mode = ERequestMode_Pinned;
    record.m_state = EStreamEntityState_NotNd;
    m_streamer->AddRequest(&record);
    // The request lies 1000 units away from a viewer whose speed was given as 0, and its priority
    // must still be a finite number, as infinities and NaN would upset any ordering by it.
    EXPECT_TRUE(std::isfinite(record.m_priority));
    // The record is a local, so the streamer has to let go of it before the test ends.
    m_streamer->RemoveRequest(&record);
}

TEST_F(TrackerFixture, RemovingTheMainViewerMakesTheFirstRemainingOneMain)
{
    StreamViewer& first = AddTrackerViewer(0.0f, 0.0f);
    StreamViewer& main = AddTrackerViewer(100.0f, 0.0f, true);
    EXPECT_EQ(m_streamer->GetMainViewer(), &main);
    // The role passes to the first viewer left in the list, although that one was not added as
    // main.
    main.Detach();
    EXPECT_EQ(m_streamer->GetMainViewer(), &first);
    first.Detach();
    EXPECT_EQ(m_streamer->GetMainViewer(), nullptr);
    // With no viewers at all the position can still be asked for and reads 0.
    EXPECT_EQ(m_streamer->GetMainViewerPosition().x, 0.0f);
}
