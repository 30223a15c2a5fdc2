#pragma once

#include "core/maths/Vector4.h"
#include "world/seams/SimulationSeams.h"

#include <cstdint>

/// The weapon fire the game runs with until weapons come: it keeps what it was asked to fire (the
/// tank's shells), so that a run can see that a shell left the gun, and shows each explosion as an
/// explosion effect of the blast's size class (the setting word); it hurts nothing.
class StandInWeaponFire final : public WeaponFire
{
public:
    void Explode(const Vector4& centre, float strength, float radius, uint32_t unused, uint32_t setting,
                 const void* excludedVehicle) override;
    void FireShell(const Vector4& position, const Vector4& velocity, int32_t a, int32_t b) override;

    /// Explosions asked for since the service was made.
    int32_t GetExplosionCount() const { return m_explosionCount; }

    /// Shells fired since the service was made, and the last one's start and velocity.
    int32_t GetShellCount() const { return m_shellCount; }
    const Vector4& GetLastShellPosition() const { return m_lastPosition; }
    const Vector4& GetLastShellVelocity() const { return m_lastVelocity; }

private:
    int32_t m_shellCount = 0;
    int32_t m_explosionCount = 0;
    Vector4 m_lastPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_lastVelocity{0.0f, 0.0f, 0.0f, 0.0f};
};
