/*
 * Runs a JobQueue through scripted jobs that write their name into a shared log at each poll, so
 * the log shows which jobs were polled and in what order. A Run polls the oldest job, goes on to
 * the next only when that poll reports the job finished, and otherwise leaves the rest waiting for
 * a later Run. Borrowed jobs stay with the test, while owned ones are deleted by the queue when
 * they finish or when the queue itself is destroyed. Hooks called from inside Poll let a job add
 * to the queue or run it again.
 */
#include "core/registry/DeleteObject.h"
#include "core/time/JobQueue.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Log = std::vector<std::string>;

/// A job that needs a set number of polls, logging each one; it can tell when it is destroyed.
class ScriptedJob : public Job
{
public:
    ScriptedJob(std::string id, int pollsNeeded, Log& log, int* destroyed = nullptr)
        : m_id(std::move(id)), m_pollsNeeded(pollsNeeded), m_log(log), m_destroyed(destroyed)
    {
    }
    ~ScriptedJob() override
    {
        if (m_destroyed != nullptr)
            ++*m_destroyed;
    }

    bool Poll() override
    {
        // Counted and logged before the hook, so the hook can tell which poll it is in and a
        // nested Run logs after this poll.
        ++m_polls;
        m_log.push_back(m_id);
        if (m_onPoll)
            m_onPoll();
        // Read after the hook, so polls made by a nested Run count too: with two polls needed, the
        // outer first poll also returns true once the inner one has raised m_polls to 2.
        return m_polls >= m_pollsNeeded;
    }

    std::string m_id;
    int m_pollsNeeded;
    Log& m_log;
    // A counter in the test that must outlive the job; null when the test does not follow
    // destruction.
    int* m_destroyed;
    int m_polls = 0;
    std::function<void()> m_onPoll;
};

/// An object polled through its job operation; logs the argument it was queued with.
class ScriptedTarget : public JobCallTarget
{
public:
    ScriptedTarget(std::string id, Log& log) : m_id(std::move(id)), m_log(log) {}

    bool PollJob(uint32_t argument) override
    {
        m_log.push_back(m_id + std::to_string(argument));
        // An even argument finishes at its first poll. Odd ones share m_oddPolls, which is not
        // reset, so the first odd poll reports unfinished and later odd polls finish, whatever
        // their argument.
        return argument % 2 == 0 || ++m_oddPolls >= 2;
    }

    std::string m_id;
    Log& m_log;
    int m_oddPolls = 0;
};

class JobQueueTest : public testing::Test
{
protected:
    Log TakeLog()
    {
        // Swapping leaves m_log empty, so an expectation sees just the polls made since the last
        // call.
        Log taken;
        taken.swap(m_log);
        return taken;
    }

    // Declared before the queue and so destroyed after it, because jobs the queue still owns refer
    // to this log.
    Log m_log;
    JobQueue m_queue;
};

TEST_F(JobQueueTest, UnfinishedOldestJobIsTheOnlyOnePolled)
{
    ScriptedJob slow("slow", 3, m_log);
    ScriptedJob quick("quick", 1, m_log);
    ASSERT_TRUE(m_queue.AddJob(&slow));
    ASSERT_TRUE(m_queue.AddJob(&quick));

    m_queue.Run();
    m_queue.Run();
    EXPECT_EQ(TakeLog(), (Log{"slow", "slow"}));
    EXPECT_EQ(quick.m_polls, 0);
    EXPECT_EQ(m_queue.PendingCount(), 2u);
    EXPECT_FALSE(m_queue.IsIdle());

    // The third poll finishes slow, and the same Run goes straight on to quick.
    m_queue.Run();
    EXPECT_EQ(TakeLog(), (Log{"slow", "quick"}));
    EXPECT_TRUE(m_queue.IsIdle());
    m_queue.Run();
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(JobQueueTest, CallJobsAndJobsRunInQueueOrder)
{
    ScriptedTarget target("T", m_log);
    ScriptedJob job("J", 1, m_log);
    EXPECT_TRUE(m_queue.AddCallJob(&target, 4));
    EXPECT_TRUE(m_queue.AddCallJob(&target, 7));
    EXPECT_TRUE(m_queue.AddJob(&job));
    EXPECT_TRUE(m_queue.AddCallJob(&target, 8));

    // 4 is even and finishes at once; 7 is odd, stays unfinished after its first poll and holds
    // back J and T8 until the second Run polls it again.
    m_queue.Run();
    EXPECT_EQ(TakeLog(), (Log{"T4", "T7"}));
    m_queue.Run();
    EXPECT_EQ(TakeLog(), (Log{"T7", "J", "T8"}));
    EXPECT_TRUE(m_queue.IsIdle());
}

TEST_F(JobQueueTest, OwnedJobIsDestroyedOnceRightAfterItFinishes)
{
    int destroyed = 0;
    auto* owned = new ScriptedJob("owned", 2, m_log, &destroyed);
    ScriptedJob after("after", 2, m_log);
    // Reads the counter as the next job is polled: destroyed=1 shows that the deletion comes
    // before that poll and not at the end of Run.
    after.m_onPoll = [&] { m_log.push_back("destroyed=" + std::to_string(destroyed)); };
    ASSERT_TRUE(m_queue.AddOwnedJob(owned));
    ASSERT_TRUE(m_queue.AddJob(&after));

    m_queue.Run();
    EXPECT_EQ(destroyed, 0);
    m_queue.Run();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(TakeLog(), (Log{"owned", "owned", "after", "destroyed=1"}));
    m_queue.Run();
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(m_queue.IsIdle());
}

TEST_F(JobQueueTest, JobsQueuedDuringARunAreReachedInTheSameRun)
{
    ScriptedJob late("late", 1, m_log);
    ScriptedJob first("first", 1, m_log);
    first.m_onPoll = [&] { m_queue.AddJob(&late); };
    m_queue.AddJob(&first);
    m_queue.Run();
    EXPECT_EQ(TakeLog(), (Log{"first", "late"}));
    EXPECT_TRUE(m_queue.IsIdle());
}

TEST_F(JobQueueTest, RunFromInsideAPollFinishesEachJobOnce)
{
    ScriptedJob waiting("waiting", 2, m_log);
    ScriptedJob next("next", 1, m_log);
    waiting.m_onPoll = [&] {
        // Without this condition each nested poll would start another Run before returning, and
        // the recursion would not end.
        if (waiting.m_polls == 1)
            m_queue.Run();
    };
    m_queue.AddJob(&waiting);
    m_queue.AddJob(&next);
    ScriptedJob last("last", 1, m_log);
    m_queue.AddJob(&last);

    // The inner Run finishes all three jobs; the outer poll then returns true for a job already
    // done, which must not finish anything a second time.
    m_queue.Run();
    EXPECT_EQ(TakeLog(), (Log{"waiting", "waiting", "next", "last"}));
    EXPECT_TRUE(m_queue.IsIdle());
}

TEST_F(JobQueueTest, AWithdrawnJobLeavesTheQueueUnpolledAndTheOthersKeepTheirOrder)
{
    int destroyed = 0;
    ScriptedJob waiting("waiting", 1000, m_log);
    ScriptedJob gone("gone", 1, m_log);
    auto* owned = new ScriptedJob("owned", 1, m_log, &destroyed);
    ScriptedJob last("last", 1, m_log);
    ASSERT_TRUE(m_queue.AddJob(&waiting));
    ASSERT_TRUE(m_queue.AddJob(&gone));
    ASSERT_TRUE(m_queue.AddOwnedJob(owned));
    ASSERT_TRUE(m_queue.AddJob(&gone));   // queued twice: both records go
    ASSERT_TRUE(m_queue.AddJob(&last));

    EXPECT_TRUE(m_queue.Withdraw(&gone));
    EXPECT_TRUE(m_queue.Withdraw(owned));
    EXPECT_FALSE(m_queue.Withdraw(&gone));
    EXPECT_FALSE(m_queue.Withdraw(nullptr));
    EXPECT_EQ(m_queue.PendingCount(), 2u);
    EXPECT_EQ(destroyed, 0) << "a withdrawn owned job is the caller's again";
    delete owned;

    // Lowered so that the next poll finishes it; at 1000 the Run would stop at this job and not
    // reach last.
    waiting.m_pollsNeeded = 1;
    m_queue.Run();
    EXPECT_EQ(TakeLog(), (Log{"waiting", "last"}));
    EXPECT_EQ(gone.m_polls, 0);
    EXPECT_TRUE(m_queue.IsIdle());
}

TEST_F(JobQueueTest, NullJobsAreRefused)
{
    EXPECT_FALSE(m_queue.AddJob(nullptr));
    EXPECT_FALSE(m_queue.AddOwnedJob(nullptr));
    EXPECT_FALSE(m_queue.AddCallJob(nullptr, 3));
    EXPECT_TRUE(m_queue.IsIdle());
}

TEST_F(JobQueueTest, The101stJobIsRefusedAndStaysTheCallers)
{
    std::vector<std::unique_ptr<ScriptedJob>> jobs;
    // Fills the queue exactly. The vector keeps ownership, since AddJob only borrows.
    for (uint32_t i = 0; i < JobQueue::kMaxPendingJobs; ++i)
    {
        jobs.push_back(std::make_unique<ScriptedJob>("J" + std::to_string(i), 1, m_log));
        ASSERT_TRUE(m_queue.AddJob(jobs.back().get())) << i;
    }
    int destroyed = 0;
    auto refused = std::make_unique<ScriptedJob>("refused", 1, m_log, &destroyed);
    ScriptedTarget target("T", m_log);
    // The three kinds of add share one limit, and a refused AddOwnedJob takes no ownership, so the
    // unique_ptr can go on holding the job.
    EXPECT_FALSE(m_queue.AddJob(refused.get()));
    EXPECT_FALSE(m_queue.AddOwnedJob(refused.get()));
    EXPECT_FALSE(m_queue.AddCallJob(&target, 2));
    EXPECT_EQ(m_queue.PendingCount(), 100u);

    m_queue.Run();
    const Log polled = TakeLog();
    ASSERT_EQ(polled.size(), 100u);
    EXPECT_EQ(polled.front(), "J0");
    EXPECT_EQ(polled.back(), "J99");
    EXPECT_EQ(destroyed, 0);

    // Room again once jobs have finished: the records are reused.
    EXPECT_TRUE(m_queue.AddOwnedJob(refused.release()));
    m_queue.Run();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(TakeLog(), (Log{"refused"}));
}

TEST(JobQueue, DestroyingTheQueueDeletesPendingOwnedJobsUnpolledAndLeavesTheRestAlone)
{
    Log log;
    int ownedDestroyed = 0;
    int borrowedDestroyed = 0;
    ScriptedJob borrowed("borrowed", 1, log, &borrowedDestroyed);
    ScriptedTarget target("T", log);
    {
        // The inner scope ends the queue's life while the log, the counters and the borrowed job
        // still exist to be checked.
        JobQueue queue;
        ASSERT_TRUE(queue.AddJob(&borrowed));
        ASSERT_TRUE(queue.AddOwnedJob(new ScriptedJob("owned", 1, log, &ownedDestroyed)));
        ASSERT_TRUE(queue.AddCallJob(&target, 3));
        ASSERT_TRUE(queue.AddOwnedJob(new ScriptedJob("owned2", 1, log, &ownedDestroyed)));
    }
    // The queue owned two jobs: both are deleted, once each; the borrowed job and the call
    // target stay the caller's. Nothing is polled on the way out.
    EXPECT_EQ(ownedDestroyed, 2);
    EXPECT_EQ(borrowedDestroyed, 0);
    EXPECT_EQ(borrowed.m_polls, 0);
    EXPECT_TRUE(log.empty());
}

TEST(JobQueue, IsMadeAsService9)
{
    auto* queue = CreateService<JobQueue>(EService_JobQueue);
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(queue->IsIdle());
    Log log;
    ScriptedJob job("J", 1, log);
    EXPECT_TRUE(queue->AddJob(&job));
    EXPECT_FALSE(queue->IsIdle());
    queue->Run();
    EXPECT_TRUE(queue->IsIdle());
    DeleteObject(queue);
}
}  // namespace
