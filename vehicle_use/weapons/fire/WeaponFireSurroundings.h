#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

class CharacterInterface;
class VehicleBody;
struct QuadtreeRayResult;

/// What the weapon fire tells the world around it: the police's and the pedestrians' reports, the
/// bullet decals (counted: the decals themselves are not drawn yet). Each call does nothing while its service is missing.
namespace WeaponFireSurroundings
{
/// The gun sound of the type at the point, and a bullet's impact sound on a surface. The world's
/// positional sounds have no operation to play one yet, so these sound nothing.
void PlayGunSound(int32_t weaponType, const Vector4& point);
void PlayImpactSound(const Vector4& point, int32_t weaponType, int32_t surface);
void ReportIncident(const Vector4& point);
void ReportPedestrianShot(CharacterInterface* victim, CharacterInterface* shooter);
void ReportGunfire(CharacterInterface* shooter);
void ReportCharacterShot(CharacterInterface* shooter, CharacterInterface* victim);
/// The screen edge of a hit on a character facing `heading`, from the shot's travel direction:
/// 3 for a shot travelling the way the character faces (within a quarter turn), 1 for one against
/// it, 0 and 2 for shots from either side.
int32_t HitSector(const Vector4& direction, float heading);
/// A shot hit the player's character (list 0): the edge of the hit's sector flashes, shooter or not.
void FlashPlayerHit(const CharacterInterface* victim, const Vector4& direction);
void ReportPropShot(CharacterInterface* shooter);
void ReportVehicleShot(CharacterInterface* shooter, VehicleBody* vehicle);
void ReportShotFired(CharacterInterface* shooter);
void ReportBlast(const Vector4& point);
/// A bullet decal where the ray met the ground or a static item (counted).
void AddBulletDecal(const Vector4& end, const QuadtreeRayResult& answer);
/// Decals laid since the program started.
int32_t GetDecalCount();
} // namespace WeaponFireSurroundings
