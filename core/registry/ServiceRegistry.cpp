/*
 * Makes services by number through their registered creators, and looks after the slots that hold
 * them. Creating alone leaves the ServiceTable untouched; storing and destroying also write the
 * slot.
 */
#include "core/registry/ServiceRegistry.h"

ServiceRegistry::Table& ServiceRegistry::Instance()
{
    // Constant-initialised and never destroyed: ready before any static initialiser registers.
    static constinit Table table;
    return table;
}

bool RegisterService(ObjectCreator creator, int serviceNumber)
{
    return ServiceRegistry::Instance().Register(creator, serviceNumber);
}

void* CreateService(int serviceNumber)
{
    return ServiceRegistry::Instance().Create(serviceNumber);
}

void* StoreCreatedService(int serviceNumber)
{
    if (!IsServiceNumber(serviceNumber))
    {
        return nullptr;
    }
    void* const service = CreateService(serviceNumber);
    // The slot is overwritten without a look at what it held, so an earlier service must be
    // destroyed first.
    ServiceTable[serviceNumber] = service;
    return service;
}

void DestroyPlainService(int serviceNumber)
{
    if (!IsServiceNumber(serviceNumber))
    {
        return;
    }
    FreePooledMemory(ServiceTable[serviceNumber]);
    ServiceTable[serviceNumber] = nullptr;
}
