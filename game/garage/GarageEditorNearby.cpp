/*
 * Hides the vehicles around the visited garage and later draws exactly those again, by keeping a
 * list of the ones it hid itself; hiding appends to that list and showing empties it.
 */
#include "game/garage/GarageData.h"
#include "game/garage/GarageEditor.h"
#include "vehicles/system/VehicleSystem.h"

void GarageEditor::SetNearbyVehiclesShown(bool shown)
{
    VehicleSystem* const system = VehicleSystem::Get();
    if (shown)
    {
        for (int32_t i = 0; i < m_hiddenNearbyCount; ++i)
        {
            if (system != nullptr)
                (void)system->SetHidden(m_hiddenNearby[i], false);
            m_hiddenNearby[i] = nullptr;
        }
        m_hiddenNearbyCount = 0;
        return;
    }
    if (system == nullptr)
        return;
    VehicleBody* near[kNearbyHidden] = {};
    const int32_t found =
        system->FindVehiclesNear(GarageData::GetGaragePosition(m_garage), near, kNearbyHidden, kNearbyRadius);
    for (int32_t i = 0; i < found && m_hiddenNearbyCount < kNearbyHidden; ++i)
    {
        // A vehicle already hidden is not recorded, so showing leaves it hidden and a repeated
        // hide does not list it twice.
        if (near[i] == m_vehicle || system->IsHidden(near[i]))
            continue;
        (void)system->SetHidden(near[i], true);
        m_hiddenNearby[m_hiddenNearbyCount++] = near[i];
    }
}
