#pragma once

#include <cstdint>

/// What the game and the missions ask of the garage: its vehicle editor, its stored vehicles and
/// the tuned set-up of a test run. The garage installs its editor at start-up; until then (and in a
/// program without the garage) there is none.
class GarageAccess
{
public:
    virtual ~GarageAccess() = default;
    /// Stores the vehicle being edited into its profile garage slot.
    virtual void StoreSnapshot() = 0;
    /// Lets go of the vehicle being edited (a loaded profile replaces the garage).
    virtual void ReleaseVehicle() = 0;
    /// Stores a vehicle model in the first empty slot of the profile's garage, unless it is there.
    virtual void StoreVehicle(uint32_t modelWord) = 0;
    /// Applies the tuned set-up to the vehicle of a test run again.
    virtual void ReapplyTestRunSetup() = 0;

    /// The installed garage, or null.
    static GarageAccess* Get();
    /// Installs a garage (null: none).
    static void Install(GarageAccess* garage);
};
