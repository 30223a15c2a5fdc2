#pragma once

#include "core/registry/ServiceTypes.h"
#include "world/WorldServiceIds.h"
#include "core/maths/RandomGenerator.h"

/// The game's shared random generator (service 177), seeded once when it is made; nothing reseeds
/// it when play starts.
class GameRandom : public RandomGenerator
{
public:
    static constexpr uint32_t kSeed = 123435;

    GameRandom() : RandomGenerator(kSeed) {}

    /// The generator, or null outside play.
    static GameRandom* Get();
};

TAMSOL_SERVICE_TYPE(EWorldService_GameRandom, GameRandom);
