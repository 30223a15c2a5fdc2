#pragma once

#include "core/maths/FixedList.h"
#include "core/time/Job.h"

#include <cstdint>

/// Deferred work polled once per game tick, strictly in the order it was queued: one
/// unfinished job holds back every later one. The game flow switches states only while the
/// queue is idle. Service 9; main thread only.
class JobQueue
{
public:
    static constexpr uint32_t kMaxPendingJobs = 100;

    JobQueue() = default;
    /// Drops pending jobs without polling them; the owned ones (AddOwnedJob) are deleted, since
    /// nobody else holds them.
    virtual ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    /// Queues a poll of the target's job operation with the argument; the target is not owned.
    /// False (nothing queued) when 100 jobs are pending or the target is null.
    virtual bool AddCallJob(JobCallTarget* target, uint32_t argument);
    /// Queues a job the queue does not own. False (nothing queued) when 100 jobs are pending or
    /// the job is null.
    virtual bool AddJob(Job* job);
    /// Queues a job that the queue deletes (DeleteObject) once it has finished. False when
    /// 100 jobs are pending or the job is null: the job then stays the caller's to delete.
    virtual bool AddOwnedJob(Job* job);
    /// Takes every pending record of the job out of the queue without polling it (an owned one is
    /// not deleted: it is the caller's again). For a job that has finished its work by other
    /// means and is about to go; answers whether the queue held it.
    virtual bool Withdraw(const Job* job);
    /// Polls the oldest pending job, and the next after each that has finished, until one
    /// answers that it has not: that one stays first for the next Run.
    virtual void Run();
    virtual bool IsIdle() const;

    uint32_t PendingCount() const { return m_jobs.Count(); }

private:
    /// One pending job: a job object, or a call target with its argument.
    struct JobRecord
    {
        Job* m_job = nullptr;
        JobCallTarget* m_target = nullptr;
        uint32_t m_argument = 0;
        bool m_owned = false;

        bool operator==(const JobRecord&) const = default;
    };

    /// False when the record names nothing to poll or the queue is full.
    bool Queue(const JobRecord& record);

    FixedList<JobRecord, kMaxPendingJobs> m_jobs;
};
