/*
 * Hands the static registration object a callback that registers a heap creator for
 * LoadingScreenState under its service id.
 */
#include "game/standins/InGameServices.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<LoadingScreenState>, EService_LoadingScreenState); }};
