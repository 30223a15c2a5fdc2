/*
 * Keeps the name and description of the save in use and writes the profile back to it on request.
 * SaveNow first asks the storage to describe the file again and goes on only if IsSameSaveFile
 * finds it equal to the remembered m_info. It then copies the profile into a SaveAccess, runs the
 * write to its end and remembers the new description, which the next check compares against. The
 * waits run inside the call through SaveAccess::RunToEnd.
 */
#include "game/profile/ProfileAutosaveState.h"

#include "core/files/SaveStorage.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/SaveAccess.h"

#include <cstring>

namespace
{
bool SameTime(const SaveFileTime& a, const SaveFileTime& b)
{
    return a.m_second == b.m_second && a.m_minute == b.m_minute && a.m_hour == b.m_hour && a.m_day == b.m_day &&
           a.m_month == b.m_month && a.m_year == b.m_year;
}
} // namespace

bool IsSameSaveFile(const SaveInfo& a, const SaveInfo& b)
{
    return std::u16string_view(a.m_fileName) == std::u16string_view(b.m_fileName) &&
           std::u16string_view(a.m_saveName) == std::u16string_view(b.m_saveName) &&
           a.m_payloadSize == b.m_payloadSize && SameTime(a.m_creation, b.m_creation) &&
           SameTime(a.m_lastWrite, b.m_lastWrite);
}

void ProfileAutosaveState::SetCurrentSave(std::u16string_view name, const SaveInfo* info)
{
    // Both inputs are needed, and the three members change together, so no name or description is
    // left behind once the flag is false.
    m_hasCurrentSave = !name.empty() && info != nullptr;
    m_currentSave = m_hasCurrentSave ? std::u16string(name) : std::u16string();
    m_info = m_hasCurrentSave ? *info : SaveInfo{};
}

bool ProfileAutosaveState::IsCurrentSaveUnchanged()
{
    SaveStorage* const storage = GetService<SaveStorage>(EService_SaveStorage);
    if (storage == nullptr)
        return false;
    SaveInfo now;
    // Each check starts from step 0. A 2 left by the last check would end the run at once, with
    // `now` still unfilled.
    m_checkStep = 0;
    const ESaveRun checked = SaveAccess::RunToEnd(
        [&] {
            switch (m_checkStep)
            {
            // Step 0 waits for an idle storage and sets the search name, step 1 waits again and
            // reads the description. Either one goes to 3, the failing default, when refused.
            case 0:
                if (!storage->IsBusy())
                    m_checkStep = storage->SetSearchName(m_currentSave) ? 1 : 3;
                return ESaveRun_Running;
            case 1:
                if (!storage->IsBusy())
                    m_checkStep = storage->GetSaveInfo(now) == SaveStorage::kNamedSearch ? 2 : 3;
                return ESaveRun_Running;
            case 2:
                return ESaveRun_Done;
            default:
                return ESaveRun_Failed;
            }
        },
        "the save storage to describe the current save");
    return checked == ESaveRun_Done && IsSameSaveFile(now, m_info);
}

bool ProfileAutosaveState::SaveNow()
{
    ++m_saves;
    PlayerProfile* const profile = GetService<PlayerProfile>(EService_PlayerProfile);
    SaveStorage* const storage = GetService<SaveStorage>(EService_SaveStorage);
    if (!m_hasCurrentSave || profile == nullptr || storage == nullptr || !IsCurrentSaveUnchanged())
        return false;
    SaveAccess access(storage);
    access.CopyPayloadFrom(*profile);
    // A copy of its own, because SetCurrentSave below assigns m_currentSave.
    const std::u16string name = m_currentSave;
    if (SaveAccess::RunToEnd([&] { return access.RunWrite(name); }, "the autosave to be written") != ESaveRun_Done)
        return false;
    SaveInfo written;
    (void)storage->SetSearchName(name);
    // The write has changed the file, so its description is read again. With the old one the next
    // autosave would take the game's own write for a foreign change.
    if (storage->GetSaveInfo(written) != SaveStorage::kNamedSearch)
    {
        // Without a fresh description there is nothing to compare against, so autosaves stop until
        // a current save is set again.
        SetCurrentSave(name, nullptr);
        return false;
    }
    SetCurrentSave(name, &written);
    return true;
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<ProfileAutosaveState>, EService_ProfileAutosaveState); }};
