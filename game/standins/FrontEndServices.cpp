/*
 * Registers the creator of the autosave trigger under its service id during static initialisation.
 */
#include "game/standins/FrontEndServices.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"

#include <cstring>

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<AutosaveTrigger>, EService_AutosaveTrigger);
}};
