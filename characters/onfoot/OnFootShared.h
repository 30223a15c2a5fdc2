#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>
#include <initializer_list>

class VehicleBody;
class Weapon;

/// Small helpers the on-foot controller's files share.
namespace OnFootShared
{
/// The height of a ground normal at or below which the ground counts as a wall.
constexpr float kWallNormalHeight = 0.087155744f; // cos(1.4835298)
/// The player's fall and knock-out counters, one pair for the whole game.
int32_t& FallCounter();
int32_t& KnockOutCounter();
bool InSet(int32_t mode, std::initializer_list<int32_t> modes);
/// numerator / denominator, or 0 when the denominator is 0 or not finite.
float SafeRatio(float numerator, float denominator);
/// The horizontal part normalised; zero when shorter than the minimum.
Vector4 FlatNormalised(const Vector4& v, float minimum);
/// Turns x and z about the up axis (positive turns +z toward +x).
Vector4 RotateAboutUp(const Vector4& v, float angle);
/// Whether the vehicle runs on the motorbike dynamics.
bool IsMotorbike(const VehicleBody* vehicle);
/// Whole character steps (30 a second) in a time, rounded down.
inline int32_t StepsOf(float seconds)
{
    return static_cast<int32_t>(seconds * 30.0f);
}
/// Raises a development report of the on-foot controller (printf-style).
void DebugPrint(const char* format, ...);
} // namespace OnFootShared

/// The weapon animation type of a held weapon (0 unarmed, 1 one-handed, 2 two-handed).
int32_t WeaponHandsOf(const Weapon& weapon);
