/*
 * Keeps one process-wide counter that tells candidate caches when they are outdated.
 */
#include "physics/collision/CandidateCacheGeneration.h"

namespace
{
uint32_t s_generation = 0;
} // namespace

uint32_t GetCollisionGeometryGeneration()
{
    return s_generation;
}

void RaiseCollisionGeometryGeneration()
{
    ++s_generation;
}
