#pragma once

/// The object types of the player, its controllers, the vehicle control schemes and operators.
enum EPlayerObjectType : int
{
    EPlayerObjectType_HumanPlayer = 294,
    EPlayerObjectType_PlayerController = 298,
    EPlayerObjectType_CarControlScheme = 309,
    EPlayerObjectType_MotorbikeControlScheme = 310,
    EPlayerObjectType_CraneControlScheme = 311,   ///< no class: cranes get no control
    EPlayerObjectType_TankControlScheme = 312,
    EPlayerObjectType_PlayerVehicleOperator = 316,
    EPlayerObjectType_CraneOperator = 317,        ///< no class: cranes get no control
    EPlayerObjectType_TankOperator = 318,
    EPlayerObjectType_PlayerVehicleController = 323,
};

/// The pool of the player's vehicle controllers, reserved by whoever places the player (the mission
/// system; the demo placer until it lands).
inline constexpr int kPlayerVehicleControllerPool = 24;
/// Player vehicle controllers the pool holds.
inline constexpr int kPlayerVehicleControllerCount = 2;
