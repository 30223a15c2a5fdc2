#include "control/camera/modes/CameraVehicleWatch.h"

#include "core/maths/PositionedObject.h"
#include "vehicles/bodies/VehicleBody.h"

CameraVehicleWatch::~CameraVehicleWatch()
{
    Stop();
}

void CameraVehicleWatch::Watch(const PositionedObject* object)
{
    Stop();
    m_gone = false;
    // The vehicle system keys its registrations by the body; the watch never changes it.
    m_body = const_cast<VehicleBody*>(dynamic_cast<const VehicleBody*>(object));
    VehicleSystem* const vehicles = VehicleSystem::Get();
    m_registered = m_body != nullptr && vehicles != nullptr && vehicles->AddVehicleListener(this, m_body, 0);
}

void CameraVehicleWatch::Stop()
{
    if (m_registered)
        if (VehicleSystem* const vehicles = VehicleSystem::Get())
            vehicles->RemoveVehicleListener(this, m_body, 0);
    m_registered = false;
    m_body = nullptr;
}

void CameraVehicleWatch::OnVehicleRemoved(uint32_t /*key*/)
{
    // The vehicle system drops the registration itself once it has told us.
    m_registered = false;
    m_body = nullptr;
    m_gone = true;
}
