#include "game/session/DemoPlayerCommands.h"

#include "control/player/PlayerController.h"
#include "core/app/CharacterInterface.h"
#include "core/input/InputActions.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/GroundBsp.h"

#include <cmath>

namespace
{
constexpr int32_t kWheelSeat = 0;

/// The driver's door: at the car's +x side, level with the driver.
Vector4 DriverDoor(const VehicleBody& car)
{
    Matrix44 matrix;
    car.GetMatrix(matrix);
    Vector4 door = matrix.m_rows[3].Add3(matrix.m_rows[0].Scale3(car.GetWidth() * 0.5f));
    door.w = 1.0f;
    return door;
}

Vector4 Flat(const Vector4& v)
{
    const float length = std::hypot(v.x, v.z);
    return length > 0.0f ? Vector4{v.x / length, 0.0f, v.z / length, 0.0f} : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
}

float GroundHeightAt(const Vector4& position)
{
    GroundBsp* const ground = GroundBsp::GetMade();
    const float height = ground != nullptr ? ground->QueryGround(position).m_groundHeight : GroundBsp::kNoGround;
    return height > GroundBsp::kNoGround ? height : position.y;
}
} // namespace

void DemoPlayerCommands::RunInVehicle(PlayerController& controller)
{
    CharacterInterface* const character = controller.GetCharacter();
    VehicleBody* const car = character != nullptr ? character->GetCurrentVehicle() : nullptr;
    const bool pressed = controller.GetVehicleHandle(EInputAction_Vehicle_GetOut).IsPressed();
    const bool released = m_buttonReleased;
    m_buttonReleased = !pressed;
    if (car == nullptr || car != m_car || !pressed || !released)
        return;
    Vector4 velocity;
    car->GetVelocity(velocity);
    if (!(velocity.Length3() < kLeaveSpeed))
        return;
    Matrix44 matrix;
    car->GetMatrix(matrix);
    CharacterFootSpawn spawn;
    spawn.m_position = DriverDoor(*car).Add3(Flat(matrix.m_rows[0]).Scale3(kBesideDoor));
    spawn.m_position.w = 1.0f;
    spawn.m_position.y = GroundHeightAt(spawn.m_position);
    spawn.m_heading = car->GetHeading();
    spawn.m_characterType = character->GetCharacterType();
    spawn.m_list = character->GetList();
    spawn.m_health = character->GetHealth();
    character->NotifyListeners(2, kWheelSeat, 0);
    character->PlaceAt(spawn);
    character->NotifyListeners(5, kWheelSeat, 0);
}

void DemoPlayerCommands::RunOnFoot(PlayerController& controller)
{
    CharacterInterface* const character = controller.GetCharacter();
    if (character == nullptr)
        return;
    const bool pressed = controller.GetCharacterHandle(EInputAction_Character_GetIntoAVehicle).IsPressed();
    const bool released = m_buttonReleased;
    m_buttonReleased = !pressed;
    if (pressed && released)
    {
        VehicleBody* const car = m_car;
        Vector4 position;
        character->GetPosition(position);
        if (car != nullptr && DriverDoor(*car).Subtract(position).Length3() <= kDoorReach)
        {
            CharacterSeatSpawn spawn;
            spawn.m_vehicle = car;
            spawn.m_characterType = character->GetCharacterType();
            spawn.m_list = character->GetList();
            spawn.m_seatType = kWheelSeat;
            spawn.m_seatState = 4;
            spawn.m_seatPose = 1;
            spawn.m_health = character->GetHealth();
            character->PlaceInVehicle(spawn);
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
        forward = Flat(view.m_rows[2].Negate3());
        right = Flat(view.m_rows[0]);
    }
    Vector4 desired = forward.Scale3(walk).Add3(right.Scale3(turn));
    const float amount = desired.Length3();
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
    if (!character.HasHeldWeapon())
        return;
    if (controller.GetCharacterHandle(EInputAction_Character_LockOn).IsPressed())
    {
        if (Camera* camera = GetCurrentCamera())
        {
            const Matrix44 view = camera->GetMatrix();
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
