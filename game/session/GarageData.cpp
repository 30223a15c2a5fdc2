/*
 * Stores each model id below kModelCount that the spooler finds in the vehicle package in the
 * installed garage, and does nothing without a spooler.
 */
#include "game/session/GarageData.h"

#include "game/ingame/LevelServices.h"
#include "game/standins/GarageEditor.h"
#include "world/Spooling/SpoolableResourceManager.h"

void GarageData::StoreAllVehicles()
{
    const SpoolableResourceManager* const spooler = GetSpooler();
    if (spooler == nullptr)
        return;
    for (uint16_t model = 0; model < kModelCount; ++model)
    {
        if (spooler->IsInPackage(kVehicleKind, model))
            GarageEditor::Get()->StoreVehicle(model);
    }
}
