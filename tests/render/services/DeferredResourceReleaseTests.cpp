/*
 * Checks how a render resource is handed to a job queue for release. Start detaches the resource's
 * chunk at once; each queue run then calls Update, and the run in which it answers true also
 * passes the resource to the releaser. A log shared by the fake resource and the fake releaser
 * records the order of these calls. With a full queue the releaser is called within Start itself,
 * and a null resource causes no call.
 */
#include "render/services/DeferredResourceRelease.h"

#include "core/time/JobQueue.h"
#include "render/services/DeferredResourceReleaseInterfaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/// A resource whose unload finishes after a given number of updates; it writes what happens to
/// it into a shared log.
class ScriptedResource final : public ReleasableRenderResource
{
public:
    ScriptedResource(std::vector<std::string>& log, int updatesUntilDone) : m_log(log), m_updatesLeft(updatesUntilDone) {}

    void DetachChunk() override { m_log.push_back("detach"); }
    bool Update() override
    {
        m_log.push_back("update");
        // The count drops before it is compared: a start value of 3 answers false, false, true,
        // and a start value of 1 is done at the first update.
        return --m_updatesLeft <= 0;
    }

private:
    std::vector<std::string>& m_log;
    int m_updatesLeft;
};

/// Destroys released resources as the renderer would and clears the caller's variable.
class RecordingReleaser final : public RenderResourceReleaser
{
public:
    explicit RecordingReleaser(std::vector<std::string>& log) : m_log(log) {}

    void ReleaseRenderResource(ReleasableRenderResource*& resource) override
    {
        m_log.push_back("release");
        // The tests create resources with new and keep no pointer, so this is where they are
        // destroyed.
        delete resource;
        resource = nullptr;
    }

private:
    std::vector<std::string>& m_log;
};

/// A job that never finishes, to fill a queue.
class StuckJob final : public Job
{
public:
    bool Poll() override { return false; }
};

class DeferredResourceReleaseTest : public testing::Test
{
protected:
    // Declared before the releaser, which keeps a reference to it and so must not outlive it.
    std::vector<std::string> m_log;
    RecordingReleaser m_releaser{m_log};
    JobQueue m_queue;
};
}

TEST_F(DeferredResourceReleaseTest, DetachesAtOnceAndReleasesOnceNothingIsPending)
{
    DeferredResourceRelease::Start(new ScriptedResource(m_log, 3), m_releaser, &m_queue);
    EXPECT_EQ(m_log, (std::vector<std::string>{"detach"}));
    EXPECT_EQ(m_queue.PendingCount(), 1u);

    m_queue.Run();
    m_queue.Run();
    EXPECT_EQ(m_log, (std::vector<std::string>{"detach", "update", "update"}));
    EXPECT_FALSE(m_queue.IsIdle());

    m_queue.Run();
    EXPECT_EQ(m_log, (std::vector<std::string>{"detach", "update", "update", "update", "release"}));
    // The queue has deleted the finished job (the sanitiser would report it otherwise).
    EXPECT_TRUE(m_queue.IsIdle());
}

TEST_F(DeferredResourceReleaseTest, ResourceWithNothingToUnloadGoesAtTheNextRun)
{
    DeferredResourceRelease::Start(new ScriptedResource(m_log, 1), m_releaser, &m_queue);
    m_queue.Run();
    EXPECT_EQ(m_log, (std::vector<std::string>{"detach", "update", "release"}));
    EXPECT_TRUE(m_queue.IsIdle());
}

TEST_F(DeferredResourceReleaseTest, FullQueueReleasesTheResourceAtOnceInsteadOfLosingIt)
{
    // One stuck job for each place, so the job that Start offers finds none free.
    std::vector<StuckJob> stuck(JobQueue::kMaxPendingJobs);
    for (StuckJob& job : stuck)
        ASSERT_TRUE(m_queue.AddJob(&job));

    DeferredResourceRelease::Start(new ScriptedResource(m_log, 5), m_releaser, &m_queue);
    // The resource asked for five updates and got none: without a place in the queue its unload is
    // not waited for.
    EXPECT_EQ(m_log, (std::vector<std::string>{"detach", "release"}));
    EXPECT_EQ(m_queue.PendingCount(), JobQueue::kMaxPendingJobs);
}

TEST_F(DeferredResourceReleaseTest, NullResourceQueuesNothing)
{
    DeferredResourceRelease::Start(nullptr, m_releaser, &m_queue);
    EXPECT_TRUE(m_queue.IsIdle());
    EXPECT_TRUE(m_log.empty());
}
