// The editor as the missions and the game flow see the garage: the stored vehicles, the feature
// mask, the two switches and the mark a mission sets while the editor is open.
#include "game/garage/GarageData.h"
#include "game/garage/GarageEditor.h"
#include "game/garage/GarageFlags.h"

bool GarageEditor::HoldsVehicle(uint32_t modelWord) const
{
    return GarageData::FindStoredVehicle(modelWord) != 0;
}

uint32_t GarageEditor::GetFeatureMask() const
{
    return GarageData::GetFeatureMask();
}

void GarageEditor::SetFeatureMask(uint32_t mask)
{
    GarageData::SetFeatureMask(mask);
}

bool GarageEditor::GetSwitch(int32_t which) const
{
    switch (which)
    {
    case kSwitchTutorial:
        return GarageFlags::IsTutorial();
    case kSwitchMission:
        return GarageFlags::IsMissionSwitch();
    default:
        return false;
    }
}

void GarageEditor::SetSwitch(int32_t which, bool on)
{
    if (which == kSwitchTutorial)
        GarageFlags::SetTutorial(on);
    else if (which == kSwitchMission)
        GarageFlags::SetMissionSwitch(on);
}

bool GarageEditor::WasLeftWithResultPending() const
{
    return false;
}

void GarageEditor::OnEditorClosed()
{
    GarageFlags::SetMissionEditorActive(false);
}

bool GarageEditor::IsEditorActive() const
{
    return GarageFlags::IsMissionEditorActive();
}

void GarageEditor::SetEditorActive(bool active)
{
    GarageFlags::SetMissionEditorActive(active);
}
