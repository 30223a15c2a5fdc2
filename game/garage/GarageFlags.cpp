/*
 * Stores the garage's switches as file-level booleans behind static getters and setters, so a
 * value set by one caller is what every later reader sees until it is set again. Setting one
 * switch changes none of the others. World-effects visibility is the exception: both of its calls
 * pass straight to VisualEffectsManager.
 */
#include "game/garage/GarageFlags.h"

#include "render/services/VisualEffectSeams.h"

namespace
{
bool s_inGarage = false;
bool s_testRun = false;
bool s_tutorial = false;
bool s_missionSwitch = false;
bool s_turntableShown = false;
bool s_freezeCountdown = false;
} // namespace

bool GarageFlags::IsInGarage()
{
    return s_inGarage;
}
void GarageFlags::SetInGarage(bool on)
{
    s_inGarage = on;
}
bool GarageFlags::IsTestRunActive()
{
    return s_testRun;
}
void GarageFlags::SetTestRunActive(bool on)
{
    s_testRun = on;
}
bool GarageFlags::IsTutorial()
{
    return s_tutorial;
}
void GarageFlags::SetTutorial(bool on)
{
    s_tutorial = on;
}
bool GarageFlags::IsMissionSwitch()
{
    return s_missionSwitch;
}
void GarageFlags::SetMissionSwitch(bool on)
{
    s_missionSwitch = on;
}
bool GarageFlags::IsTurntableShown()
{
    return s_turntableShown;
}
void GarageFlags::SetTurntableShown(bool on)
{
    s_turntableShown = on;
}
bool GarageFlags::IsFreezeCountdown()
{
    return s_freezeCountdown;
}
void GarageFlags::SetFreezeCountdown(bool on)
{
    s_freezeCountdown = on;
}
bool GarageFlags::IsWorldEffectsVisible()
{
    // No copy is kept here, so a change made directly through VisualEffectsManager shows up as
    // well.
    return VisualEffectsManager::IsWorldEffectsVisible();
}
void GarageFlags::SetWorldEffectsVisible(bool visible)
{
    VisualEffectsManager::SetWorldEffectsVisible(visible);
}
