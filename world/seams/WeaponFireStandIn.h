#pragma once

#include "core/maths/Vector4.h"
#include "world/seams/SimulationSeams.h"

#include <cstdint>

/// The weapon fire the game runs with until weapons come: it keeps what it was asked to fire (the
/// tank's shells), so that a run can see that a shell left the gun, and does nothing more.
class StandInWeaponFire final : public WeaponFire
{
public:
    void FireShell(const Vector4& position, const Vector4& velocity, int32_t a, int32_t b) override;

    /// Shells fired since the service was made, and the last one's start and velocity.
    int32_t GetShellCount() const { return m_shellCount; }
    const Vector4& GetLastShellPosition() const { return m_lastPosition; }
    const Vector4& GetLastShellVelocity() const { return m_lastVelocity; }

private:
    int32_t m_shellCount = 0;
    Vector4 m_lastPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_lastVelocity{0.0f, 0.0f, 0.0f, 0.0f};
};
