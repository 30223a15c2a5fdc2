#include "ai/population/onfoot/FootControlStep.h"

#include "core/maths/GroundPlaneGeometry.h"
#include "ai/population/onfoot/OnFootOfficerChecks.h"
#include "characters/Character.h"

#include <cmath>

namespace
{
constexpr float kStepsPerSecond = 120.0f;
constexpr float kTurnLead = 4.0f;
constexpr float kSmallest = 0.00001f;
constexpr float kObstacleMargin = 0.35f;
constexpr float kPersonHeight = ObstacleCylinder::kPersonHeight;
constexpr float kLookSeconds = 0.5f;
/// The vehicle action that asks a seated character to get out.
constexpr int32_t kLeaveVehicleAction = 0;
} // namespace

float GetCharacterSpeed(const CharacterInterface& character, int32_t moveKind)
{
    // Kinds 1 and 2 walk, 3 jogs, 4 runs: the pedestrians' gaits (2 walk, 3 jog, 4 run) read the
    // same speeds as the officers' moves.
    switch (moveKind)
    {
    case EFootMoveKind_Walk:
    case EFootMoveKind_Wander:
        return character.GetSpeedThresholdA();
    case EFootMoveKind_Jog:
        return character.GetSpeedThresholdB();
    case EFootMoveKind_Run:
        return character.GetSpeedThresholdC();
    default:
        return 0.0f;
    }
}

int32_t CutStepAtObstacles(const Vector4& position, float height, Vector4& displacement,
                           const ObstacleCylinder* obstacles, uint32_t count)
{
    if (obstacles == nullptr)
        return FootControlResult::kNoObstacle;
    const Vector4 end{position.x + displacement.x, 0.0f, position.z + displacement.z, 0.0f};
    for (uint32_t i = 0; i < count; ++i)
    {
        const ObstacleCylinder& cylinder = obstacles[i];
        const float towardX = cylinder.m_x - position.x;
        const float towardZ = cylinder.m_z - position.z;
        if (towardX * displacement.x + towardZ * displacement.z <= 0.0f)
            continue;
        const float reach = cylinder.m_radius + kObstacleMargin;
        const float endX = end.x - cylinder.m_x;
        const float endZ = end.z - cylinder.m_z;
        if (endX * endX + endZ * endZ >= reach * reach)
            continue;
        if (height < cylinder.m_bottom - kPersonHeight || height > cylinder.m_top)
            continue;
        const Vector4 start{position.x - cylinder.m_x, 0.0f, position.z - cylinder.m_z, 0.0f};
        float roots[2];
        const uint32_t found = IntersectSegmentCircle2D(start, displacement, reach * reach, roots);
        // Starting inside the circle already (its only crossing is the way out beyond the
        // centre): the step goes nowhere.
        const bool inside = start.x * start.x + start.z * start.z < reach * reach;
        const float along = !inside && found > 0 ? roots[0] : 0.0f;
        displacement = Vector4{displacement.x * along, displacement.y * along, displacement.z * along, 0.0f};
        return static_cast<int32_t>(i);
    }
    return FootControlResult::kNoObstacle;
}

void ApplyFootWeapon(CharacterInterface& character, const FootControlInput& input)
{
    const FootSteerRequest& steer = input.m_steer;
    if (steer.Has(EFootSteerFlag_FaceGoal))
    {
        if (!character.HasHeldWeapon())
            character.RequestDrawWeapon(input.m_weapon);
        else
        {
            // A character puts away what it is not asked to keep out.
            character.RequestWeaponOut();
        }
        if (character.HasHeldWeapon() && steer.Has(EFootSteerFlag_Shoot) && character.CanAimAt(input.m_lookAt))
        {
            const Vector4 offset = input.m_lookAt.Subtract(OnFootOfficerChecks::CharacterPosition(character));
            character.RequestFireAt(0, 1.0f,
                                    std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z));
        }
    }
    else if (character.HasHeldWeapon())
        character.RequestHolster();
}

namespace
{
void ApplyVehicle(CharacterInterface& character, const FootControlInput& input)
{
    if (input.m_vehicle != nullptr)
    {
        if (character.GetState() != ECharacterState_OnFoot || character.GetCurrentVehicle() != nullptr)
            return;
        if (input.m_instantEntry)
            character.MoveToSeat(input.m_vehicle, input.m_seat, false);
        else if (character.CanUseSeat(input.m_vehicle, input.m_seat))
            character.EnterVehicle(input.m_vehicle, input.m_seat,
                                   input.m_seat == 0 || (input.m_seat == 1 && input.m_passengerToWheel), true);
        return;
    }
    if (!OnFootOfficerChecks::IsInVehicleOrUsingOne(character))
        return;
    // A seated character gets out as a driver does, through its door to where it can stand; put
    // out at once, it would stand at its seat, inside the car. An exit under way runs its course.
    const int32_t state = character.GetState();
    if ((state == ECharacterState_Seated || state == ECharacterState_InVehicle) && character.GetVehicleActionsAllowed())
        character.RequestVehicleAction(kLeaveVehicleAction, 0, 0);
    else if (state != ECharacterState_GettingOut && state != ECharacterState_Relinked)
        character.LeaveVehicle();
}
} // namespace

FootControlResult FootControlStep(CharacterInterface& character, const FootControlInput& input)
{
    FootControlResult result;
    const FootSteerRequest& steer = input.m_steer;
    const float speed = input.m_speed >= 0.0f ? input.m_speed : GetCharacterSpeed(character, steer.m_moveKind);
    Vector4 displacement{steer.m_direction.x * speed / kStepsPerSecond, 0.0f,
                         steer.m_direction.z * speed / kStepsPerSecond, 0.0f};
    const bool free = !OnFootOfficerChecks::IsInVehicleOrUsingOne(character) &&
                      !OnFootOfficerChecks::IsLockedState(character) && !character.IsDead();
    const Vector4 position = OnFootOfficerChecks::CharacterPosition(character);

    if (free)
    {
        const bool standing = std::fabs(displacement.x) <= 0.0f && std::fabs(displacement.z) <= 0.0f;
        if (standing && std::fabs(steer.m_turnRate) > kSmallest)
        {
            const float heading = input.m_heading + kTurnLead * steer.m_turnRate;
            character.SetFacing(Vector4{std::sin(heading), 0.0f, std::cos(heading), 0.0f});
            character.SetMoveDirection(Vector4{0.0f, 0.0f, 0.0f, 0.0f}, false, false);
        }
        else
        {
            // The step is cut at the first person it would walk into before the character takes it.
            if (!standing)
            {
                result.m_hitObstacle =
                    CutStepAtObstacles(position, position.y, displacement, input.m_obstacles, input.m_obstacleCount);
                result.m_moved = true;
            }
            character.SetMoveDirection(displacement.Scale3(kStepsPerSecond), false, false);
        }
    }

    if (steer.Has(EFootSteerFlag_Hold))
        character.RequestHoldPose();
    if (steer.Has(EFootSteerFlag_Variant))
        character.RequestSide(true);
    ApplyFootWeapon(character, input);
    // Only the characters of the game have a head to turn.
    auto* const concrete = input.m_look ? dynamic_cast<Character*>(&character) : nullptr;
    if (concrete != nullptr)
        concrete->LookAtPoint(input.m_lookAt, kLookSeconds);
    if (steer.Has(EFootSteerFlag_Engage) && input.m_engageTarget != nullptr)
        character.SetAimReference(input.m_engageTarget);
    ApplyVehicle(character, input);
    // On foot and free, what stands round the character is met before it moves: it is pushed out
    // of what it walked into, and a fast heavy body knocks it over.
    if (free && character.GetState() == ECharacterState_OnFoot)
        if (auto* const probed = dynamic_cast<Character*>(&character))
        {
            const Character::ControlProbeContact met = probed->ProbeForControl();
            result.m_blocked = met.m_blocked;
            result.m_bodyContact = met.m_body;
            result.m_contactAway = met.m_away;
        }
    // The character's own step takes the commands: the move, its ground step, and its ride
    // controllers while in or at a vehicle.
    character.Update();
    result.m_displacement = displacement;
    return result;
}
