#include "game/profile/ProfileAutosaveState.h"

#include "core/files/SaveStorage.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/ProfileSaves.h"

void ProfileAutosaveState::SetCurrentSave(std::u16string_view name)
{
    m_currentSave = name;
    m_hasCurrentSave = true;
}

void ProfileAutosaveState::ClearCurrentSave()
{
    m_currentSave.clear();
    m_hasCurrentSave = false;
}

void ProfileAutosaveState::SaveNow()
{
    ++m_saves;
    if (!m_hasCurrentSave)
        return;
    PlayerProfile* const profile = GetService<PlayerProfile>(EService_PlayerProfile);
    SaveStorage* const storage = GetService<SaveStorage>(EService_SaveStorage);
    if (profile != nullptr && storage != nullptr)
        (void)WriteProfileSave(*profile, *storage, m_currentSave);
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<ProfileAutosaveState>, EService_ProfileAutosaveState); }};
