/*
 * Hands the static registration object a callback that registers a heap creator for
 * CharacterModelRoster.
 */
#include "game/standins/WorldServices.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<CharacterModelRoster>, EService_CharacterModelRoster);
}};
