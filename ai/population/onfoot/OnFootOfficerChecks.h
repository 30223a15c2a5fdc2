#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

class CharacterInterface;
class TargetableObject;
class VehicleBody;
struct FootCharacterRecord;
struct FootTargetGroup;

/// The questions the on-foot AI asks of characters, vehicles, the camera and the world.
namespace OnFootOfficerChecks
{
/// Sitting in a vehicle.
bool IsSittingInVehicle(const CharacterInterface& character);
/// In a vehicle, or getting in or out of one.
bool IsInVehicleOrUsingOne(const CharacterInterface& character);
/// Busy with its ride or out of its own control.
bool IsLockedState(const CharacterInterface& character);
/// An officer that cannot close in: locked, in or at a vehicle, taking someone down or dead.
bool IsOfficerBusy(const CharacterInterface& character);
/// The target is down (held or taken down).
bool IsTargetSubdued(const CharacterInterface& character);
bool IsTargetFiring(const CharacterInterface& character);
/// The target holds a weapon.
bool IsTargetArmed(const CharacterInterface& character);
/// Crouching low (the posture others may be shot over).
bool IsCrouched(const CharacterInterface& character);
/// The seat's door is open or may swing open.
bool CanOpenDoor(VehicleBody* vehicle, int32_t seat);
/// The point lies in front of the current camera, or within the margin behind its eye.
bool IsInFrontOfCamera(const Vector4& point, float margin);
/// A ray from `from` to the target's place meets nothing but the officer or the target.
bool IsLineClear(const Vector4& from, const Vector4& to, const CharacterInterface& officer, const TargetableObject* target);
/// Another tracked character stands nearer than the target inside the cone toward it (half-angle
/// 0.3, or 0.5 for weapon types 5 and 12), unless it crouches near enough to be shot over while
/// neither the shooter nor the target crouches.
bool IsLineOfFireBlocked(const FootCharacterRecord& shooter, const FootTargetGroup& group,
                         FootCharacterRecord* const* records, uint32_t count);
} // namespace OnFootOfficerChecks
