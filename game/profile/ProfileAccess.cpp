/*
 * Six small views turn what the cameras, the player's controller, the rumble, the key-mapping
 * pages, the HUD and the mission tree ask for into reads and writes of one PlayerProfile. A view
 * holds only a reference to the profile and no copy of its data, so what one view stores the next
 * read through another sees: the vibration byte written by the key-mapping view is the one the
 * rumble view reads. Plain settings are taken straight from the settings block by offset, while
 * the rest goes through the profile's own methods. The mission view also packs and unpacks the
 * status pairs of the progress block. ProfileAccess owns the six views and registers their
 * addresses, which it must withdraw before it goes.
 */
#include "game/profile/ProfileAccess.h"

#include "core/registry/ServiceTable.h"
#include "game/codec/ProfileLayout.h"
#include "game/garage/GarageData.h"
#include "game/profile/AutosaveTrigger.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/ProfileHeldWeapons.h"
#include "world/GameWorld.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>

namespace
{
// Takes a non-const profile because GetSettingsBlock is not const; the views' const methods can
// still pass m_profile, since constness does not reach through a reference member.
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
    // Not a plain store into the block: the choice must reach the settings backup too, or a later
    // revert would bring the old camera back.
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
    // The names cross here: IsRewardEnabled reads whether the reward was earned, while
    // IsRewardUnlocked above reads whether it is switched on.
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
    // The strength shrinks to one byte, so 0.3 is stored as 1 and read back by the rumble view as
    // 1.0. Only the live settings change; the backup and the file wait for Save.
    m_profile.GetSettingsBlock(size)[SettingsLayout::kVibration] = strength > 0.0f ? 1 : 0;
}

void ProfileKeyMapping::SetInputDevice(int32_t deviceIndex)
{
    uint32_t size = 0;
    // Keeps only the low byte of the index: -1 would be stored as 255 and 256 as 0.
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
    // Makes the backup match the live settings, so that a later revert does not undo the new
    // bindings. A failed write is not reported to the page.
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

int32_t ProfileMissionAccess::ReadStatusPairs(MissionStatusPair* out, int32_t capacity) const
{
    uint32_t size = 0;
    const uint8_t* const block = m_profile.GetProgressBlock(size);
    const uint32_t stored = LoadU32(block, ProgressLayout::kProgressCount);
    // The smallest of the stored count, the block's limit and the room in out. A negative capacity
    // becomes 0 before the cast; otherwise -1 would turn into 4294967295 and limit nothing. With
    // 300 stored and room for 100, 100 pairs are read.
    const auto count = int32_t(std::min({stored, ProgressLayout::kMaxProgressEntries, uint32_t(std::max(capacity, 0))}));
    for (int32_t i = 0; i < count; ++i)
    {
        const size_t offset = ProgressLayout::kProgressEntries + size_t(i) * ProgressLayout::kProgressEntryBytes;
        out[i] = MissionStatusPair{LoadI32(block, offset), LoadI32(block, offset + 4)};
    }
    return count;
}

bool ProfileMissionAccess::IsRewardUnlocked(int32_t reward) const
{
    return m_profile.IsRewardUnlocked(reward);
}

bool ProfileMissionAccess::GetMissionRecord(int32_t missionId, uint32_t& record) const
{
    // Cleared first, so a negative id, which never reaches the profile, still leaves a defined
    // record of 0.
    record = 0;
    return missionId >= 0 && m_profile.GetMissionRecord(uint32_t(missionId), record);
}

void ProfileMissionAccess::SetStoryFlag()
{
    m_profile.SetStoryComplete(true);
}

void ProfileMissionAccess::SaveProgressCheckpoint(const MissionStatusPair* pairs, int32_t count)
{
    // The three steps bring the profile's data up to date; starting the autosave is a separate
    // call, StartAutosaveWithNotice.
    WriteStatusPairs(pairs, count);
    KeepPlayerWeapons();
    KeepNearestGarage();
}

bool ProfileMissionAccess::StartAutosaveWithNotice()
{
    return m_profile.StartAutosaveWithNotice();
}

int32_t ProfileMissionAccess::GetMoney() const
{
    return m_profile.GetMoney();
}

void ProfileMissionAccess::SetMoney(int32_t amount)
{
    m_profile.SetMoney(amount);
}

int32_t ProfileMissionAccess::GetCopDifficulty() const
{
    return m_profile.GetCopDifficulty();
}

void ProfileMissionAccess::SetCopDifficulty(int32_t difficulty)
{
    m_profile.SetCopDifficulty(difficulty);
}

bool ProfileMissionAccess::IsStoryComplete() const
{
    return m_profile.IsStoryComplete();
}

void ProfileMissionAccess::SetLevelIndex(int32_t index)
{
    m_profile.SetLevelIndex(index);
}

int32_t ProfileMissionAccess::GetMissionGrade(int32_t missionId) const
{
    // Ids are unsigned in the profile, so a negative one is stopped here rather than cast into a
    // huge id: it reads as grade 0, and the setters below ignore it.
    return missionId >= 0 ? m_profile.GetMissionGrade(uint32_t(missionId)) : 0;
}

void ProfileMissionAccess::SetMissionGrade(int32_t missionId, int32_t grade)
{
    if (missionId >= 0)
        m_profile.SetMissionGrade(uint32_t(missionId), grade);
}

void ProfileMissionAccess::SetMissionRecord(int32_t missionId, uint32_t record)
{
    if (missionId >= 0)
        m_profile.SetMissionRecord(uint32_t(missionId), record);
}

int32_t ProfileMissionAccess::GetExtraMissionGrade(int32_t missionId) const
{
    return missionId >= 0 ? m_profile.GetExtraMissionGrade(uint32_t(missionId)) : 0;
}

void ProfileMissionAccess::SetExtraMissionGrade(int32_t missionId, int32_t grade)
{
    if (missionId >= 0)
        m_profile.SetExtraMissionGrade(uint32_t(missionId), grade);
}

void ProfileMissionAccess::WriteStatusPairs(const MissionStatusPair* pairs, int32_t count)
{
    uint32_t size = 0;
    uint8_t* const block = m_profile.GetProgressBlock(size);
    // A count of 300 keeps the first 256 pairs and a negative one keeps none. Entries past the new
    // count are not cleared, but ReadStatusPairs stops at the count and does not see them.
    const auto kept = uint32_t(std::clamp(count, 0, int32_t(ProgressLayout::kMaxProgressEntries)));
    StoreU32(block, ProgressLayout::kProgressCount, kept);
    for (uint32_t i = 0; i < kept; ++i)
    {
        const size_t offset = ProgressLayout::kProgressEntries + size_t(i) * ProgressLayout::kProgressEntryBytes;
        StoreI32(block, offset, pairs[i].m_missionId);
        StoreI32(block, offset + 4, pairs[i].m_status);
    }
}

void ProfileMissionAccess::KeepPlayerWeapons()
{
    KeepHeldWeapons(m_profile);
}

void ProfileMissionAccess::KeepNearestGarage()
{
    const GameWorld* const world = GameWorld::Get();
    Vector4 player;
    // Without a world or a player position the garage index kept earlier stays as it is.
    if (world == nullptr || !world->GetPlayerPosition(player))
        return;
    // Marks the vector as a point, whatever the position query left in w.
    player.w = 1.0f;
    bool far = false;
    // The far result is not read, so the nearest garage is stored whatever it reports.
    m_profile.SetGarageIndex(GarageData::FindNearestGarage(player, far));
}

void ProfileAccess::Install()
{
    // The receivers get addresses of this object's members, which is why it cannot be copied and
    // why its destructor calls Uninstall.
    KeyMappingProfile::Install(&m_keyMapping);
    RumbleSettings::Install(&m_rumble);
    HudProfile::Install(&m_hud);
    CameraProfile::Set(&m_camera);
    PlayerProfileAccess::Install(&m_player);
    MissionProfileAccess::Install(&m_missions);
    m_installed = true;
}

void ProfileAccess::Uninstall()
{
    // Makes a second call harmless, such as the destructor's after an explicit Uninstall, and
    // leaves the receivers alone if Install never ran.
    if (!m_installed)
        return;
    // Each view is withdrawn only while it is still the one installed. If a second profile has
    // installed its own views since, the addresses differ and the second profile's views stay in
    // place when the first is destroyed.
    if (&CameraProfile::Get() == &m_camera)
        CameraProfile::Set(nullptr);
    if (&MissionProfileAccess::Get() == &m_missions)
        MissionProfileAccess::Install(nullptr);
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
