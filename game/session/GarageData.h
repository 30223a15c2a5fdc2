#pragma once

#include <cstdint>

/// What the game asks of the garages' stored vehicles and of the vehicle editor. Until the garage
/// is built the installed one stores nothing and holds no tuned vehicle; the garage installs its own.
class GarageData
{
public:
    /// The vehicle model ids a code may store.
    static constexpr uint16_t kModelCount = 200;
    /// The spool kind of vehicles.
    static constexpr int kVehicleKind = 0;

    virtual ~GarageData() = default;
    /// Stores a vehicle model in the first empty slot of the profile's garage, unless it is there.
    virtual void StoreVehicle(uint32_t /*modelWord*/) {}
    /// Applies the tuned set-up to the vehicle of a test run again.
    virtual void ReapplyTestRunSetup() {}

    /// Stores every vehicle model of the vehicle package, in model order.
    void StoreAllVehicles();

    /// The installed garage data (a least one until the garage installs its own).
    static GarageData& Get();
    /// Installs garage data (null: the least one again).
    static void Install(GarageData* garage);
};
