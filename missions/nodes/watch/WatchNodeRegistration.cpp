// The watch node classes, each made by its object type from pool 38.
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/StaticRegistration.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/watch/AreaWatchNode.h"
#include "missions/nodes/watch/CharacterWatchNode.h"
#include "missions/nodes/watch/CollisionWatchNode.h"
#include "missions/nodes/watch/ObjectWatchNodes.h"
#include "missions/nodes/watch/PlayerProfileWatchNode.h"
#include "missions/nodes/watch/PoliceWatchNodes.h"
#include "missions/nodes/watch/VehicleWatchNode.h"

// Nothing calls this object by name: it is constructed during static initialisation and is handed
// the lambda that registers the classes. A new watch class needs its header included above and its
// own line here. Each call names only the class and the pool, so the object type has to come from
// the class itself, as with kObjectType 241 in ChaserWatchNode and 242 in VehicleWatchNode.
static const StaticRegistration s_registration{[] {
    RegisterNodeClass<CharacterWatchNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<ChaserWatchNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<VehicleWatchNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<AreaWatchNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<CollisionWatchNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<PropWatchNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<CollectableWatchNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<SwitchWatchNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<HelicopterWatchNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<PlayerProfileWatchNode, EObjectPool_MissionNodesA>();
}};
