#pragma once

#include "control/player/PlayerSeams.h"

class CharacterInterface;
class VehicleBody;

/// A stand-in for the player's on-foot and in-vehicle commands until the player's own handling of
/// them comes: in the car, getting out below walking pace asks the character to leave its seat (it
/// opens the door, climbs out and shuts it); on foot, the walk and turn actions move it along the
/// camera's flattened axes up to the run clip's speed, the crouch action crouches, and getting in
/// beside an enterable vehicle walks the player to the seat's door and climbs in. With a weapon: the draw button draws the inventory's current weapon or
/// holsters it, lock-on held raises it at a point ahead of the camera, shoot fires it for real and
/// reload refills its clip.
class DemoPlayerCommands final : public PlayerCommands
{
public:
    /// The car is left below this speed, m/s.
    static constexpr float kLeaveSpeed = 0.5f;
    /// The held weapon aims at the point this far ahead of the camera.
    static constexpr float kAimDistance = 20.0f;

    /// The player's car, the one it gets out of and into (null: none).
    void SetCar(VehicleBody* car) { m_car = car; }

    void RunOnFoot(PlayerController& controller) override;
    void RunInVehicle(PlayerController& controller) override;
    bool IsWeaponWanted() const { return m_weaponWanted; }

private:
    VehicleBody* m_car = nullptr;
    /// One press does one thing: the button is let go before it gets the player out or in again.
    bool m_buttonReleased = true;
    bool m_weaponWanted = false;
    bool m_drawReleased = true;
    bool m_shootReleased = true;

    void RunWeapon(PlayerController& controller, CharacterInterface& character);
};
