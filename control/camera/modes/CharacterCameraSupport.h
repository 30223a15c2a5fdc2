#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

class CharacterInterface;

// What the cameras that follow a character on foot share.

/// v turned by the yaw about the vertical axis: rows (cos, 0, −sin), (0, 1, 0), (sin, 0, cos).
Vector4 TurnAboutVertical(const Vector4& v, float yaw);
/// The collision owner the camera's probes look through: the character's vehicle, else the vehicle it
/// is linked to, else none.
const void* CharacterCollisionOwner(const CharacterInterface& character);
/// The character's matrix with its eye point (at the step's end) as the position.
Matrix44 CharacterEyeMatrix(const CharacterInterface& character);
