/*
 * Registers a heap creator for the shared random generator and finds the instance through the
 * service registry.
 */
#include "world/GameRandom.h"

#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "world/WorldServiceIds.h"

GameRandom* GameRandom::Get()
{
    return GetService<GameRandom>(EWorldService_GameRandom);
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<GameRandom>, EWorldService_GameRandom);
}};
