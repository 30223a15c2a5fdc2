#pragma once

#include <cstdint>

/// What the game and the missions ask of the garage: its vehicle editor, its stored vehicles, the
/// tuned set-up of a test run, the editor's ten features, the game flow's two garage switches and
/// how the editor was left. The garage installs its editor at start-up; until then (and in a program
/// without the garage) there is none.
class GarageAccess
{
public:
    static constexpr uint32_t kAllFeatures = 1023;
    static constexpr int32_t kSwitchCount = 2;
    /// The switches: 0 the garage tutorial (every price 0), 1 the missions' second switch.
    static constexpr int32_t kSwitchTutorial = 0;
    static constexpr int32_t kSwitchMission = 1;

    virtual ~GarageAccess() = default;
    /// Stores the vehicle being edited into its profile garage slot.
    virtual void StoreSnapshot() = 0;
    /// Lets go of the vehicle being edited (a loaded profile replaces the garage).
    virtual void ReleaseVehicle() = 0;
    /// Whether a vehicle of the model is stored.
    virtual bool HoldsVehicle(uint32_t modelWord) const = 0;
    /// Stores a vehicle model in the first empty slot of the profile's garage, unless it is there;
    /// true when it was stored now (false when held already or no slot is empty).
    virtual bool StoreVehicle(uint32_t modelWord) = 0;
    /// Applies the tuned set-up to the vehicle of a test run again.
    virtual void ReapplyTestRunSetup() = 0;

    virtual uint32_t GetFeatureMask() const = 0;
    /// Only the ten feature bits are kept.
    virtual void SetFeatureMask(uint32_t mask) = 0;
    /// A switch outside 0-1 is off and cannot be set.
    virtual bool GetSwitch(int32_t which) const = 0;
    virtual void SetSwitch(int32_t which, bool on) = 0;
    /// The editor was left while a result is still to come.
    virtual bool WasLeftWithResultPending() const = 0;
    /// A mission's editor session ended.
    virtual void OnEditorClosed() = 0;
    /// The mark a mission sets while it has the editor open.
    virtual bool IsEditorActive() const = 0;
    virtual void SetEditorActive(bool active) = 0;

    /// The installed garage, or null.
    static GarageAccess* Get();
    /// Installs a garage (null: none).
    static void Install(GarageAccess* garage);
};
