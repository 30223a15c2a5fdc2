/*
 * Translates kind codes through a fixed switch and gives the service registry a factory for the
 * mapper.
 */
#include "world/chunks/KindCodeMapper.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"

int32_t KindCodeMapper::MapCode(int32_t code) const
{
    switch (code)
    {
    case 1: return 2;
    case 3: return 4;
    case 4: return 3;
    case 5: return 8;
    case 6: return 5;
    case 7: return 6;
    case 8: return 7;
    // No case gives 1, so this result means an unmapped code, such as 0 or 2.
    default: return 1;
    }
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<KindCodeMapper>, EService_KindCodeMapper);
}};
