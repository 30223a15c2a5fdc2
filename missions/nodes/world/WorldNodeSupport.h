#pragma once

// What the world-control nodes share: the actor keys they read, the
// model-and-density lists of the population nodes, and the game world they act on.
#include "missions/graph/MissionNode.h"

#include <cstdint>

class EntityInstance;
class GameWorld;
class PropertyReader;

/// The actor a key names, or null (also for a key naming no instance).
EntityInstance* ReadActor(const PropertyReader& reader, const char* key);
/// The key's enum value, or `fallback` without it.
int32_t ReadEnum(const PropertyReader& reader, const char* key, int32_t fallback);
float ReadScalar(const PropertyReader& reader, const char* key, float fallback);
int32_t ReadInteger(const PropertyReader& reader, const char* key, int32_t fallback);
uint32_t ReadFlags(const PropertyReader& reader, const char* key);

/// A population model list: at most 20 pairs of a 16-bit model id and a density byte (the scalar
/// density times 100, truncated, kept within 0-255).
struct DensityList
{
    static constexpr int32_t kMaxPairs = 20;

    int32_t m_count = 0;
    uint16_t m_ids[kMaxPairs] = {};
    uint8_t m_densities[kMaxPairs] = {};

    /// The density byte of a scalar density.
    static uint8_t DensityByte(float density);
    /// From the pair lists of `listKey`, else from `countKey` with the numbered keys made from
    /// `typeFormat` and `densityFormat` (01, 02, ...). A count above 20 reads 20; below 0 none.
    void Read(const PropertyReader& reader, const char* listKey, const char* countKey, const char* typeFormat,
              const char* densityFormat);
};

/// The game world, or null outside play.
GameWorld* WorldOfNodes();
