/*
 * Holds one shared garage record pointer, which the per-step hook looks up afresh on each call.
 */
#include "vehicles/system/VehicleSystemNeighbours.h"

namespace
{
// Not owned: replacing it deletes nothing, so a record must be uninstalled before it dies.
GarageVehicleRecord* s_garageRecord = nullptr;
} // namespace

GarageVehicleRecord* GarageVehicleRecord::Get()
{
    return s_garageRecord;
}

void GarageVehicleRecord::Install(GarageVehicleRecord* record)
{
    s_garageRecord = record;
}

void VehicleSystemNeighbours::UpdateGarageVehicleRecord()
{
    if (GarageVehicleRecord* const record = GarageVehicleRecord::Get())
        record->Update();
}
