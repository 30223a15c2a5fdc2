#include "game/profile/ProfileAccess.h"

#include "core/registry/ServiceTable.h"
#include "game/codec/ProfileLayout.h"
#include "game/profile/AutosaveTrigger.h"
#include "game/profile/PlayerProfile.h"

namespace
{
const uint8_t* SettingsOf(PlayerProfile& profile)
{
    uint32_t size = 0;
    return profile.GetSettingsBlock(size);
}
} // namespace

bool ProfileCameraSettings::AreSpeedEffectsOn() const
{
    return SettingsOf(m_profile)[SettingsLayout::kSpeedEffects] != 0;
}

int32_t ProfileCameraSettings::GetDefaultCamera() const
{
    return int32_t(LoadU32(SettingsOf(m_profile), SettingsLayout::kCameraMode));
}

void ProfileCameraSettings::SetDefaultCamera(int32_t camera)
{
    m_profile.KeepDefaultCamera(camera);
}

float ProfileCameraSettings::GetMouseSensitivity() const
{
    return LoadF32(SettingsOf(m_profile), SettingsLayout::kSensitivity);
}

bool ProfileCameraSettings::IsLookInverted() const
{
    return SettingsOf(m_profile)[SettingsLayout::kInvertLook] != 0;
}

bool ProfileCameraSettings::IsRewardUnlocked(int32_t reward) const
{
    return m_profile.IsRewardUnlocked(reward);
}

bool ProfilePlayerAccess::IsWeaponUnlocked(int32_t type) const
{
    return m_profile.IsWeaponUnlocked(type);
}

int32_t ProfilePlayerAccess::GetWeaponAmmo(int32_t type) const
{
    return m_profile.GetWeaponAmmo(type);
}

bool ProfilePlayerAccess::IsRewardUnlocked(int32_t reward) const
{
    return m_profile.IsRewardUnlocked(reward);
}

bool ProfilePlayerAccess::IsRewardOn(int32_t reward) const
{
    return m_profile.IsRewardEnabled(reward);
}

bool ProfilePlayerAccess::IsLookInverted() const
{
    return SettingsOf(m_profile)[SettingsLayout::kInvertLook] != 0;
}

float ProfileRumbleSettings::GetVibrationStrength() const
{
    return SettingsOf(m_profile)[SettingsLayout::kVibration] != 0 ? 1.0f : 0.0f;
}

void ProfileKeyMapping::SetVibration(float strength)
{
    uint32_t size = 0;
    m_profile.GetSettingsBlock(size)[SettingsLayout::kVibration] = strength > 0.0f ? 1 : 0;
}

void ProfileKeyMapping::SetInputDevice(int32_t deviceIndex)
{
    uint32_t size = 0;
    m_profile.GetSettingsBlock(size)[SettingsLayout::kInputDeviceKind] = uint8_t(deviceIndex);
}

void ProfileKeyMapping::LoadBindingFiles(int32_t deviceKind)
{
    (void)m_profile.ResetControlsToDefaults(deviceKind);
}

void ProfileKeyMapping::CaptureBindings()
{
    m_profile.CaptureControllerSettings();
}

void ProfileKeyMapping::Save()
{
    m_profile.CommitSettings();
    (void)m_profile.WriteSettings();
}

float ProfileHudAccess::GetDistanceValue() const
{
    return m_profile.GetDistanceDriven();
}

void ProfileHudAccess::SetDistanceValue(float value)
{
    m_profile.SetDistanceDriven(value);
}

bool ProfileHudAccess::IsRewardUnlocked(int reward) const
{
    return m_profile.IsRewardUnlocked(reward);
}

bool ProfileHudAccess::IsSavingNoticeShown() const
{
    const AutosaveTrigger* const autosave = GetService<AutosaveTrigger>(EService_AutosaveTrigger);
    return autosave != nullptr && autosave->IsNoticeShown();
}

void ProfileAccess::Install()
{
    KeyMappingProfile::Install(&m_keyMapping);
    RumbleSettings::Install(&m_rumble);
    HudProfile::Install(&m_hud);
    CameraProfile::Set(&m_camera);
    PlayerProfileAccess::Install(&m_player);
    m_installed = true;
}

void ProfileAccess::Uninstall()
{
    if (!m_installed)
        return;
    if (&CameraProfile::Get() == &m_camera)
        CameraProfile::Set(nullptr);
    if (&PlayerProfileAccess::Get() == &m_player)
        PlayerProfileAccess::Install(nullptr);
    if (HudProfile::Get() == &m_hud)
        HudProfile::Install(nullptr);
    if (&RumbleSettings::Get() == &m_rumble)
        RumbleSettings::Install(nullptr);
    if (&KeyMappingProfile::Get() == &m_keyMapping)
        KeyMappingProfile::Install(nullptr);
    m_installed = false;
}
