#include "missions/nodes/vehicles/VehicleNodeSupport.h"

#include "ai/pursuit/behaviours/AiBehaviourManagerService.h"
#include "core/registry/ServiceTable.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

AiBehaviourManagerService* Behaviours()
{
    return dynamic_cast<AiBehaviourManagerService*>(GetService<AiBehaviourManager>(EWorldService_AiBehaviourManager));
}
