#pragma once

// A camera mode's hold on the vehicle body it follows while it stands in for the player's view: the
// vehicle system tells it when the body goes back, after which the mode leaves the body alone and
// reports its object lost, so that the camera hands the view back to the player's own mode.
#include "vehicles/system/VehicleSystem.h"

class PositionedObject;
class VehicleBody;

class CameraVehicleWatch final : private VehicleRemovalListener
{
public:
    CameraVehicleWatch() = default;
    ~CameraVehicleWatch() override;
    CameraVehicleWatch(const CameraVehicleWatch&) = delete;
    CameraVehicleWatch& operator=(const CameraVehicleWatch&) = delete;

    /// Watches the object when it is a vehicle body (anything else is not watched); the body watched
    /// before is let go.
    void Watch(const PositionedObject* object);
    /// Lets the body go without losing it.
    void Stop();
    /// The watched body went back to the vehicle system.
    bool IsGone() const { return m_gone; }

private:
    void OnVehicleRemoved(uint32_t key) override;

    VehicleBody* m_body = nullptr;
    bool m_registered = false;
    bool m_gone = false;
};
