#include "core/app/RootGameState.h"

#include "core/time/JobQueue.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"

void RootGameState::Update()
{
    JobQueue* const jobs = GetService<JobQueue>(EService_JobQueue);
    if (jobs != nullptr)
    {
        jobs->Run();
    }
    const auto isIdle = [jobs] { return jobs == nullptr || jobs->IsIdle(); };
    // A state entered by a switch may queue jobs: switching stops as soon as one is pending.
    while (isIdle() && ApplyPendingSwitch())
    {
    }
    if (isIdle())
    {
        CompositeGameState::Update();
    }
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<RootGameState, GameState>, kRootGameStateService);
}};
