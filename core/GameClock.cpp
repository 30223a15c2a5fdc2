#include "core/GameClock.h"

#include "core/ObjectCreators.h"
#include "core/ServiceIds.h"
#include "core/ServiceRegistry.h"
#include "core/ServiceTable.h"
#include "core/StaticRegistration.h"

GameClock* GameClock::Get()
{
    return GetService<GameClock>(EService_GameClock);
}

// The record starts zeroed: a frame drawn before the first step interpolates from step 0.
static const StaticRegistration s_registration{[] {
    RegisterService(&CreatePlainRecord<GameClock>, EService_GameClock);
}};
