/*
 * Turns the player's input into requests on their character. RunInVehicle handles getting out;
 * RunOnFoot handles getting in, walking, crouching and, through RunWeapon, the weapon. Buttons
 * that act once per press are compared with a released flag kept from the step before. The two
 * ways share m_buttonReleased, so a press that got the player out must be let go before one can
 * get them in again.
 */
#include "game/session/DemoPlayerCommands.h"

#include "control/player/PlayerController.h"
#include "core/app/CharacterInterface.h"
#include "core/input/InputActions.h"
#include "vehicle_use/VehicleEntryChoice.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/seams/PresentationSeams.h"

#include <cmath>

namespace
{
Vector4 Flat(const Vector4& v)
{
    // (3, 9, 4) has a level length of 5 and becomes (0.6, 0, 0.8). A vector pointing straight up
    // or down has none, and gives zero instead of a division by zero.
    const float length = std::hypot(v.x, v.z);
    return length > 0.0f ? Vector4{v.x / length, 0.0f, v.z / length, 0.0f} : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
}

} // namespace

void DemoPlayerCommands::RunInVehicle(PlayerController& controller)
{
    CharacterInterface* const character = controller.GetCharacter();
    VehicleBody* const car = character != nullptr ? character->GetCurrentVehicle() : nullptr;
    const bool pressed = controller.GetVehicleHandle(EInputAction_Vehicle_GetOut).IsPressed();
    const bool released = m_buttonReleased;
    // Stored before the early return, so a press made while the car is too fast is used up:
    // holding the button until the car slows does not get the player out.
    m_buttonReleased = !pressed;
    if (car == nullptr || !pressed || !released)
        return;
    Vector4 velocity;
    car->GetVelocity(velocity);
    // As a negated less-than, this also keeps the player in at exactly kLeaveSpeed or at a speed
    // that is not a number.
    if (!(velocity.Length3() < kLeaveSpeed))
        return;
    // The character's own way out: planned from the seat, then climbed out of by the door.
    character->RequestVehicleAction(0, 0, 0);
}

void DemoPlayerCommands::RunOnFoot(PlayerController& controller)
{
    CharacterInterface* const character = controller.GetCharacter();
    if (character == nullptr)
        return;
    const bool pressed = controller.GetCharacterHandle(EInputAction_Character_GetIntoAVehicle).IsPressed();
    const bool released = m_buttonReleased;
    m_buttonReleased = !pressed;
    if (pressed && released && character->GetLinkedVehicle() == nullptr)
    {
        const VehicleEntryChoice choice = FindVehicleToEnter(character, true, false, false, false);
        if (choice.m_vehicle != nullptr)
        {
            // Walks to the seat's door, opens it and climbs in, seated when done; by the passenger's
            // door it shuffles across to the wheel.
            character->EnterVehicle(choice.m_vehicle, choice.m_seatType, choice.m_seatType == 1, true);
            // Skips movement, crouch and weapon for this step, so that they are not requested on
            // top of the entry.
            return;
        }
    }
    const float walk = controller.GetCharacterHandle(EInputAction_Character_Walk_BackForward).GetValue();
    const float turn = controller.GetCharacterHandle(EInputAction_Character_Turn_LeftRight).GetValue();
    Vector4 forward{0.0f, 0.0f, 1.0f, 0.0f};
    Vector4 right{1.0f, 0.0f, 0.0f, 0.0f};
    if (Camera* camera = GetCurrentCamera())
    {
        const Matrix44 view = camera->GetMatrix();
        // The view's third row points backwards, so its negative is forward; flattening keeps a
        // tilted camera from slowing the walk.
        forward = Flat(view.m_rows[2].Negate3());
        right = Flat(view.m_rows[0]);
    }
    Vector4 desired = forward.Scale3(walk).Add3(right.Scale3(turn));
    const float amount = desired.Length3();
    // Full walk and full turn together give a length of about 1.41 and are cut to 1, so diagonals
    // are no faster; half a push stays 0.5 and asks for half the speed.
    if (amount > 1.0f)
        desired = desired.Scale3(1.0f / amount);
    character->SetMoveDirection(desired.Scale3(character->GetSpeedThresholdC()), false, false);
    character->SetCrouch(controller.GetCharacterHandle(EInputAction_Character_Crouch).IsPressed(), false);
    RunWeapon(controller, *character);
}

namespace
{
/// True on the step a held button goes down.
bool PressedNow(const InputActionHandle& handle, bool& released)
{
    const bool pressed = handle.IsPressed();
    const bool edge = pressed && released;
    released = !pressed;
    return edge;
}
} // namespace

void DemoPlayerCommands::RunWeapon(PlayerController& controller, CharacterInterface& character)
{
    if (PressedNow(controller.GetCharacterHandle(EInputAction_Character_Draw_Holster_Gun), m_drawReleased))
        m_weaponWanted = !m_weaponWanted;
    Weapon* const current = controller.GetInventory().GetCurrent();
    if (m_weaponWanted && !character.HasHeldWeapon())
        character.RequestDrawWeapon(current);
    if (m_weaponWanted)
        character.RequestWeaponOut();
    else if (character.HasHeldWeapon())
        character.RequestHolster();
    // Aiming, firing and reloading need the weapon in hand; until the draw has got that far the
    // step ends here.
    if (!character.HasHeldWeapon())
        return;
    if (controller.GetCharacterHandle(EInputAction_Character_LockOn).IsPressed())
    {
        if (Camera* camera = GetCurrentCamera())
        {
            const Matrix44 view = camera->GetMatrix();
            // With the camera at (0, 2, 0) and a third row of (0, 0, 1) the point is (0, 2, -20).
            Vector4 point = view.m_rows[3].Add3(view.m_rows[2].Negate3().Scale3(kAimDistance));
            point.w = 1.0f;
            character.SetAimPoint(point);
        }
        character.RequestAim();
    }
    if (PressedNow(controller.GetCharacterHandle(EInputAction_Character_Shoot), m_shootReleased))
        character.RequestFireAt(0, 1.0f, 0.0f);
    // Asked for as long as the button is down: the reload starts on the first step it can.
    if (controller.GetCharacterHandle(EInputAction_Character_Reload).IsPressed())
        character.RequestReload();
}
