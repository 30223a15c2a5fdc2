#pragma once

#include <cstdint>

class CharacterInterface;
class VehicleBody;

/// The distance within which a vehicle may be entered (its entry reach, metres), and how far above
/// or below a character a vehicle may stand to be entered (metres), unless a provider asks for less.
inline constexpr float kDefaultEntryReach = 4.0f;
inline constexpr float kEntryHeightTolerance = 3.0f;
inline float DefaultEntryReach()
{
    return kDefaultEntryReach;
}

/// A source of vehicles that characters may enter or take: traffic, the police and the missions'
/// vehicles each are one, and one service sums them.
class VehicleProvider
{
public:
    virtual ~VehicleProvider() = default;
    virtual float GetMaxHeightDifference() const = 0;
    /// The distance within which a vehicle may be entered (its entry reach).
    virtual float GetEntryReach() const = 0;
    virtual uint32_t GetCount() const = 0;
    /// The index-th vehicle; null past the end.
    virtual VehicleBody* GetVehicle(uint32_t index) const = 0;
    /// The nearest vehicle the character may enter within the radius, moving slower than the speed.
    virtual VehicleBody* FindNearestEnterable(const CharacterInterface* character, float radius, float maxSpeed) = 0;
    virtual void TakeVehicle(VehicleBody* vehicle) = 0;
    /// Gives a taken vehicle back; the reference is cleared when the vehicle goes.
    virtual void ReleaseVehicle(VehicleBody*& vehicle) = 0;
};
