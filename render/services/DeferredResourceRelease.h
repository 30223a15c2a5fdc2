#pragma once

#include "core/time/Job.h"

class JobQueue;
class ReleasableRenderResource;
class RenderResourceReleaser;

/// A job that finishes releasing a render resource without making its owner wait: the resource's
/// unload is started at once, the job queue polls the resource until nothing is pending, and the
/// renderer then releases it. The queue owns the job and deletes it once it has finished.
class DeferredResourceRelease final : public Job
{
public:
    /// Starts the release of the resource: detaches its chunk data and queues the job on the
    /// queue (the job queue service when none is given). When no queue takes the job (none
    /// exists, or it is full), the resource is released at once instead, so it is never lost.
    /// Null resources are ignored.
    static void Start(ReleasableRenderResource* resource, RenderResourceReleaser& releaser,
                      JobQueue* queue = nullptr);

    /// Advances the resource; once nothing is pending, releases it and answers true.
    bool Poll() override;

private:
    DeferredResourceRelease(ReleasableRenderResource* resource, RenderResourceReleaser& releaser)
        : m_resource(resource), m_releaser(releaser)
    {
    }

    ReleasableRenderResource* m_resource;
    RenderResourceReleaser& m_releaser;
};
