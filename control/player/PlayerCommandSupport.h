#pragma once

#include "core/maths/Vector4.h"

class TargetMarkers;
class Weapon;
struct TargetRef;

// What the player's on-foot and in-vehicle commands share: the lock-on markers, the camera's
// ground-plane axes, the rate ramps of the stick curves and the weapon's spread share.
namespace PlayerCommandSupport
{
/// One world step, seconds.
inline constexpr float kStep = 1.0f / 120.0f;
/// A stick beyond this counts as a flick or a hold.
inline constexpr float kFlickLevel = 0.9f;
/// The side candidates are refreshed about this often.
inline constexpr float kSideTargetRefresh = 0.1f;

/// The visual effects' lock-on markers, or null when there are none.
TargetMarkers* LockOnMarkers();
/// The current camera's forward direction (the way it looks); +z without a camera.
Vector4 CameraForward();
/// The input (x, 0, z) turned into the camera's ground-plane orientation: z along the camera's
/// flattened forward, x to its left (so a negative x is the camera's right).
Vector4 TurnAlongCameraGround(const Vector4& input);
/// A rate state following its wanted value: 0 when the wanted value is 0, restarted from 0 when
/// the signs differ, else at most `step` nearer each call.
float FollowRate(float state, float wanted, float step);
/// The held weapon's spread between its definition's least and most, 0 to 1 (0 when the two are
/// equal, as without a weapon).
float SpreadShare(const Weapon* weapon);
/// The target's lock progress (how long it has been held dead), clamped to [0, 1].
float LockProgress(const TargetRef* target);
/// The look action has a display text: the side markers show.
bool HasLookActionText();
/// The direction rotated about the vertical axis; a positive angle turns +z toward +x.
Vector4 TurnAboutVertical(const Vector4& direction, float angle);
} // namespace PlayerCommandSupport
