#include "characters/Character.h"

#include "characters/CharacterAttachment.h"
#include "core/maths/Quaternion.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"

// The attached placement of a character on a vehicle: where it sits, stands on an outside seat
// point, or walks to or from a seat, derived from the vehicle's matrix.

namespace
{
constexpr float kLongEnoughSquared = 0.00001f;
/// A linked vehicle's matrix places the character in these states.
constexpr int32_t kLinkedPlacingStates[] = {3, 6};

/// The vehicle's matrix at the fraction of the step, through its dynamics when it has them.
Matrix44 VehicleMatrixAt(const VehicleBody& vehicle, float fraction)
{
    Matrix44 m;
    if (const VehicleDynamics* const dynamics = vehicle.GetDynamics())
        dynamics->GetInterpolatedMatrix(m, fraction);
    else
        vehicle.GetMatrix(m);
    return m;
}

bool IsLong(const Vector4& v)
{
    return v.Dot3(v) > kLongEnoughSquared;
}

bool IsUnit(const Vector4& v)
{
    return 1.0f - v.Dot3(v) < kLongEnoughSquared;
}
} // namespace

void Character::GetAttachedMatrix(Matrix44& out, float fraction) const
{
    const CharacterBody& b = m_body;
    Matrix44 m = Matrix44::Identity();
    const auto* const attachedVehicle = dynamic_cast<const VehicleBody*>(b.m_attachedVehicle);
    if (b.m_onSeatPoint && attachedVehicle != nullptr)
        m = VehicleMatrixAt(*attachedVehicle, fraction);
    else if (b.m_currentVehicle != nullptr)
        m = VehicleMatrixAt(*b.m_currentVehicle, fraction);
    else if (b.m_linkedVehicle == nullptr)
    {
        if (b.m_attachedVehicle != nullptr)
            b.m_attachedVehicle->GetMatrix(m);
    }
    else if (b.m_state == kLinkedPlacingStates[0] || b.m_state == kLinkedPlacingStates[1])
        m = VehicleMatrixAt(*b.m_linkedVehicle, fraction);

    const Vector4& up = b.m_attachOffsets[0];
    const Vector4& forwardHint = b.m_attachOffsets[1];
    const Vector4& entryPosition = b.m_attachOffsets[2];
    const Vector4& entryOffset = b.m_attachOffsets[3];
    const Vector4 local = IsLong(entryOffset) ? entryOffset : b.m_seatLocalOffset;
    const Vector4 start = IsLong(entryPosition) ? entryPosition : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 position;
    if (IsUnit(up))
    {
        Matrix44 source = m;
        if (IsUnit(forwardHint))
            source.m_rows[2] = forwardHint;
        const Vector4 origin = m.m_rows[3];
        BuildMatrixFromAxis(m, source, up);
        position = origin.Add3(m.TransformDirection(Vector4{local.x, local.y, local.z, 0.0f}));
    }
    else
    {
        // All four components of the offset weigh the four rows.
        const Vector4 placed = m.m_rows[0]
                                   .Scale3(local.x)
                                   .Add3(m.m_rows[1].Scale3(local.y))
                                   .Add3(m.m_rows[2].Scale3(local.z))
                                   .Add3(m.m_rows[3].Scale3(local.w));
        position = start.Add3(placed);
    }
    if (IsLong(b.m_seatRotation))
    {
        const Quaternion turn{b.m_seatRotation.x, b.m_seatRotation.y, b.m_seatRotation.z, b.m_seatRotation.w};
        const Matrix44 rotation = Matrix44::FromQuaternionAndPosition(turn, Vector4{0.0f, 0.0f, 0.0f, 1.0f});
        m = Matrix44::Multiply(rotation, m);
    }
    m.m_rows[3] = Vector4{position.x, position.y, position.z, 1.0f};
    out = m;
}
