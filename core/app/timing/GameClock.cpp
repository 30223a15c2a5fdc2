#include "core/app/timing/GameClock.h"

#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"

GameClock* GameClock::Get()
{
    return GetService<GameClock>(EService_GameClock);
}

// The record starts zeroed: a frame drawn before the first step interpolates from step 0.
static const StaticRegistration s_registration{[] {
    RegisterService(&CreatePlainRecord<GameClock>, EService_GameClock);
}};
