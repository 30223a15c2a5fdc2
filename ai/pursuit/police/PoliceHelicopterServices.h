#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

class AiOneShotSounds;
class CharacterInterface;
class LightGlowList;
class WorldProps;

/// What the police unit reaches of the rest of the game, each found when asked (null or a neutral
/// answer while the service is missing).
namespace PoliceHelicopterServices
{
WorldProps* Props();
AiOneShotSounds* RotorSound();
LightGlowList* Glows();
/// The look-up table's model id of the key, 0xFFFF when none.
uint16_t LookUpModel(uint32_t key);
/// The era of the level being played is "Now".
bool IsEraNow();
/// The id of the mission being played, -1 outside any.
int32_t CurrentMission();
/// The ground height under (x, y, z) by a ray 100 m down from 2 m below the point; the start
/// height when nothing is hit.
float ProbeGround(const Vector4& point, float drop, float length);
/// The pedestrians' generator's next float in [0, 1); 1 (never lucky) without pedestrians.
float NextPedestrianFloat();
/// Someone of the pedestrians, or an officer the on-foot AI tracks, stands within the squared
/// radius of the point.
bool IsPedestrianNear(const Vector4& point, float squaredRadius);
bool IsOfficerNear(const Vector4& point, float squaredRadius);
}
