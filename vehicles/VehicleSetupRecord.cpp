/*
 * Carries optional placement and motion values to or from a physics body, with a flag word telling
 * which fields count. Each setter stores its value and raises its bit; FillFromBody captures
 * chosen motion fields and ApplyToBody writes back those that are flagged. Values B and C are
 * carried along but not applied to the body here.
 */
#include "vehicles/VehicleSetupRecord.h"

#include "physics/world/PhysicsBody.h"

void VehicleSetupRecord::SetPosition(const Vector4& position)
{
    m_position = position;
    m_flags |= kPosition;
}

void VehicleSetupRecord::SetOrientation(const Quaternion& orientation)
{
    m_orientation = orientation;
    m_flags |= kOrientation;
}

void VehicleSetupRecord::SetLinearVelocity(const Vector4& velocity)
{
    m_linearVelocity = velocity;
    m_flags |= kLinearVelocity;
}

void VehicleSetupRecord::SetAngularVelocity(const Vector4& velocity)
{
    m_angularVelocity = velocity;
    m_flags |= kAngularVelocity;
}

void VehicleSetupRecord::SetValueB(float value)
{
    m_valueB = value;
    m_flags |= kValueB;
}

void VehicleSetupRecord::SetValueC(float value)
{
    m_valueC = value;
    m_flags |= kValueC;
}

void VehicleSetupRecord::SetFlag(uint32_t mask, bool on)
{
    // Only the bits change, so raising a field's bit this way makes its currently stored value
    // count.
    m_flags = on ? (m_flags | mask) : (m_flags & ~mask);
}

void VehicleSetupRecord::FillFromBody(const PhysicsBody& body, uint32_t mask)
{
    if ((mask & kPosition) != 0)
    {
        m_position = body.GetPosition();
        m_position.w = 0.0f;
    }
    if ((mask & kOrientation) != 0)
        m_orientation = body.GetOrientation();
    if ((mask & kLinearVelocity) != 0)
    {
        body.CopyLinearVelocity(m_linearVelocity);
        m_linearVelocity.w = 0.0f;
    }
    if ((mask & kAngularVelocity) != 0)
    {
        body.CopyAngularVelocity(m_angularVelocity);
        m_angularVelocity.w = 0.0f;
    }
    // Bits are added, so fields set earlier stay present; a mask of 0x1F adds only 0x0F, because
    // value A is not taken from a body.
    m_flags |= mask & kMotionFields;
}

void VehicleSetupRecord::ApplyToBody(PhysicsBody& body) const
{
    const bool position = TestFlag(kPosition);
    const bool orientation = TestFlag(kOrientation);
    if (position && orientation)
        body.SetPositionAndOrientation(m_position, m_orientation);
    else if (position)
        body.SetPosition(m_position);
    else if (orientation)
        body.SetOrientation(m_orientation);
    if (TestFlag(kLinearVelocity))
        body.SetLinearVelocity(m_linearVelocity);
    if (TestFlag(kAngularVelocity))
        body.SetAngularVelocity(m_angularVelocity);
}
