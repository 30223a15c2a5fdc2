#pragma once

/// What the profile's saves ask of the garage's vehicle editor. Until the garage is built the
/// editor holds no vehicle, so both operations have nothing to do; the garage installs its own.
class GarageEditor
{
public:
    virtual ~GarageEditor() = default;
    /// Stores the vehicle being edited into its profile garage slot.
    virtual void StoreSnapshot() {}
    /// Lets go of the vehicle being edited (a loaded profile replaces the garage).
    virtual void ReleaseVehicle() {}

    /// The installed editor (a least one until the garage installs its own).
    static GarageEditor* Get();
    /// Installs an editor (null: the least one again).
    static void Install(GarageEditor* editor);
};
