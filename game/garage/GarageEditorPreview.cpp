// The vehicle on the turntable's spot and the vehicle the player leaves in.
#include "core/registry/ServiceTable.h"
#include "game/garage/GarageData.h"
#include "game/garage/GarageEditor.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

namespace
{
constexpr int32_t kMessageGarageEntry = 57;
constexpr int32_t kMessageStandStill = 54;
constexpr int32_t kMessageOnTurntable = 58;

/// Takes a vehicle out of the world: one the traffic drives goes with its agent (which would
/// otherwise go on driving a vehicle that is gone), any other is released.
void RemoveFromTheWay(VehicleSystem& system, VehicleBody* vehicle)
{
    if (auto* traffic = GetService<TrafficPopulationService>(EWorldService_TrafficPopulation))
        traffic->RemoveAgentOfVehicle(vehicle);
    // The agent may have released it already: the system ignores a vehicle that is no longer its.
    system.Release(vehicle);
}
} // namespace

bool GarageEditor::ShowPreview(uint32_t modelWord, const Vector4& position, float heading)
{
    if (m_vehicle != nullptr && m_model != nullptr && ModelWord(m_vehicle) == modelWord)
    {
        ReleasePreview();
        m_preview = m_vehicle;
        SendMessage(m_vehicle, kMessageStandStill);
        return true;
    }
    VehicleSystem* const system = VehicleSystem::Get();
    if (system == nullptr)
        return false;
    SpoolableResourceManager* const spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
    VehicleBody* made = nullptr;
    for (int attempt = 0; attempt < kSpawnAttempts && made == nullptr; ++attempt)
    {
        uint32_t model = modelWord;
        made = system->SpawnVehicle(model, position, heading, true, true, false);
        if (made == nullptr && spooler != nullptr)
            spooler->Update(true);
    }
    if (made == nullptr)
        return false;
    ReleasePreview();
    SendMessage(made, kMessageGarageEntry);
    if (const int slot = FindStoredSlot(modelWord); slot != kNoSlot)
        (void)BindVehicle(slot, false, made);
    m_preview = made;
    m_ownsPreview = true;
    SendMessage(made, kMessageOnTurntable);
    return true;
}

void GarageEditor::ReleasePreview()
{
    VehicleBody* preview = m_preview;
    m_preview = nullptr;
    if (!m_ownsPreview || preview == nullptr)
        return;
    m_ownsPreview = false;
    if (preview == m_vehicle)
        ReleaseVehicle();
    if (VehicleSystem* system = VehicleSystem::Get())
        system->Release(preview);
}

VehicleBody* GarageEditor::DriveOut(int32_t garage, Vector4& position, float& heading)
{
    heading = GarageData::GetVehicleExitHeading(garage);
    position = GetExitPosition(garage);
    VehicleBody* const leaving = m_preview;
    if (leaving == nullptr)
        return nullptr;
    if (VehicleSystem* system = VehicleSystem::Get())
    {
        for (int cleared = 0; cleared < kExitClearances; ++cleared)
        {
            VehicleBody* near[2] = {};
            const int32_t found = system->FindVehiclesNear(position, near, 2, kExitClearRadius);
            VehicleBody* inTheWay = nullptr;
            for (int32_t i = 0; i < found && inTheWay == nullptr; ++i)
                inTheWay = near[i] != leaving && near[i] != m_vehicle ? near[i] : nullptr;
            if (inTheWay == nullptr)
                break;
            RemoveFromTheWay(*system, inTheWay);
        }
    }
    // The vehicle is the player's from now on.
    m_ownsPreview = false;
    m_preview = nullptr;
    return leaving;
}
