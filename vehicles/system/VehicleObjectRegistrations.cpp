// The dynamics objects the vehicle system's factory makes from the pool set's dynamics pool.
#include "core/registry/StaticRegistration.h"
#include "vehicles/VehicleObjectTypes.h"
#include "vehicles/VehiclePoolSet.h"
#include "vehicles/dynamics/CarDynamics.h"
#include "vehicles/dynamics/MotorbikeDynamics.h"
#include "vehicles/system/VehicleSystem.h"

#include <new>

namespace
{
void* ConstructCarDynamics(void* element)
{
    // A car takes its wheel-pair blocks from the running vehicle system.
    return static_cast<VehicleDynamics*>(new (element) CarDynamics(VehicleSystem::Get()));
}

void* ConstructMotorbikeDynamics(void* element)
{
    return static_cast<VehicleDynamics*>(new (element) MotorbikeDynamics());
}
} // namespace

static const StaticRegistration s_registration{[] {
    VehiclePoolSet::RegisterPooledType(EVehicleObjectType_CarDynamics, VehiclePoolSet::EPool_Dynamics,
                                       sizeof(CarDynamics), &ConstructCarDynamics);
    VehiclePoolSet::RegisterPooledType(EVehicleObjectType_MotorbikeDynamics, VehiclePoolSet::EPool_Dynamics,
                                       sizeof(MotorbikeDynamics), &ConstructMotorbikeDynamics);
}};
