/*
 * Looks services up at each call, so both helpers also work when there is no renderer or job
 * queue.
 */
#include "game/flow/FlowServices.h"

#include "core/app/views/RendererService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/time/BoundedWait.h"
#include "core/time/JobQueue.h"
#include "game/flow/GameFlowStates.h"

void RequestRenderMode(uint32_t mode)
{
    if (RendererService* renderer = GetService<RendererService>(EService_RendererService))
        (void)renderer->SetRenderMode(mode);
}

bool RunJobsUntilIdle(const char* what)
{
    JobQueue* const jobs = GetService<JobQueue>(EService_JobQueue);
    // No queue means nothing to wait for, which counts as success.
    if (jobs == nullptr)
        return true;
    return WaitBounded(
        [jobs] {
            // Run inside the polled condition, so that waiting itself moves the jobs on.
            jobs->Run();
            return jobs->IsIdle();
        },
        what, kQuitWaitSeconds);
}
