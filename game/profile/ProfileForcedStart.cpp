/*
 * Prepares the profile for a start straight into a level. The save named on the command line is
 * loaded, or created when missing, and on success its fresh description goes to
 * ProfileAutosaveState; without a usable name just the level index is set.
 */
#include "game/profile/ProfileForcedStart.h"

#include "core/files/SaveStorage.h"
#include "core/platform/PlatformService.h"
#include "core/registry/ServiceTable.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/ProfileAutosaveState.h"
#include "game/profile/ProfileLoadSaveScreen.h"
#include "game/profile/ProfileSaves.h"
#include "world/levels/LevelData.h"

#include <string>

void PrepareForcedStartProfile(int32_t forcedLevel)
{
    PlayerProfile* const profile = GetService<PlayerProfile>(EService_PlayerProfile);
    if (profile == nullptr)
        return;
    const PlatformService* const platform = PlatformService::Get();
    char16_t path[SaveStorage::kPathUnits] = {};
    SaveStorage* const storage = GetService<SaveStorage>(EService_SaveStorage);
    if (platform == nullptr || storage == nullptr || !platform->GetSavePathOverride(path, SaveStorage::kPathUnits))
    {
        profile->SetLevelIndex(forcedLevel);
        return;
    }

    const std::u16string name = CommandLineSaveName(path);
    // A name that CommandLineSaveName refuses is treated like no name at all.
    if (name.empty())
    {
        profile->SetLevelIndex(forcedLevel);
        return;
    }
    const EProfileLoad loaded = LoadProfileSave(*profile, *storage, name, LevelData::Get().GetLevelCount());
    // Set after the load, so that a level index from the save cannot replace it, and before a
    // missing save is written.
    profile->SetLevelIndex(forcedLevel);
    // Only a completed load or a successful first write counts; with another result the autosave
    // state is left alone.
    bool current = loaded == EProfileLoad_Loaded;
    if (loaded == EProfileLoad_Missing)
        current = WriteProfileSave(*profile, *storage, name);
    if (!current)
        return;
    SaveInfo info;
    (void)storage->SetSearchName(name);
    if (storage->GetSaveInfo(info) != SaveStorage::kNamedSearch)
        return;
    if (ProfileAutosaveState* autosave = GetService<ProfileAutosaveState>(EService_ProfileAutosaveState))
        autosave->SetCurrentSave(name, &info);
}
