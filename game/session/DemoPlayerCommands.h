#pragma once

#include "control/player/PlayerSeams.h"

class VehicleBody;

/// A stand-in for the player's on-foot and in-vehicle commands until the player's own handling of
/// them comes: in the car, getting out below walking pace puts the player on foot beside the
/// driver's door; on foot, the walk and turn actions move it along the camera's flattened axes up to
/// the run clip's speed, the crouch action crouches, and getting in near the driver's door seats
/// it at the wheel again.
class DemoPlayerCommands final : public PlayerCommands
{
public:
    /// The car is left below this speed, m/s.
    static constexpr float kLeaveSpeed = 0.5f;
    /// The player stands this far out from the driver's door.
    static constexpr float kBesideDoor = 1.5f;
    /// Getting in works within this distance of the driver's door.
    static constexpr float kDoorReach = 3.0f;

    /// The player's car, the one it gets out of and into (null: none).
    void SetCar(VehicleBody* car) { m_car = car; }

    void RunOnFoot(PlayerController& controller) override;
    void RunInVehicle(PlayerController& controller) override;

private:
    VehicleBody* m_car = nullptr;
    /// One press does one thing: the button is let go before it gets the player out or in again.
    bool m_buttonReleased = true;
};
