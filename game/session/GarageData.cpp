#include "game/session/GarageData.h"

#include "game/ingame/LevelServices.h"
#include "world/Spooling/SpoolableResourceManager.h"

namespace
{
GarageData s_least;
GarageData* s_installed = &s_least;
} // namespace

void GarageData::StoreAllVehicles()
{
    const SpoolableResourceManager* const spooler = GetSpooler();
    if (spooler == nullptr)
        return;
    for (uint16_t model = 0; model < kModelCount; ++model)
    {
        if (spooler->IsInPackage(kVehicleKind, model))
            StoreVehicle(model);
    }
}

GarageData& GarageData::Get()
{
    return *s_installed;
}

void GarageData::Install(GarageData* garage)
{
    s_installed = garage != nullptr ? garage : &s_least;
}
