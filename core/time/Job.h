#pragma once

#include <cstdint>

/// Deferred work, mostly an asynchronous load, that the JobQueue polls until it has finished.
class Job
{
public:
    virtual ~Job() = default;

    /// One step; true once the work has finished.
    virtual bool Poll() = 0;
};

/// An object the JobQueue polls through its job operation with an argument it was queued with
/// (JobQueue::AddCallJob), for classes whose job is one of several things they do.
class JobCallTarget
{
public:
    virtual ~JobCallTarget() = default;

    /// One step of the job named by the argument; true once it has finished.
    virtual bool PollJob(uint32_t argument) = 0;
};
