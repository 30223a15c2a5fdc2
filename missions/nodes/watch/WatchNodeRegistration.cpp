// The watch node classes, each made by its object type from pool 38.
#include "core/registry/StaticRegistration.h"
#include "missions/nodes/characters/CharacterControlNode.h"
#include "missions/nodes/watch/AreaWatchNode.h"
#include "missions/nodes/watch/CharacterWatchNode.h"
#include "missions/nodes/watch/CollisionWatchNode.h"
#include "missions/nodes/watch/ObjectWatchNodes.h"
#include "missions/nodes/watch/PlayerProfileWatchNode.h"
#include "missions/nodes/watch/PoliceWatchNodes.h"
#include "missions/nodes/watch/VehicleWatchNode.h"

static const StaticRegistration s_registration{[] {
    RegisterNodeClass<CharacterWatchNode, EMissionNodePool_A>();
    RegisterNodeClass<ChaserWatchNode, EMissionNodePool_A>();
    RegisterNodeClass<VehicleWatchNode, EMissionNodePool_A>();
    RegisterNodeClass<AreaWatchNode, EMissionNodePool_A>();
    RegisterNodeClass<CollisionWatchNode, EMissionNodePool_A>();
    RegisterNodeClass<PropWatchNode, EMissionNodePool_A>();
    RegisterNodeClass<CollectableWatchNode, EMissionNodePool_A>();
    RegisterNodeClass<SwitchWatchNode, EMissionNodePool_A>();
    RegisterNodeClass<HelicopterWatchNode, EMissionNodePool_A>();
    RegisterNodeClass<PlayerProfileWatchNode, EMissionNodePool_A>();
}};
