#include "game/standins/FrontEndServices.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<ProfileAutosaveState>, EService_ProfileAutosaveState);
    RegisterService(&CreateOnHeap<AutosaveTrigger>, EService_AutosaveTrigger);
    RegisterService(&CreateOnHeap<MusicControl>, EService_MusicControl);
    RegisterService(&CreateOnHeap<InputActionMap>, EService_InputActionMap);
    RegisterService(&CreateOnHeap<KeyMappingScreen>, EService_KeyMappingScreen);
    RegisterService(&CreateOnHeap<PlayerProfile>, EService_PlayerProfile);
    RegisterService(&CreateOnHeap<FrontendActionFlags>, EService_FrontendActionFlags);
}};
