#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

class CharacterInterface;
class Weapon;

/// The weapons' fire: shots and their hits, explosions, thrown shells and rockets, as characters,
/// the world and the vehicles set them off. The least one fires and hurts nothing.
class WeaponFire
{
public:
    /// What the segment test answers when no character is met.
    static constexpr float kNoHit = 3.4028235e38f;
    /// What a hit test answers when it misses.
    static constexpr float kNoHitDistance = -6.66e6f;
    /// The strength class of a vehicle's own explosion.
    static constexpr float kVehicleExplosionClass = 4.0f;

    virtual ~WeaponFire() = default;
    /// A trigger pull of the weapon from the origin along the unit direction; the shooter may be
    /// null. `unused` is not read.
    virtual void FireShot(const Vector4& /*origin*/, const Vector4& /*direction*/, const Weapon& /*weapon*/,
                          CharacterInterface* /*shooter*/, float /*extraSpread*/, uint32_t /*unused*/)
    {
    }
    /// The shot's character and world passes over one character list without harm: true when a
    /// character was met within the maximum distance; the end point where the ray stopped.
    virtual bool TraceShot(const Vector4& /*origin*/, const Vector4& /*direction*/, Vector4& end, float /*maxDistance*/,
                           int32_t /*weaponType*/, CharacterInterface* /*shooter*/, int32_t /*list*/)
    {
        end = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
        return false;
    }
    /// An explosion at the centre with the strength and radius; `unused` is not read, `setting` is
    /// the explosion effect's size class, `excludedVehicle` is spared (null for none).
    virtual void Explode(const Vector4& /*centre*/, float /*strength*/, float /*radius*/, uint32_t /*unused*/,
                         uint32_t /*setting*/, const void* /*excludedVehicle*/)
    {
    }
    /// A thrown shell that flies until it lands and explodes there; true when it was taken.
    virtual bool ThrowGrenade(const Vector4& /*position*/, const Vector4& /*velocity*/,
                              CharacterInterface* /*shooter*/, const void* /*shooterVehicle*/)
    {
        return false;
    }
    /// A shot that only shows and sounds.
    virtual void FireEffectsOnly(const Vector4& /*origin*/, const Vector4& /*direction*/, int32_t /*weaponType*/,
                                 CharacterInterface* /*shooter*/)
    {
    }
    /// The distance from the start to the nearest character on the segment other than the ignored
    /// one, or kNoHit.
    virtual float NearestCharacterOnSegment(const Vector4& /*start*/, const Vector4& /*end*/, const void* /*ignored*/)
    {
        return kNoHit;
    }

    /// The tank's gun: a shell thrown by nobody.
    bool FireShell(const Vector4& position, const Vector4& velocity)
    {
        return ThrowGrenade(position, velocity, nullptr, nullptr);
    }
};
