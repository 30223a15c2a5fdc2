/*
 * Ties both police record types to their world pools and object type ids through one static
 * registration object. Each pool is declared before the creator that draws on it is registered.
 */
#include "ai/pursuit/police/PoliceDataRecords.h"

#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "world/WorldServiceIds.h"

static const StaticRegistration s_registration{[] {
    DeclarePooledType<PoliceDataRecordA>(EWorldPool_PoliceDataRecordA);
    RegisterObjectType(&CreateInPool<PoliceDataRecordA, EWorldPool_PoliceDataRecordA>, EObjectType_PoliceDataRecordA);
    DeclarePooledType<PoliceDataRecordB>(EWorldPool_PoliceDataRecordB);
    RegisterObjectType(&CreateInPool<PoliceDataRecordB, EWorldPool_PoliceDataRecordB>, EObjectType_PoliceDataRecordB);
}};
