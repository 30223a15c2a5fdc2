#pragma once

#include <cstdint>

/// The collision-geometry generation: raised whenever static collision changes (static regions
/// added or removed, the static world's instances changed). A candidate cache stamped with an older
/// generation is rebuilt before it is used.
uint32_t GetCollisionGeometryGeneration();

/// Raises the generation by one.
void RaiseCollisionGeometryGeneration();
