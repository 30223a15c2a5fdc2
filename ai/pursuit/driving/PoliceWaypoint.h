#pragma once

#include "core/maths/PositionedObject.h"

#include <array>
#include <cstdint>

/// A positioned stand-in for a vehicle's driver that is not in the world: it keeps a position, a
/// velocity and a heading, four flags (all 1 when made) and a 128-byte block for the state of the
/// vehicle it stands for. The vehicle AI moves it along the road while it drives no real vehicle;
/// the police park their officers in one while their vehicle is away.
class PoliceWaypoint : public PositionedObject
{
public:
    static constexpr uint32_t kStateSize = 128;
    static constexpr uint32_t kFlagCount = 4;

    void GetPosition(Vector4& out) const override { out = m_position; }
    void GetMatrix(Matrix44& out) const override;
    float GetHeading() const override { return m_heading; }
    /// The velocity's direction; the velocity as stored when it is all but zero.
    Vector4 GetForward() const override;
    float GetSpeed() const override { return m_velocity.Length3(); }
    void GetVelocity(Vector4& out) const override { out = m_velocity; }

    void SetPosition(const Vector4& position) { m_position = position; }
    void SetVelocity(const Vector4& velocity) { m_velocity = velocity; }
    void SetHeading(float heading) { m_heading = heading; }

    void SetFlag(uint32_t n, bool on)
    {
        if (n < kFlagCount)
            m_flags[n] = on ? 1 : 0;
    }
    bool GetFlag(uint32_t n) const { return n < kFlagCount && m_flags[n] != 0; }
    uint8_t* GetState() { return m_state.data(); }

private:
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    float m_heading = 0.0f;
    std::array<uint8_t, kFlagCount> m_flags{1, 1, 1, 1};
    std::array<uint8_t, kStateSize> m_state{};
};
