// One character step of a mission character's actor: the values its instance collected become the
// control input of the linked character on foot (the move, the turn, the weapon drawn and fired,
// the look, the seat to take or leave).
#include "missions/actors/CharacterActor.h"

#include "ai/population/onfoot/FootControlStep.h"
#include "characters/Character.h"
#include "missions/actors/MissionVehicle.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kSmallestSpeed = 0.00001f;
constexpr float kTicksPerSecond = 120.0f;
} // namespace

void CharacterActor::Step(const CharacterStepValues& values, const CharacterStepExtras& extras)
{
    const MissionVehicleBase* const vehicle = m_vehicle;
    m_values = values;
    m_values.m_vehicle = m_vehicle;
    if (extras.m_weapon != nullptr)
        m_weapon = *extras.m_weapon;
    if (m_character == nullptr || m_isPlayer)
        return;
    FootControlInput input;
    // The actor's own copy: the character draws it from here.
    input.m_weapon = &m_weapon;
    // The character goes along the step at its length a tick, whatever the mode pair and the
    // scripted-move flag say (both are kept and answered).
    const float step = std::hypot(values.m_velocity.x, values.m_velocity.z);
    if (step > kSmallestSpeed)
    {
        input.m_steer.m_direction = Vector4{values.m_velocity.x / step, 0.0f, values.m_velocity.z / step, 0.0f};
        input.m_steer.m_moveKind = EFootMoveKind_Walk;
        input.m_speed = step * kTicksPerSecond;
    }
    input.m_steer.m_turnRate = values.m_turnRate;
    if (values.m_weaponDrawn)
        input.m_steer.m_flags |= EFootSteerFlag_FaceGoal;
    if (values.m_fire)
        input.m_steer.m_flags |= EFootSteerFlag_Shoot;
    input.m_heading = m_character->GetHeading();
    input.m_lookAt = values.m_lookPoint;
    auto* const seatObject = static_cast<MissionVehicleBase*>(values.m_vehicle);
    input.m_vehicle = seatObject != nullptr ? seatObject->GetBody() : nullptr;
    int32_t doorNode = 0;
    SeatOfRequest(values.m_seat, input.m_seat, doorNode);
    if (input.m_vehicle == nullptr && m_character->GetCurrentVehicle() != nullptr)
    {
        // No vehicle asked for: a seated character asks its vehicle use for the way out, as the
        // player's get-out key does, and the control step leaves the exit to it.
        if (m_character->GetState() == ECharacterState_Seated)
            m_character->RequestVehicleAction(0, 0, 0);
        input.m_vehicle = m_character->GetCurrentVehicle();
    }
    // The crouch and its companion flag are the character's own crouch bytes, set before each step.
    m_character->SetCrouch(values.m_crouch, values.m_companion);
    FootControlStep(*m_character, input);
    if (m_vehicle == vehicle)
        m_health = m_character->GetHealth();
}
