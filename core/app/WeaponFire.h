#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

/// The weapons' fire: shots, shells and explosions, as the world and the vehicles set them off.
/// Until the weapons' own code lands an explosion hits nothing and no character is ever on a
/// segment.
class WeaponFire
{
public:
    /// What the hit test answers when nothing is met.
    static constexpr float kNoHit = 3.4028235e38f;
    /// The strength class of a vehicle's own explosion.
    static constexpr float kVehicleExplosionClass = 4.0f;

    virtual ~WeaponFire() = default;
    /// An explosion at the centre with the strength and radius; `unused` is not read, `setting` picks
    /// the effect, `excludedVehicle` is spared (null for none).
    virtual void Explode(const Vector4& /*centre*/, float /*strength*/, float /*radius*/, uint32_t /*unused*/,
                         uint32_t /*setting*/, const void* /*excludedVehicle*/) {}
    /// Fires a shell (the tank's gun) from the position with the velocity; the two values are 0.
    virtual void FireShell(const Vector4& /*position*/, const Vector4& /*velocity*/, int32_t /*a*/, int32_t /*b*/) {}
    /// The distance from the start to the nearest character on the segment the filter lets through,
    /// or kNoHit.
    virtual float NearestCharacterOnSegment(const Vector4& /*start*/, const Vector4& /*end*/, uint32_t /*filter*/)
    {
        return kNoHit;
    }
};
