#include "game/standins/InGameServices.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<Rumble>, EService_Rumble);
    RegisterService(&CreateOnHeap<SubtitlePlayer>, EService_SubtitlePlayer);
    RegisterService(&CreateOnHeap<FmvLauncher>, EService_FmvLauncher);
    RegisterService(&CreateOnHeap<LoadingScreenState>, EService_LoadingScreenState);
}};
