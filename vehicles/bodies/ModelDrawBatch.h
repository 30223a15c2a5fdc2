#pragma once

#include "render/services/DrawRequest.h"

#include <cstdint>

class VehicleDrawTarget;

/// The light a vehicle's place is lit by, as the vehicle system gathers it: its light instance and
/// whether one was found.
struct VehicleLightSetup
{
    DrawLightInstance m_light;
    uint8_t m_valid = 0;
};

/// Draw requests of vehicles collected and handed to a view together: up to 32 at a time, flushed
/// when full. The shared batch of model-only cars also keeps a light record per lit instance.
class ModelDrawBatch
{
public:
    static constexpr int32_t kMaxEntries = 32;
    /// The byte of a request's extra bytes that marks a burnt (wrecked) vehicle's request.
    static constexpr int32_t kBurntByte = 1;

    /// Starts on the view with the light setup (may be null) and the two submission switches.
    void Begin(VehicleDrawTarget* view, const VehicleLightSetup* light, bool litInstance, bool mode);
    /// A fresh request (burnt byte clear) at the end of the batch, flushing first when full.
    DrawRequest& NewEntry();
    /// Adds a prepared request.
    void Add(const DrawRequest& request);
    /// Hands the pending requests to the view: each with its own light record while lit instances
    /// are on, with the batch's light setup in the second mode (or when a valid one is given),
    /// plainly otherwise. The count is 0 after it.
    void Flush();
    /// Flushes, then sets the second mode switch.
    void SetMode(bool mode);
    /// The light record of the newest entry's lit-instance slot; the running slot count grows by one.
    DrawLightInstance& TakeLitInstanceSlot();

    int32_t GetCount() const { return m_count; }
    int32_t GetLitInstanceSlots() const { return m_litSlots; }
    bool IsLitInstance() const { return m_litInstance; }
    bool IsSecondMode() const { return m_mode; }
    VehicleDrawTarget* GetView() const { return m_view; }
    const DrawRequest& GetEntry(int32_t i) const { return m_entries[i]; }

private:
    DrawRequest m_entries[kMaxEntries];
    DrawLightInstance m_instanceLights[kMaxEntries];
    uint8_t m_hasInstanceLight[kMaxEntries] = {};
    int32_t m_count = 0;
    int32_t m_litSlots = 0;
    VehicleDrawTarget* m_view = nullptr;
    VehicleLightSetup m_light;
    bool m_litInstance = false;
    bool m_mode = false;
};
