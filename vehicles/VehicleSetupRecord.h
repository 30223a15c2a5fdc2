#pragma once

#include "core/maths/Quaternion.h"
#include "core/maths/Vector4.h"

#include <cstdint>

struct PhysicsBody;

/// Where a vehicle is and how it moves when it is placed: each field counts only while its bit of
/// the flag word is set. Traffic, missions and the garage fill it after spawning a vehicle; the
/// vehicle's dynamics apply it to the main physics body.
class VehicleSetupRecord
{
public:
    static constexpr uint32_t kPosition = 0x01;
    static constexpr uint32_t kOrientation = 0x02;
    static constexpr uint32_t kLinearVelocity = 0x04;
    static constexpr uint32_t kAngularVelocity = 0x08;
    static constexpr uint32_t kValueA = 0x10;
    static constexpr uint32_t kValueB = 0x20;
    static constexpr uint32_t kValueC = 0x40;
    /// Handed on to the dynamics' refresh from the body when the record is applied.
    static constexpr uint32_t kSwitch80 = 0x80;
    /// The body does not place its parts after applying.
    static constexpr uint32_t kSwitch100 = 0x100;
    /// The four motion fields FillFromBody can take.
    static constexpr uint32_t kMotionFields = 0x0F;

    void SetPosition(const Vector4& position);
    void SetOrientation(const Quaternion& orientation);
    void SetLinearVelocity(const Vector4& velocity);
    void SetAngularVelocity(const Vector4& velocity);
    void SetValueB(float value);
    void SetValueC(float value);

    /// Sets (on) or clears the bits of the mask.
    void SetFlag(uint32_t mask, bool on);
    void SetSwitch80(bool on) { SetFlag(kSwitch80, on); }
    void SetSwitch100(bool on) { SetFlag(kSwitch100, on); }
    /// Whether any bit of the mask is set.
    bool TestFlag(uint32_t mask) const { return (m_flags & mask) != 0; }
    uint32_t GetFlags() const { return m_flags; }

    const Vector4& GetPosition() const { return m_position; }
    const Quaternion& GetOrientation() const { return m_orientation; }
    const Vector4& GetLinearVelocity() const { return m_linearVelocity; }
    const Vector4& GetAngularVelocity() const { return m_angularVelocity; }
    float GetValueA() const { return m_valueA; }
    float GetValueB() const { return m_valueB; }
    float GetValueC() const { return m_valueC; }

    /// Takes from the body what the mask asks for (position and velocities with w 0) and adds the
    /// mask's motion bits to the flag word.
    void FillFromBody(const PhysicsBody& body, uint32_t mask);
    /// Places the body (position and orientation at once when both are present) and sets the
    /// velocities that are present; the angular velocity goes in through the body's inertia.
    void ApplyToBody(PhysicsBody& body) const;

private:
    Vector4 m_position{0.0f, 0.0f, 0.0f, 0.0f};
    Quaternion m_orientation = Quaternion::Identity();
    Vector4 m_linearVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_angularVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    /// Nothing fills value A; the dynamics read it when its bit is set.
    float m_valueA = 0.0f;
    float m_valueB = 0.0f;
    float m_valueC = 0.0f;
    uint32_t m_flags = 0;
};
