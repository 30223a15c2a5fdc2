/*
 * Gives the level states one answer to how far loading has come. A missing spooler counts as idle
 * and a missing level loader as done, so a state polling these isn't held up by an absent service.
 */
#include "game/ingame/LevelServices.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "world/seams/CharacterRosterService.h"
#include "world/levels/LevelLoader.h"

SpoolableResourceManager* GetSpooler()
{
    return GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
}

ESpoolStatus SpoolSlice()
{
    SpoolableResourceManager* const spooler = GetSpooler();
    if (spooler == nullptr)
        return ESpoolStatus_Idle;
    spooler->Update(false);
    return spooler->GetSpoolStatus();
}

bool LevelFilesDone()
{
    LevelLoader* const loader = GetService<LevelLoader>(EService_LevelLoader);
    return loader == nullptr || loader->IsLevelLoaded();
}
