/*
 * Runs the saving notice's countdown and starts profile autosaves. Both public start calls go
 * through Start, which refuses without a current save, raises the notice if asked, then has the
 * garage snapshot taken before the save is written.
 */
#include "game/profile/AutosaveTrigger.h"

#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "game/profile/ProfileAutosaveState.h"
#include "world/seams/GarageAccess.h"

void AutosaveTrigger::UpdateNotice()
{
    if (m_noticeTicks > 0)
        --m_noticeTicks;
}

bool AutosaveTrigger::Start(bool notice)
{
    ++m_starts;
    ProfileAutosaveState* const autosave = GetService<ProfileAutosaveState>(EService_ProfileAutosaveState);
    if (autosave == nullptr || !autosave->HasCurrentSave())
        return false;
    if (notice)
        m_noticeTicks = kNoticeTicks;
    // The snapshot comes before SaveNow so that the garage's state is stored by the time the save
    // is written; without a garage the save still goes ahead.
    if (GarageAccess* garage = GarageAccess::Get())
        garage->StoreSnapshot();
    (void)autosave->SaveNow();
    return true;
}

bool AutosaveTrigger::StartWithNotice()
{
    return Start(true);
}

bool AutosaveTrigger::StartSilently()
{
    return Start(false);
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<AutosaveTrigger>, EService_AutosaveTrigger); }};
