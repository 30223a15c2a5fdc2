// One character step of a mission character's actor: the values its instance collected become the
// control input of the linked character on foot (the move, the turn, the weapon drawn, aimed with
// the asked accuracy and fired, the point engaged, the look, the seat to take or leave).
#include "missions/actors/CharacterActor.h"

#include "ai/population/onfoot/FootControlStep.h"
#include "characters/Character.h"
#include "core/registry/ServiceTable.h"
#include "missions/actors/MissionVehicle.h"
#include "sound/game/CharacterSoundBank.h"
#include "world/MissionCharacterCapsules.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kSmallestSpeed = 0.00001f;
constexpr float kTicksPerSecond = 120.0f;
constexpr int32_t kSpeechCategory = 1;
constexpr int32_t kShortestSpeechPause = 300;
constexpr int32_t kSpeechPauseSpread = 300;

/// The point moved off at random by up to `accuracy` (the sine of the aim error) times its
/// distance from `from`, across each axis.
Vector4 SpreadAim(const Vector4& from, const Vector4& point, float accuracy, RandomGenerator& random)
{
    const Vector4 offset = point.Subtract(from);
    const float reach = std::fabs(accuracy) * std::sqrt(offset.Dot3(offset));
    const auto across = [&] { return (2.0f * random.NextUnitFloat() - 1.0f) * reach; };
    const float x = across();
    const float y = across();
    const float z = across();
    return Vector4{point.x + x, point.y + y, point.z + z, 1.0f};
}
} // namespace

void CharacterActor::RestartSpeechCountdown()
{
    m_speechCountdown = kShortestSpeechPause + int32_t(m_random.Next() % uint32_t(kSpeechPauseSpread));
}

void CharacterActor::CountDownSpeech(const CharacterStepValues& values)
{
    const bool moving = std::hypot(values.m_velocity.x, values.m_velocity.z) > kSmallestSpeed;
    const bool ready = values.m_strafe || values.m_steeringFlag || values.m_weaponDrawn;
    if (!moving || !ready || !(m_character->GetHealth() > 0.0f) || IsInStoppingState())
        return;
    if (--m_speechCountdown > 0)
        return;
    if (auto* const voices = GetService<CharacterSoundBank>(EService_CharacterSoundBank))
        voices->Say(m_character, kSpeechCategory);
    RestartSpeechCountdown();
}

bool CharacterActor::IsInFirstStoppingState() const
{
    return m_character != nullptr && m_character->IsTakenDown();
}

bool CharacterActor::IsInStoppingState() const
{
    return m_character != nullptr && (m_character->IsTakenDown() || m_character->IsUncontrolled());
}

bool CharacterActor::AcceptsAimAt(const Vector4& point) const
{
    return m_character == nullptr || m_character->CanAimAt(point);
}

void CharacterActor::Step(const CharacterStepValues& values, const CharacterStepExtras& extras)
{
    const MissionVehicleBase* const vehicle = m_vehicle;
    m_values = values;
    m_values.m_vehicle = m_vehicle;
    if (extras.m_weapon != nullptr)
        m_weapon = *extras.m_weapon;
    if (m_character == nullptr || m_isPlayer)
        return;
    CountDownSpeech(values);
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
    // The steering flags as the on-foot steering sets them: strafing faces the goal with the weapon
    // out, the engage flag takes the look point as the aim.
    if (values.m_weaponDrawn || values.m_strafe)
        input.m_steer.m_flags |= EFootSteerFlag_FaceGoal;
    if (values.m_fire)
        input.m_steer.m_flags |= EFootSteerFlag_Shoot;
    if (values.m_steeringFlag)
    {
        input.m_steer.m_flags |= EFootSteerFlag_Engage;
        m_engaged.SetPoint(values.m_lookPoint);
        input.m_engageTarget = &m_engaged;
    }
    input.m_heading = values.m_heading;
    input.m_lookAt = values.m_lookPoint;
    // A shot goes off within the accuracy's cone round the look point.
    if (values.m_fire && m_character->HasHeldWeapon())
    {
        Vector4 eye;
        m_character->GetEyePoint(eye);
        m_character->SetAimPoint(SpreadAim(eye, values.m_lookPoint, values.m_accuracy, m_random));
    }
    auto* const seatObject = static_cast<MissionVehicleBase*>(values.m_vehicle);
    input.m_vehicle = seatObject != nullptr ? seatObject->GetBody() : nullptr;
    input.m_seat = values.m_seat;
    // The seat the mission asks for is the seat it sits in.
    input.m_passengerToWheel = false;
    if (input.m_vehicle == nullptr && m_character->GetCurrentVehicle() != nullptr)
    {
        // No vehicle asked for: a seated character asks its vehicle use for the way out, as the
        // player's get-out key does, and the control step leaves the exit to it.
        if (m_character->GetState() == ECharacterState_Seated)
            m_character->RequestVehicleAction(0, 0, 0);
        input.m_vehicle = m_character->GetCurrentVehicle();
    }
    // The other mission characters stand in its way; its own capsule is added after its step.
    ObstacleCylinder obstacles[MissionCharacterCapsules::kCapacity];
    const int32_t count = std::min(extras.m_capsuleCount, MissionCharacterCapsules::kCapacity);
    for (int32_t i = 0; i < count; ++i)
    {
        const MissionCharacterCapsule& capsule = extras.m_capsules[i];
        obstacles[i].Set(capsule.m_base, capsule.m_base.y, capsule.m_base.y + capsule.m_height, capsule.m_radius);
    }
    input.m_obstacles = count > 0 ? obstacles : nullptr;
    input.m_obstacleCount = uint32_t(count);
    // The crouch and its companion flag are the character's own crouch bytes, set before each step.
    m_character->SetCrouch(values.m_crouch, values.m_crouchHeld);
    FootControlStep(*m_character, input);
    if (m_vehicle == vehicle)
        m_health = m_character->GetHealth();
}
