#pragma once

#include <cstdint>

/// What the game asks of the garage: its vehicle editor, its stored vehicles and the tuned set-up
/// of a test run. Until the garage is built the installed one holds no vehicle being edited, stores
/// nothing and has no tuned set-up, so every operation has nothing to do; the garage installs its
/// own.
class GarageEditor
{
public:
    virtual ~GarageEditor() = default;
    /// Stores the vehicle being edited into its profile garage slot.
    virtual void StoreSnapshot() {}
    /// Lets go of the vehicle being edited (a loaded profile replaces the garage).
    virtual void ReleaseVehicle() {}
    /// Stores a vehicle model in the first empty slot of the profile's garage, unless it is there.
    virtual void StoreVehicle(uint32_t /*modelWord*/) {}
    /// Applies the tuned set-up to the vehicle of a test run again.
    virtual void ReapplyTestRunSetup() {}

    /// The installed editor (a least one until the garage installs its own).
    static GarageEditor* Get();
    /// Installs an editor (null: the least one again).
    static void Install(GarageEditor* editor);
};
