// Compiled (syntax only) by the compile checks in cmake/TamsolCompileChecks.cmake, once per case:
// case 0 must compile, every other case must be refused. Not part of any test program.
#include "core/app/application/AssetKindService.h"
#include "core/app/flow/CompositeGameState.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/JobQueue.h"
#include "core/time/Ticker.h"
#include "render/services/DynamicBufferTable.h"
#include "render/services/OcclusionCuller.h"

#ifndef TAMSOL_CHECK_CASE
#error "TAMSOL_CHECK_CASE names the case to compile"
#endif

int ServiceNumberChosenAtRunTime();

void AskForServices()
{
#if TAMSOL_CHECK_CASE == 0
    // Each slot read as the type it holds, a render service through its own declaration, a store
    // that converts to the slot's interface, and an untyped read of a number chosen at run time.
    JobQueue* const jobs = GetService<JobQueue>(EService_JobQueue);
    GameState* const root = GetService<GameState>(EService_RootGameState);
    static_cast<void>(GetService<GameState>(EService_PlayState));
    DynamicBufferTable* const buffers = GetService<DynamicBufferTable>(EService_DynamicBufferTable);
    static_cast<void>(GetService<OcclusionCuller>(EService_OcclusionCuller));
    static_cast<void>(SetService<GameState>(EService_RootGameState, static_cast<CompositeGameState*>(root)));
    static_cast<void>(SetService<JobQueue>(EService_JobQueue, jobs));
    static_cast<void>(SetService<DynamicBufferTable>(EService_DynamicBufferTable, buffers));
    static_cast<void>(GetServiceInSlot<GameState>(ServiceNumberChosenAtRunTime()));
    // The registry's typed helpers, and their untyped forms for a number chosen at run time.
    static_cast<void>(StoreCreatedService<JobQueue>(EService_JobQueue));
    DeleteObject(CreateService<Ticker>(EService_Ticker));
    DestroyService<JobQueue>(EService_JobQueue);
    DestroyService<AssetKindQuery>(EService_AssetKindService);
    static_cast<void>(StoreCreatedServiceInSlot<GameState>(ServiceNumberChosenAtRunTime()));
    DestroyServiceInSlot<GameState>(ServiceNumberChosenAtRunTime());
#elif TAMSOL_CHECK_CASE == 1
    // Another service's type.
    static_cast<void>(GetService<Ticker>(EService_JobQueue));
#elif TAMSOL_CHECK_CASE == 2
    // The class behind the interface rather than the interface the slot holds.
    static_cast<void>(GetService<CompositeGameState>(EService_RootGameState));
#elif TAMSOL_CHECK_CASE == 3
    // A render service asked for as a core one.
    static_cast<void>(GetService<DynamicBufferTable>(EService_JobQueue));
#elif TAMSOL_CHECK_CASE == 4
    // Storing an object in a slot of another type.
    JobQueue queue;
    static_cast<void>(SetService<JobQueue>(EService_Ticker, &queue));
#elif TAMSOL_CHECK_CASE == 5
    // A typed read needs a number known at compile time.
    const int number = ServiceNumberChosenAtRunTime();
    static_cast<void>(GetService<JobQueue>(number));
#elif TAMSOL_CHECK_CASE == 6
    // Made by the registry as another service's type.
    static_cast<void>(StoreCreatedService<Ticker>(EService_JobQueue));
#elif TAMSOL_CHECK_CASE == 7
    // Deleted through the class rather than the interface its slot holds.
    DestroyService<AssetKindService>(EService_AssetKindService);
#elif TAMSOL_CHECK_CASE == 8
    // One of the many slots that hold a GameState, asked for as another type.
    static_cast<void>(GetService<JobQueue>(EService_PlayState));
#endif
}
