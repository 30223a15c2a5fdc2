/*
 * Ties a ground grid's life to its chunk's data: the handler builds the grid when data is kept and
 * empties it when data is released, and the manager makes such handlers for the GRTD kind.
 */
#include "world/static/GroundDataChunk.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "world/chunks/LevelChunkKinds.h"

#include <new>

namespace
{
/// Ground chunks loaded at once: the streamed regions round the viewer.
constexpr uint32_t kGroundHandlers = 9;
constexpr uint32_t kGroundListeners = 1;
} // namespace

void GroundDataChunk::OnDataKept()
{
    (void)m_grid.Attach(Data());
}

void GroundDataChunk::OnDataReleasing()
{
    // The grid reads the chunk's bytes in place, so it must let go of them before they are
    // released.
    m_grid = GroundGrid();
}

GroundDataManager::GroundDataManager() : ChunkManager(LevelChunkKinds::kGrtdRule, kGroundHandlers, kGroundListeners)
{
}

std::unique_ptr<ChunkHandler> GroundDataManager::MakeHandler()
{
    return std::make_unique<GroundDataChunk>(*this, Rule());
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<GroundDataManager, ChunkManager>, EService_GroundDataManager); }};
