/*
 * Polls queued work in order: the head must finish before the entry behind it gets a step. Run
 * passes through finished entries and stops at the first unfinished one, which stays at the head
 * for the next call. An entry holds either a job or a call target with its argument, and only
 * owned jobs are deleted here.
 */
#include "core/time/JobQueue.h"

#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"

JobQueue::~JobQueue()
{
    // Jobs left over are dropped without another poll. Each entry leaves the list before its job
    // is deleted, so a destructor that calls Withdraw finds it already gone.
    while (!m_jobs.IsEmpty())
    {
        auto* const node = m_jobs.Head();
        const JobRecord record = node->m_value;
        m_jobs.Erase(node);
        if (record.m_owned)
            DeleteObject(record.m_job);
    }
}

bool JobQueue::AddCallJob(JobCallTarget* target, uint32_t argument)
{
    return Queue({nullptr, target, argument, false});
}

bool JobQueue::AddJob(Job* job)
{
    return Queue({job, nullptr, 0, false});
}

bool JobQueue::AddOwnedJob(Job* job)
{
    return Queue({job, nullptr, 0, true});
}

bool JobQueue::Queue(const JobRecord& record)
{
    if (record.m_job == nullptr && record.m_target == nullptr)
        return false;
    return m_jobs.PushBack(record) != nullptr;
}

void JobQueue::Run()
{
    while (!m_jobs.IsEmpty())
    {
        auto* const node = m_jobs.Head();
        // Copied because the poll may erase this node through a nested Run or a Withdraw.
        const JobRecord record = node->m_value;
        const bool finished = record.m_target != nullptr ? record.m_target->PollJob(record.m_argument)
                                                         : record.m_job->Poll();
        if (!finished)
            return;
        // A job that runs the queue from inside its own poll may already have been finished
        // and removed there; it must not be removed (or deleted) a second time.
        if (m_jobs.IsEmpty() || m_jobs.Head() != node || !(node->m_value == record))
            continue;
        m_jobs.Erase(node);
        // Only AddOwnedJob hands a job over, and always a job object.
        if (record.m_owned)
            DeleteObject(record.m_job);
    }
}

bool JobQueue::Withdraw(const Job* job)
{
    // Call-job records carry a null job, so a null argument would match and remove them all.
    if (job == nullptr)
        return false;
    bool held = false;
    for (auto* node = m_jobs.Head(); node != m_jobs.End();)
    {
        if (node->m_value.m_job == job)
        {
            // Repeated entries of the job go too. An owned job is not deleted here, so the caller
            // has to dispose of it.
            node = m_jobs.Erase(node);
            held = true;
        }
        else
        {
            node = node->m_next;
        }
    }
    return held;
}

bool JobQueue::IsIdle() const
{
    return m_jobs.IsEmpty();
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<JobQueue>, EService_JobQueue);
}};
