/*
 * Small helpers that give the on-foot cameras a turned direction, a body to ignore and an
 * eye-level matrix.
 */
#include "control/camera/modes/CharacterCameraSupport.h"

#include "control/camera/modes/VehicleCameraData.h"
#include "core/app/seams/CharacterInterface.h"

#include <cmath>

Vector4 TurnAboutVertical(const Vector4& v, float yaw)
{
    const float c = std::cos(yaw);
    const float s = std::sin(yaw);
    // A yaw of a quarter turn takes (0, 0, 1) to (1, 0, 0); w becomes 0, so pass directions, not
    // points.
    return Vector4{v.x * c + v.z * s, v.y, -v.x * s + v.z * c, 0.0f};
}

const void* CharacterCollisionOwner(const CharacterInterface& character)
{
    if (const VehicleBody* vehicle = character.GetCurrentVehicle())
        return VehicleCameraData::GetCollisionOwner(*vehicle);
    if (const VehicleBody* vehicle = character.GetLinkedVehicle())
        return VehicleCameraData::GetCollisionOwner(*vehicle);
    return nullptr;
}

Matrix44 CharacterEyeMatrix(const CharacterInterface& character)
{
    Matrix44 matrix;
    character.GetMatrix(matrix);
    Vector4 eye;
    character.GetEyePointAt(eye, 1.0f);
    // Only the position row is replaced; the character's orientation stays.
    matrix.m_rows[3] = Vector4{eye.x, eye.y, eye.z, 1.0f};
    return matrix;
}
