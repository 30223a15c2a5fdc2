#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

class VehicleBody;

/// The demo's truck and its trailer: the truck stands beside the parked car facing the road, the
/// trailer straight behind it on the pavement with its drawbar short of the truck's hitch, so that
/// a short reverse couples them. Their models are asked of the spooler, pinned, as play is made; each is spawned on
/// the first world step that has its model and is given back with the other demo vehicles.
class DemoTruckPair
{
public:
    static constexpr uint16_t kTruckModel = 21;
    static constexpr uint16_t kTrailerModel = 22;
    /// Where the truck stands from the level's start.
    static constexpr float kTruckOffsetX = 12.0f;
    static constexpr float kTruckOffsetZ = 8.0f;
    /// How far the trailer's hitch point lies behind the truck's: the reverse that couples them.
    static constexpr float kHitchGap = 1.5f;

    DemoTruckPair() = default;
    ~DemoTruckPair() { ReleaseAll(); }
    DemoTruckPair(const DemoTruckPair&) = delete;
    DemoTruckPair& operator=(const DemoTruckPair&) = delete;

    /// Asks for both models.
    void RequestModels();
    /// Spawns each vehicle whose model is held and which is not out yet.
    void Update(const Vector4& start);
    void ReleaseAll();

    VehicleBody* GetTruck() const { return m_truck; }
    VehicleBody* GetTrailer() const { return m_trailer; }
    static Vector4 TruckPosition(const Vector4& start);
    /// Behind the truck by the two hitch locators and the gap (the truck's model must be held).
    static Vector4 TrailerPosition(const Vector4& start);

private:
    VehicleBody* m_truck = nullptr;
    VehicleBody* m_trailer = nullptr;
    bool m_requested = false;
};
