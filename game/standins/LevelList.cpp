/*
 * Keeps the list of levels in one function-local static record shared by the static operations, so
 * the data does not depend on a service object. Load fills it with two fixed levels; SelectLevel
 * then moves the current index that the era and package getters read through. While the record is
 * empty, the count is 0 and those getters return kEraNow and an empty name.
 */
#include "game/standins/LevelList.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"

void LevelList::Initialise(RootGameState&)
{
}

LevelList::Record& LevelList::GetRecord()
{
    static Record s_record;
    return s_record;
}

void LevelList::Load()
{
    Record& record = GetRecord();
    if (record.m_loaded)
        return;
    record.m_levels[0] = Level{"Now", kEraNow, "MISSIONS\\NOW"};
    record.m_levels[1] = Level{"Then", kEraThen, "MISSIONS\\THEN"};
    record.m_count = 2;
    record.m_current = 0;
    record.m_forcedStart = 0;
    record.m_playerModelOverride = 0;
    record.m_loaded = true;
}

void LevelList::Clear()
{
    // Assigning a fresh record also resets m_loaded, so a later Load fills the list again.
    GetRecord() = Record{};
}

int LevelList::GetLevelCount()
{
    return GetRecord().m_count;
}

int LevelList::GetForcedStartLevel()
{
    return GetRecord().m_forcedStart;
}

bool LevelList::SelectLevel(int index)
{
    Record& record = GetRecord();
    // With two levels loaded, 0 and 1 pass while -1 and 2 are refused.
    if (index < 0 || index >= record.m_count)
        return false;
    record.m_current = index;
    return true;
}

int LevelList::GetCurrentIndex()
{
    return GetRecord().m_current;
}

int LevelList::GetEra()
{
    const Record& record = GetRecord();
    return record.m_count > 0 ? record.m_levels[record.m_current].m_era : kEraNow;
}

int LevelList::GetPlayerModelOverride()
{
    return GetRecord().m_playerModelOverride;
}

void LevelList::SetPlayerModelOverride(int model)
{
    GetRecord().m_playerModelOverride = model;
}

const char* LevelList::GetMissionPackageName()
{
    const Record& record = GetRecord();
    return record.m_count > 0 ? record.m_levels[record.m_current].m_missionPackage : "";
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<LevelList>, EService_LevelList);
}};
