#include "game/session/GarageData.h"

#include "game/ingame/LevelServices.h"
#include "game/standins/GarageEditor.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "core/registry/ServiceTable.h"
#include "world/levels/LevelList.h"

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

bool GarageData::GetGaragePosition(int32_t garage, Vector4& out)
{
    (void)garage;
    const LevelList* const levels = GetService<LevelList>(EService_LevelList);
    return levels != nullptr && levels->TryGetStartPosition(out);
}
