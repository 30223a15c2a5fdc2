// The level chunk managers as services: each made by number, with its kind's rule and the
// capacities of its handler list and listener map.
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "world/chunks/GebrChunkManager.h"
#include "world/chunks/GepmChunkManager.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/chunks/LookupTables.h"
#include "world/chunks/SceneChunkManager.h"

#include <new>

namespace
{
template <const ChunkKindRule& Rule, uint32_t Handlers, uint32_t Listeners>
void* CreateManager()
{
    return static_cast<ChunkManager*>(new (std::nothrow) ChunkManager(Rule, Handlers, Listeners));
}

/// Handler lists of the active entity kinds: the streamed regions that carry them at once.
constexpr uint32_t kAsrdLists = 5;
constexpr uint32_t kAtrdTrees = 10;
/// The instance blocks' listeners: every consumer of placed instances.
constexpr uint32_t kGebiListeners = 31;
} // namespace

static const StaticRegistration s_registration{[] {
    using namespace LevelChunkKinds;
    RegisterService(&CreateOnHeap<GepmChunkManager, ChunkManager>, EService_GepmChunkManager);
    RegisterService(&CreateManager<kJnrRule, 14, 1>, EService_JnrChunkManager);
    RegisterService(&CreateManager<kGebiRule, 14, kGebiListeners>, EService_GebiChunkManager);
    RegisterService(&CreateOnHeap<GebrChunkManager, ChunkManager>, EService_GebrChunkManager);
    RegisterService(&CreateManager<kAnodRule, 5, 1>, EService_AnodChunkManager);
    RegisterService(&CreateManager<kPropRule, 6, 1>, EService_PropChunkManager);
    RegisterService(&CreateManager<kAsrdRule, kAsrdLists, 1>, EService_ActiveEntityFacadeA);
    RegisterService(&CreateManager<kAtrdRule, kAtrdTrees, 1>, EService_ActiveEntityFacadeB);
    RegisterService(&CreateOnHeap<SceneChunkFacadeA, ChunkManager>, EService_SceneChunkFacadeA);
    RegisterService(&CreateOnHeap<SceneChunkFacadeB, ChunkManager>, EService_SceneChunkFacadeB);
    RegisterService(&CreateOnHeap<SceneChunkManager>, EService_SceneChunkManager);
    RegisterService(&CreateManager<kPrjtRule, 9, 0>, EService_PrjtChunkManager);
    RegisterService(&CreateOnHeap<IdLookupTable, ChunkResource>, EService_IdLookupTable);
    RegisterService(&CreateOnHeap<NamedRecordTable, ChunkResource>, EService_NamedRecordTable);
}};
