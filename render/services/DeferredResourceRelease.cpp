/*
 * Turns the release of a render resource into a polled job: Start begins the unload and queues the
 * job, and Poll advances the resource until it can be handed to the releaser.
 */
#include "render/services/DeferredResourceRelease.h"

#include "core/time/JobQueue.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "render/services/DeferredResourceReleaseInterfaces.h"

void DeferredResourceRelease::Start(ReleasableRenderResource* resource, RenderResourceReleaser& releaser,
                                    JobQueue* queue)
{
    if (resource == nullptr)
        return;
    if (queue == nullptr)
        queue = GetService<JobQueue>(EService_JobQueue);

    // Done before queueing, so the unload is already pending at the first poll.
    resource->DetachChunk();
    // The job holds the releaser by reference, so the releaser must outlive it.
    auto* job = new DeferredResourceRelease(resource, releaser);
    if (queue != nullptr && queue->AddOwnedJob(job))
        return;

    // Nobody will poll the job: releasing now is better than leaking the resource.
    delete job;
    releaser.ReleaseRenderResource(resource);
}

bool DeferredResourceRelease::Poll()
{
    // A null pointer marks a finished release, so a further poll does not release twice.
    if (m_resource == nullptr)
        return true;
    if (!m_resource->Update())
        return false;
    m_releaser.ReleaseRenderResource(m_resource);
    m_resource = nullptr;
    return true;
}
