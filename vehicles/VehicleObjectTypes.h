#pragma once

#include "core/registry/ServiceTypes.h"

#include <cstdint>

/// The object types a vehicle class is made of.
enum EVehicleObjectType : int32_t
{
    EVehicleObjectType_SoundParamView = 68,
    EVehicleObjectType_MotorbikeDynamics = 320,
    EVehicleObjectType_TrackedDynamics = 321,
    EVehicleObjectType_StandardVehicle = 322,
    EVehicleObjectType_CarDynamics = 324,
    EVehicleObjectType_VehicleDefinition = 325,
    EVehicleObjectType_SpecialBody326 = 326,
    EVehicleObjectType_SpecialBody327 = 327,
    EVehicleObjectType_SpecialBody329 = 329,
    EVehicleObjectType_SpecialBody330 = 330,
    EVehicleObjectType_SpecialBody331 = 331,
    EVehicleObjectType_SpecialBody332 = 332,
    EVehicleObjectType_TankBody = 333,
    EVehicleObjectType_DefinitionRefStack = 306,   ///< the "UPVH" handler
    EVehicleObjectType_HandlingBlobListener = 307, ///< the "VO3K" handler
    EVehicleObjectType_ModelTableListener = 308,   ///< the "VSCT" handler
};

/// The services that receive the vehicle data.
enum EVehicleService : int
{
    EVehicleService_DefinitionCache = 195,
    EVehicleService_ConfigRegistry = 196,
    EVehicleService_ModelTable = 197,
};
