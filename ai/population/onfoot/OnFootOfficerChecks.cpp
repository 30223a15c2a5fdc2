/*
 * Answers yes-or-no questions about characters, vehicle doors, the camera and lines through the
 * world, and keeps no state between calls. The character checks build on one another: the busy
 * check joins the locked and vehicle checks with the takedown and death flags. The two line checks
 * work differently. IsLineClear casts a ray through the physics world, while IsLineOfFireBlocked
 * only compares the positions of tracked characters on the ground plane, so walls play no part in
 * it.
 */
#include "ai/population/onfoot/OnFootOfficerChecks.h"

#include "ai/population/onfoot/OnFootOfficerAi.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/app/seams/TargetableObject.h"
#include "physics/queries/RayQuery.h"
#include "physics/world/PhysicsWorld.h"
#include "vehicle_use/SeatDoors.h"
#include "world/seams/PresentationSeams.h"

#include <cmath>

namespace OnFootOfficerChecks
{
namespace
{
constexpr float kNarrowCone = 0.3f;
constexpr float kWideCone = 0.5f;
constexpr float kShootOverNarrow = 10.0f;
constexpr float kShootOverWide = 4.0f;
constexpr int32_t kWideWeaponA = 5;
constexpr int32_t kWideWeaponB = 12;
constexpr float kDoorOpenAngle = 0.1f;
constexpr uint32_t kSightRayMask = 128;

} // namespace

Vector4 CharacterPosition(const CharacterInterface& character)
{
    Vector4 position;
    character.GetPosition(position);
    position.w = 1.0f;
    return position;
}

bool IsSittingInVehicle(const CharacterInterface& character)
{
    return character.GetCurrentVehicle() != nullptr || character.IsSeated();
}

// Being seated is enough whatever the state says; otherwise a state other than OnFoot and Placing
// counts as using a vehicle.
bool IsInVehicleOrUsingOne(const CharacterInterface& character)
{
    const int32_t state = character.GetState();
    return IsSittingInVehicle(character) ||
           (state != ECharacterState_OnFoot && state != ECharacterState_Placing);
}

bool IsLockedState(const CharacterInterface& character)
{
    return character.IsInLockedState() || character.IsUncontrolled();
}

bool IsOfficerBusy(const CharacterInterface& character)
{
    return IsLockedState(character) || IsInVehicleOrUsingOne(character) || character.IsTakingDown() ||
           character.IsTakenDown() || character.IsDead();
}

bool IsTargetSubdued(const CharacterInterface& character)
{
    return character.IsTakenDown();
}

bool IsTargetFiring(const CharacterInterface& character)
{
    return character.IsFiring();
}

bool IsTargetArmed(const CharacterInterface& character)
{
    return character.HasHeldWeapon();
}

bool IsCrouched(const CharacterInterface& character)
{
    return character.IsCrouching() || character.IsLowPose();
}

bool CanOpenDoor(VehicleBody* vehicle, int32_t seat)
{
    int32_t node = 0;
    float angle = 0.0f;
    return IsSeatDoorOpen(seat, vehicle, node, angle, kDoorOpenAngle) || CanOpenSeatDoor(seat, false, vehicle);
}

bool IsInFrontOfCamera(const Vector4& point, float margin)
{
    const Camera* const camera = GetCurrentCamera();
    // With no camera nothing counts as in front, so UpdateBoarding then allows instant entry on
    // distance alone.
    if (camera == nullptr)
        return false;
    const Matrix44 matrix = camera->GetMatrix();
    // The camera looks down its −z axis.
    const Vector4 forward = matrix.m_rows[2].Negate3();
    const Vector4 offset = point.Subtract(matrix.m_rows[3]);
    // The margin moves the dividing plane behind the eye: with 0.5, a point 0.4 behind gives -0.4
    // > -0.5 and still counts as in front.
    return offset.Dot3(forward) > -margin;
}

bool IsLineClear(const Vector4& from, const Vector4& to, const CharacterInterface& /*officer*/, const TargetableObject* target)
{
    PhysicsWorld* const world = PhysicsWorld::GetCurrent();
    Vector4 toTarget = to.Subtract(from);
    toTarget.w = 0.0f;
    const float length = toTarget.Length3();
    // A zero length would divide by zero when the direction is normalised, and the negated test
    // catches NaN too. Both cases answer clear.
    if (world == nullptr || !(length > 0.0f))
        return true;
    const RayDescriptor ray{nullptr, Vector4{from.x, from.y, from.z, 0.0f},
                            toTarget.Scale3(1.0f / length), length, kSightRayMask};
    RayCastResult answer;
    ResetRayCastResult(answer, length);
    world->RayCast(ray, answer, 1 + static_cast<int32_t>(length * 0.1f), 0.0f, nullptr, nullptr, 4);
    if (answer.m_status != EQuadtreeRayStatus_Hit)
        return true;
    // A hit leaves the line clear only if it is on the target's own body. The null test stops a
    // hit without a body from matching a target without one.
    return target != nullptr && answer.m_body != nullptr && answer.m_body == target->GetTargetBody();
}

bool IsLineOfFireBlocked(const FootCharacterRecord& shooter, const FootTargetGroup& group,
                         FootCharacterRecord* const* records, uint32_t count)
{
    if (shooter.m_character == nullptr || group.m_target == nullptr)
        return false;
    const Vector4 from = CharacterPosition(*shooter.m_character);
    const Vector4 target = group.m_target->GetTargetPosition();
    const Vector4 toTarget{target.x - from.x, 0.0f, target.z - from.z, 0.0f};
    const float targetDistance = toTarget.Length3();
    // A target straight above or below has no direction on the ground plane, so no cone can be
    // built.
    if (!(targetDistance > 0.0f))
        return false;
    const int32_t type = shooter.m_weapon.GetWeaponType();
    const bool wide = type == kWideWeaponA || type == kWideWeaponB;
    const float cosine = std::cos(wide ? kWideCone : kNarrowCone);
    const float shootOver = wide ? kShootOverWide : kShootOverNarrow;
    const CharacterInterface* const targetCharacter = group.m_target->GetTargetCharacter();
    // One crouching end of the line lowers the shot, which cancels the exception for crouched
    // characters below.
    const bool lowFiring =
        IsCrouched(*shooter.m_character) || (targetCharacter != nullptr && IsCrouched(*targetCharacter));
    for (uint32_t i = 0; i < count; ++i)
    {
        // The first count entries must be non-null, as they are dereferenced unchecked.
        const FootCharacterRecord& other = *records[i];
        if (&other == &shooter || other.m_character == nullptr || other.m_character == targetCharacter)
            continue;
        const Vector4 position = CharacterPosition(*other.m_character);
        const Vector4 toOther{position.x - from.x, 0.0f, position.z - from.z, 0.0f};
        const float distance = toOther.Length3();
        if (!(distance > 0.0f) || distance >= targetDistance)
            continue;
        // Compares cosines without dividing. With the narrow cone, a target 20 ahead and another
        // character 10 ahead and 2 aside, the dot product is 200 against about 194.8, so that
        // character is inside.
        if (toOther.Dot3(toTarget) < cosine * distance * targetDistance)
            continue;
        // A character crouched 8 away is shot over with the narrow cone (limit 10) but blocks with
        // the wide one (limit 4).
        if (IsCrouched(*other.m_character) && distance < shootOver && !lowFiring)
            continue;
        return true;
    }
    return false;
}
} // namespace OnFootOfficerChecks
