/*
 * Answers the level service's questions from the run's shared LevelData, adding a start position
 * override and a fallback of its own. The Copy methods write a name of the current level into the
 * caller's buffer through CopyName. GetStartPosition builds on TryGetStartPosition, so both prefer
 * the override.
 */
#include "world/levels/LevelList.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "world/levels/VehicleNameTable.h"

#include <cstring>

namespace
{
char* CopyName(char* destination, const char* name)
{
    // A null destination skips the copy and is returned as null. Any other must have room for the
    // whole name and its terminator, as no size is passed.
    if (destination != nullptr)
        std::strcpy(destination, name);
    return destination;
}
} // namespace

void LevelList::Initialise(RootGameState&)
{
}

void LevelList::SetStartPositionOverride(const Vector4& position)
{
    m_override = position;
    m_hasOverride = true;
}

char* LevelList::CopyLayoutFileName(char* destination) const
{
    return CopyName(destination, LevelData::Get().Current().m_layoutFile);
}

char* LevelList::CopyCharacterModels(char* destination) const
{
    return CopyName(destination, LevelData::Get().Current().m_characterModels);
}

char* LevelList::CopyAnimations(char* destination) const
{
    return CopyName(destination, LevelData::Get().Current().m_animations);
}

char* LevelList::CopySpooledVehicles(char* destination) const
{
    return CopyName(destination, LevelData::Get().Current().m_spooledVehicles);
}

char* LevelList::CopyGlobalVehicleTextures(char* destination) const
{
    return CopyName(destination, LevelData::Get().Current().m_globalVehicleTextures);
}

char* LevelList::CopyBaseLifeEvent(char* destination) const
{
    return CopyName(destination, LevelData::Get().Current().m_baseLifeEvent);
}

void LevelList::GetStartPosition(Vector4& out) const
{
    if (!TryGetStartPosition(out))
        out = Vector4(m_fallbackX, 0.0f, m_fallbackZ, 1.0f);
}

bool LevelList::TryGetStartPosition(Vector4& out) const
{
    if (m_hasOverride)
    {
        out = m_override;
        return true;
    }
    return LevelData::Get().GetLevelStartPoint(out);
}

void LevelList::Load()
{
    // LevelData::Load makes the same check, but this one also keeps the vehicle names from being
    // read again.
    if (LevelData::Get().IsLoaded())
        return;
    VehicleNameTable::ReadAllocated();
    LevelData::Get().Load();
}

// Registers the function that creates the service during static initialisation; no LevelList is
// made here.
static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<LevelList>, EService_LevelList);
}};
