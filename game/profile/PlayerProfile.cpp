/*
 * Keeps the player's progress, garage and settings as three byte blocks, each with a backup that
 * the commit calls fill and the revert calls restore. Getters and setters work on fields of the
 * working blocks by offset, so a change can be lost on a revert until it is committed or, like the
 * camera and cop difficulty, written to both copies. Initialise loads the bindings, captures the
 * defaults, refills the blocks, reads the user configuration and applies the result. Most rewards
 * are flag bytes in the settings; the pickup rewards are worked out from the number of pickups
 * collected.
 */
#include "game/profile/PlayerProfile.h"

#include "control/input/InputActionMap.h"
#include "control/input/UiActionDefinitions.h"
#include "core/input/InputService.h"
#include "core/platform/PlatformService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/EventDispatcher.h"
#include "game/codec/ProfileBlocks.h"
#include "game/profile/AutosaveTrigger.h"
#include "control/input/InputActionDomain.h"
#include "control/input/KeyMappingScreen.h"
#include "core/time/EventListener.h"
#include "ui/GuiQueryChannel.h"
#include "sound/SoundBank.h"
#include "sound/SoundSystem.h"
#include "sound/music/MusicProfile.h"
#include "ui/MenuManager.h"
#include "world/GameWorld.h"
#include "world/frame/InGameState.h"
#include "world/levels/LevelData.h"
#include "world/levels/LevelList.h"
#include "world/resident/TextTableSlots.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
using namespace ProgressLayout;

// Each reward flag byte holds two independent bits, so a reward may be earned (1), switched on (2)
// or both (3).
constexpr uint8_t kEarnedBit = 0x01;
constexpr uint8_t kSwitchedOnBit = 0x02;
constexpr int kGradeMask = 3;
constexpr double kMilesPerMetre = 0.0006213712;

/// The miles that earn each distance reward, in the order they are checked.
struct DistanceReward
{
    double m_miles;
    int m_reward;
};
// Reward numbers do not rise with the miles: 700 earns reward 8, while 900 earns reward 7.
constexpr DistanceReward kDistanceRewards[] = {{666.0, 0}, {700.0, 8}, {800.0, 9}, {900.0, 7}};

/// The pickups of the current era each of rewards 13-17 needs.
constexpr int kPickupThresholds[] = {10, 20, 30, 40, 50};
/// Text ids of the pickup message: the progress text, then one per tenth pickup.
constexpr uint32_t kPickupTextId = 1;
constexpr uint32_t kPickupMilestoneTextIds[] = {10, 11, 12, 13, 14};
constexpr int kPickupMilestoneStep = 10;
constexpr int kGenericTextSlot = 0;

// Era 0 has its own count and list; any other value uses the second pair.
size_t PickupCountOffset(int era) { return kPickupCount[era == 0 ? 0 : 1]; }
size_t PickupListOffset(int era) { return kPickupList[era == 0 ? 0 : 1]; }
}  // namespace

PlayerProfile::PlayerProfile(HostFileSystem* files) : m_userConfig(*this, files)
{
    // The blocks are filled and committed here so that both copies hold valid contents before
    // Initialise, which fills them again with the platform's values.
    FillFreshProgressBlock(m_progress.data());
    FillFreshGarageBlock(m_garage.data());
    FillDefaultSettings(m_defaultSettings.data(), UserConfigDefaults{});
    m_settings = m_defaultSettings;
    CommitProgressAndSettings();
    CommitGarage();
    m_displayModes.Build(ListAdapterModes());
}

PlayerProfile::~PlayerProfile()
{
    StopListening();
}

// ---- Life cycle ------------------------------------------------------------------------------------

UserConfigDefaults PlayerProfile::CaptureDefaults() const
{
    // Whatever cannot be asked, for want of the platform service or the action map, keeps the
    // value UserConfigDefaults starts with.
    UserConfigDefaults defaults;
    if (const PlatformService* platform = PlatformService::Get())
    {
        defaults.m_territory = platform->TerritoryId();
        defaults.m_textLanguage = platform->TextLanguage();
        defaults.m_audioLanguage = platform->AudioLanguage();
        defaults.m_soundOutputMode = platform->GetSoundOutputMode();
        defaults.m_displayByte0 = platform->GetDisplayByte0();
        defaults.m_displayByte1 = platform->GetDisplayByte1();
        defaults.m_aspect = platform->GetDisplayAspect();
        defaults.m_vibration = platform->GetVibration() ? 1 : 0;
    }
    defaults.m_era = CurrentEra();
    if (const UiActionDefinitions* map = GetActionMap())
        defaults.m_bindingTable = map->GetBindingTable();
    return defaults;
}

void PlayerProfile::Initialise()
{
    (void)LoadBindingFiles(0);
    // The binding files are loaded before this, because CaptureDefaults takes the binding table
    // from the action map and would otherwise miss them.
    FillDefaultSettings(m_defaultSettings.data(), CaptureDefaults());
    FillFreshProgressBlock(m_progress.data());
    FillFreshGarageBlock(m_garage.data());
    m_settings = m_defaultSettings;
    CommitProgressAndSettings();
    CommitGarage();

    (void)m_userConfig.Read();
    // Comes after the read, as the configuration may name a mode that the list built in the
    // constructor does not hold.
    m_displayModes.Validate(DisplayMode());
    KeepSoundDeviceListed();
    // Vibration starts at 0 whatever the configuration or the platform gave.
    m_settings[SettingsLayout::kVibration] = 0;
    // Accepting reads the languages back from the platform, which takes the stored ones first.
    if (PlatformService* platform = PlatformService::Get())
    {
        (void)platform->SetAudioLanguage(m_settings[SettingsLayout::kAudioLanguage]);
        (void)platform->SetTextLanguage(m_settings[SettingsLayout::kTextLanguage]);
    }
    (void)ApplySettings();
    m_access.Install();

    // A second Initialise must not subscribe again; if no dispatcher was there the first time, it
    // tries once more.
    if (!m_listening)
    {
        if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
            m_listening = events->Subscribe(this);
    }
}

// Replaces a stored device number that is past the end of the device list. With two devices, 0 and
// 1 stay and 2 becomes 0; with none, 0 or more becomes kDefaultSoundDevice. The byte is read as
// signed, so a negative number is below any count and stays.
void PlayerProfile::KeepSoundDeviceListed()
{
    const SoundSystem* const sound = GetService<SoundSystem>(EService_SoundSystem);
    const int count = sound != nullptr ? sound->GetDeviceCount() : 0;
    const int8_t stored = int8_t(m_settings[SettingsLayout::kSoundDevice]);
    if (stored >= count)
        m_settings[SettingsLayout::kSoundDevice] = uint8_t(int8_t(count > 0 ? 0 : kDefaultSoundDevice));
}

// May be called repeatedly: the flag lets only a listening profile unsubscribe, and the destructor
// relies on this to leave no subscription behind.
void PlayerProfile::StopListening()
{
    if (!m_listening)
        return;
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
        events->Unsubscribe(this);
    m_listening = false;
}

// Changes only the working blocks. The backups keep the old progress and garage until the next
// commit, so a revert before then brings them back.
void PlayerProfile::ResetProgress()
{
    ResetProgressFields(m_progress.data());
    for (int slot = 0; slot < GarageLayout::kSlotCount; ++slot)
        EmptyGarageSlot(m_garage.data() + GarageLayout::SlotOffset(slot));
}

// Clears both bits of every flag, in the working settings only; neither the backup nor the user
// configuration is written here.
void PlayerProfile::ClearRewards()
{
    std::memset(m_settings.data() + SettingsLayout::kRewardFlags, 0, kRewardFlagCount);
}

// ---- Blocks ----------------------------------------------------------------------------------------

uint8_t* PlayerProfile::GetProgressBlock(uint32_t& size)
{
    // The pointer leads into the working block itself, so what a caller writes through it changes
    // the profile at once but not the backup. The garage and settings blocks are handed out the
    // same way.
    size = uint32_t(m_progress.size());
    return m_progress.data();
}

uint8_t* PlayerProfile::GetGarageBlock(uint32_t& size)
{
    size = uint32_t(m_garage.size());
    return m_garage.data();
}

uint8_t* PlayerProfile::GetSettingsBlock(uint32_t& size)
{
    size = uint32_t(m_settings.size());
    return m_settings.data();
}

void PlayerProfile::CommitSettings()
{
    m_settingsBackup = m_settings;
}

void PlayerProfile::RevertSettings()
{
    m_settings = m_settingsBackup;
}

// The garage is left out and has its own commit, so the two can be kept or undone separately.
void PlayerProfile::CommitProgressAndSettings()
{
    m_settingsBackup = m_settings;
    m_progressBackup = m_progress;
}

void PlayerProfile::CommitGarage()
{
    m_garageBackup = m_garage;
}

// Undoes progress and settings to the last commit without taking back a reward earned since. The
// earned bits must be merged into the backup first, because the backup then overwrites the working
// settings.
void PlayerProfile::RevertKeepingEarnedRewards()
{
    for (int reward = 0; reward < kRewardFlagCount; ++reward)
    {
        const size_t offset = SettingsLayout::kRewardFlags + reward;
        // Only the earned bit crosses over: a working flag of 3 over a backup of 0 gives 1, so the
        // reward stays earned but its switch goes back to off.
        m_settingsBackup[offset] |= uint8_t(m_settings[offset] & kEarnedBit);
    }
    m_settings = m_settingsBackup;
    m_progress = m_progressBackup;
    CommitProgressAndSettings();
}

void PlayerProfile::RevertGarage()
{
    m_garage = m_garageBackup;
    CommitGarage();
}

// ---- Rewards ---------------------------------------------------------------------------------------

uint8_t* PlayerProfile::RewardFlag(int reward)
{
    // Null for a reward without a flag byte, the pickup rewards among them; the callers take null
    // as nothing to change or to read.
    return reward >= 0 && reward < kRewardFlagCount ? &m_settings[SettingsLayout::kRewardFlags + reward] : nullptr;
}

const uint8_t* PlayerProfile::RewardFlag(int reward) const
{
    return reward >= 0 && reward < kRewardFlagCount ? &m_settings[SettingsLayout::kRewardFlags + reward] : nullptr;
}

void PlayerProfile::EarnReward(int reward)
{
    uint8_t* const flag = RewardFlag(reward);
    // A reward already earned returns early, so repeated calls do not write the settings again and
    // again.
    if (flag == nullptr || (*flag & kEarnedBit) != 0)
        return;
    *flag |= kEarnedBit;
    (void)WriteSettings();
}

void PlayerProfile::SwitchRewardOn(int reward)
{
    if (uint8_t* flag = RewardFlag(reward))
        *flag |= kSwitchedOnBit;
}

void PlayerProfile::SwitchRewardOff(int reward)
{
    if (uint8_t* flag = RewardFlag(reward))
        *flag &= uint8_t(~kSwitchedOnBit);
}

// Goes by the switched-on bit alone. For a reward without a flag byte both branches do nothing.
void PlayerProfile::ToggleReward(int reward)
{
    if (IsRewardUnlocked(reward))
        SwitchRewardOff(reward);
    else
        SwitchRewardOn(reward);
}

// Reads the earned bit, whereas IsRewardUnlocked reads the switched-on bit; a reward can pass one
// test and fail the other.
bool PlayerProfile::IsRewardEnabled(int reward) const
{
    const uint8_t* const flag = RewardFlag(reward);
    return flag != nullptr && (*flag & kEarnedBit) != 0;
}

// A reward with a flag byte counts as unlocked while it is switched on. A pickup reward has no
// switch and follows the current era's count, so its answer can change with the era.
bool PlayerProfile::IsRewardUnlocked(int reward) const
{
    if (const uint8_t* flag = RewardFlag(reward))
        return (*flag & kSwitchedOnBit) != 0;
    if (reward < kFirstPickupReward || reward > kLastPickupReward)
        return false;
    // With 25 pickups the first two pickup rewards, needing 10 and 20, are unlocked and the third,
    // needing 30, is not.
    return GetCollectedCount(CurrentEra()) >= kPickupThresholds[reward - kFirstPickupReward];
}

// Every entry is checked on each call, so one call can earn several: 750 miles gives rewards 0 and
// 8. Those already earned cost no further write.
void PlayerProfile::EarnDistanceRewards()
{
    const double miles = double(GetDistanceDriven()) * kMilesPerMetre;
    for (const DistanceReward& entry : kDistanceRewards)
    {
        if (miles >= entry.m_miles)
            EarnReward(entry.m_reward);
    }
}

// ---- Weapons, money and plain fields -----------------------------------------------------------------

void PlayerProfile::UnlockWeapon(int type)
{
    // The range check also guards the shift, which must stay below the width of the 32-bit mask.
    if (type >= 0 && type < kWeaponTypes)
        StoreU32(m_progress.data(), kWeaponMask, LoadU32(m_progress.data(), kWeaponMask) | (1u << type));
}

void PlayerProfile::SetWeaponAmmo(int type, int32_t count)
{
    if (type >= 0 && type < kWeaponTypes)
        StoreI32(m_progress.data(), kAmmunition + 4 * size_t(type), count);
}

bool PlayerProfile::IsWeaponUnlocked(int type) const
{
    if (type < 0 || type >= kWeaponTypes)
        return false;
    // The reward overrides the answer without touching the mask, so switching it off shows the
    // weapons really unlocked.
    if (IsRewardUnlocked(kAllWeaponsReward))
        return true;
    return (LoadU32(m_progress.data(), kWeaponMask) >> type & 1u) != 0;
}

int32_t PlayerProfile::GetWeaponAmmo(int type) const
{
    if (type < 0 || type >= kWeaponTypes)
        return 0;
    // As with the weapons, the stored count is kept underneath and returns once the reward is
    // switched off.
    if (IsRewardUnlocked(kInfiniteAmmoReward))
        return kUnlimitedAmmo;
    return LoadI32(m_progress.data(), kAmmunition + 4 * size_t(type));
}

int32_t PlayerProfile::GetMoney() const
{
    return LoadI32(m_progress.data(), kMoney);
}

void PlayerProfile::SetMoney(int32_t amount)
{
    // An amount below zero is stored as 0 and one above kMaxMoney as kMaxMoney.
    StoreI32(m_progress.data(), kMoney, std::clamp(amount, 0, kMaxMoney));
}

int32_t PlayerProfile::GetCopDifficulty() const
{
    return m_settings[SettingsLayout::kCopDifficulty];
}

void PlayerProfile::SetCopDifficulty(int32_t difficulty)
{
    // Kept as the camera choice is: an options page left without accepting does not undo it.
    const auto value = uint8_t(std::clamp(difficulty, 0, kMaxCopDifficulty));
    // Both copies get the value before the write, so RevertSettings brings back the new difficulty
    // rather than the old.
    m_settings[SettingsLayout::kCopDifficulty] = value;
    m_settingsBackup[SettingsLayout::kCopDifficulty] = value;
    (void)WriteSettings();
}

float PlayerProfile::GetDistanceDriven() const
{
    return LoadF32(m_progress.data(), kDistance);
}

void PlayerProfile::SetDistanceDriven(float metres)
{
    StoreF32(m_progress.data(), kDistance, metres);
}

int PlayerProfile::GetLevelIndex() const
{
    return LoadI32(m_progress.data(), kLevelIndex);
}

void PlayerProfile::SetLevelIndex(int index)
{
    StoreI32(m_progress.data(), kLevelIndex, index);
}

int32_t PlayerProfile::GetGarageIndex() const
{
    return LoadI32(m_progress.data(), kGarageIndex);
}

void PlayerProfile::SetGarageIndex(int32_t index)
{
    StoreI32(m_progress.data(), kGarageIndex, index);
}

uint32_t PlayerProfile::GetStoryStage() const
{
    return LoadU32(m_progress.data(), kStoryStage);
}

void PlayerProfile::SetStoryStage(uint32_t stage)
{
    StoreU32(m_progress.data(), kStoryStage, stage);
}

bool PlayerProfile::IsStoryComplete() const
{
    return m_progress[kCompletion] != 0;
}

void PlayerProfile::SetStoryComplete(bool complete)
{
    m_progress[kCompletion] = complete ? 1 : 0;
}

// ---- Missions --------------------------------------------------------------------------------------

bool PlayerProfile::GetMissionRecord(uint32_t id, uint32_t& record) const
{
    const int position = FindMissionPosition(id);
    // The record is set to 0 for an unknown mission, so the caller's variable is defined even when
    // the result is false.
    record = position < 0 ? 0 : LoadU32(m_progress.data(), kMissionRecords + 4 * size_t(position));
    return position >= 0;
}

bool PlayerProfile::GetMissionStatus(uint32_t id, uint32_t& status) const
{
    // The stored count is capped so that the search stays inside the entry table whatever number
    // the block holds. Each entry starts with the mission's id, followed by its status.
    const uint32_t count = std::min(LoadU32(m_progress.data(), kProgressCount), kMaxProgressEntries);
    for (uint32_t entry = 0; entry < count; ++entry)
    {
        const size_t offset = kProgressEntries + size_t(entry) * kProgressEntryBytes;
        if (LoadU32(m_progress.data(), offset) == id)
        {
            status = LoadU32(m_progress.data(), offset + 4);
            return true;
        }
    }
    status = 0;
    return false;
}

void PlayerProfile::SetMissionRecord(uint32_t id, uint32_t record)
{
    const int position = FindMissionPosition(id);
    // An id without a position is dropped silently.
    if (position >= 0)
        StoreU32(m_progress.data(), kMissionRecords + 4 * size_t(position), record);
}

int PlayerProfile::GetMissionGrade(uint32_t id) const
{
    const int position = FindMissionGradeField(id);
    if (position < 0)
        return 0;
    // Four grades share a byte, two bits each. Position 6 is in byte 6 / 4 = 1, shifted by 2 * (6
    // % 4) = 4.
    return m_progress[kMissionGrades + size_t(position) / 4] >> (2 * (position % 4)) & kGradeMask;
}

void PlayerProfile::SetMissionGrade(uint32_t id, int grade)
{
    const int position = FindMissionGradeField(id);
    if (position < 0)
        return;
    uint8_t& byte = m_progress[kMissionGrades + size_t(position) / 4];
    const int shift = 2 * (position % 4);
    // Clears the old two bits before setting the new ones, leaving the other three grades of the
    // byte alone. Only the grade's low two bits are kept, so 3 is the highest that can be stored.
    byte = uint8_t((byte & ~(kGradeMask << shift)) | ((grade & kGradeMask) << shift));
}

int PlayerProfile::GetExtraMissionGrade(uint32_t id) const
{
    const int field = FindExtraMissionField(id);
    if (field < 0)
        return 0;
    // These grades are packed into one 16-bit word instead of the byte table: field 3 sits at bits
    // 6 and 7.
    return LoadU16(m_progress.data(), kExtraGrades) >> (2 * field) & kGradeMask;
}

void PlayerProfile::SetExtraMissionGrade(uint32_t id, int grade)
{
    const int field = FindExtraMissionField(id);
    if (field < 0)
        return;
    const int shift = 2 * field;
    const uint16_t bits = LoadU16(m_progress.data(), kExtraGrades);
    StoreU16(m_progress.data(), kExtraGrades,
             uint16_t((bits & ~(kGradeMask << shift)) | ((grade & kGradeMask) << shift)));
}

// ---- Collected pickups -----------------------------------------------------------------------------

int PlayerProfile::CurrentEra()
{
    // Without a level list the era counts as 0, the same as kEraThen.
    const LevelList* const levels = GetService<LevelList>(EService_LevelList);
    return levels != nullptr && levels->GetEra() != LevelList::kEraThen ? 1 : 0;
}

int PlayerProfile::GetCollectedCount(int era) const
{
    // The cap keeps every walk over the list within its kMaxPickups entries, even if the count
    // byte holds more.
    return std::min<int>(m_progress[PickupCountOffset(era)], int(kMaxPickups));
}

bool PlayerProfile::HasCollectedPickup(int32_t id, int32_t subId) const
{
    // Only the current era's list is searched, and both numbers of the pair must match.
    const int era = CurrentEra();
    const size_t list = PickupListOffset(era);
    const int count = GetCollectedCount(era);
    for (int i = 0; i < count; ++i)
    {
        const size_t entry = list + size_t(i) * kPickupEntryBytes;
        if (LoadI32(m_progress.data(), entry) == id && LoadI32(m_progress.data(), entry + 4) == subId)
            return true;
    }
    return false;
}

// Appends to the message and ends it again each time. A null text adds nothing, and a long one is
// cut so that the last unit stays free for the terminator.
void PlayerProfile::AppendText(const char16_t* text)
{
    for (; text != nullptr && *text != 0 && m_messageLength < kMessageUnits - 1; ++text)
        m_message[m_messageLength++] = *text;
    m_message[m_messageLength] = 0;
}

bool PlayerProfile::StartAutosaveWithNotice()
{
    AutosaveTrigger* const autosave = GetService<AutosaveTrigger>(EService_AutosaveTrigger);
    return autosave != nullptr && autosave->StartWithNotice();
}

// Records a pickup for the current era and builds the message to show. It does not look for the
// pair in the list, so a caller that must not count one twice asks HasCollectedPickup first. The
// returned text is the profile's own buffer, which the next call overwrites.
const char16_t* PlayerProfile::AddCollectedPickup(int32_t id, int32_t subId)
{
    const int era = CurrentEra();
    const int count = GetCollectedCount(era);
    m_messageLength = 0;
    m_message[0] = 0;
    // A full list takes no further entry and leaves the count alone; only the fixed text is
    // returned.
    if (count >= int(kMaxPickups))
    {
        AppendText(u"50/50");
        return m_message;
    }
    // The new entry goes right after the last one, at index count, before the count is raised to
    // include it.
    const size_t entry = PickupListOffset(era) + size_t(count) * kPickupEntryBytes;
    StoreI32(m_progress.data(), entry, id);
    StoreI32(m_progress.data(), entry + 4, subId);
    const int collected = count + 1;
    m_progress[PickupCountOffset(era)] = uint8_t(collected);

    char progress[16];
    std::snprintf(progress, sizeof(progress), "%d/50 ", collected);
    // The progress text is plain ASCII, so widening it unit by unit is enough; the zeroed array
    // supplies the terminator.
    char16_t wide[16] = {};
    for (size_t i = 0; progress[i] != 0; ++i)
        wide[i] = char16_t(progress[i]);
    AppendText(wide);
    const TextTableSlots* const texts = GetService<TextTableSlots>(EService_TextTableSlots);
    if (texts != nullptr)
        AppendText(texts->GetText(kGenericTextSlot, kPickupTextId));
    if (collected % kPickupMilestoneStep == 0)
    {
        AppendText(u"\n\n");
        // The tenth pickup takes index 10 / 10 - 1 = 0 and text 10, the thirtieth index 2 and text
        // 12. The id table needs an entry for every ten pickups up to the cap.
        if (texts != nullptr)
            AppendText(texts->GetText(kGenericTextSlot, kPickupMilestoneTextIds[collected / kPickupMilestoneStep - 1]));
    }
    // An equality test, so health is set only by the pickup that reaches 10 in this era, not by
    // later ones. Without a world, player or character the pickup still counts.
    if (collected == kPickupThresholds[0])
    {
        GameWorld* const world = GetService<GameWorld>(EWorldService_GameWorld);
        PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
        if (CharacterInterface* character = player != nullptr ? player->GetCharacter() : nullptr)
            character->SetHealth(kPickupHealth);
    }
    return m_message;
}

// ---- Controls and settings -------------------------------------------------------------------------

UiActionDefinitions* PlayerProfile::GetActionMap() const
{
    return GetService<UiActionDefinitions>(EService_InputActionMap);
}

bool PlayerProfile::LoadBindingFiles(int deviceKind)
{
    UiActionDefinitions* const map = GetActionMap();
    return map != nullptr && InputActionMap::LoadBindingFilesOfKind(*map, deviceKind);
}

void PlayerProfile::CaptureControllerSettings()
{
    // Copies the live bindings into the working settings only, so RevertSettings undoes it until
    // CommitSettings is called; without an action map the settings keep their table.
    if (const UiActionDefinitions* map = GetActionMap())
        std::memcpy(m_settings.data() + SettingsLayout::kBindingTable, map->GetBindingTable(),
                    SettingsLayout::kBindingTableSize);
}

bool PlayerProfile::ResetControlsToDefaults(int deviceKind)
{
    const bool parsed = LoadBindingFiles(deviceKind);
    // Done even if the files did not load, so the settings hold whatever bindings the action map
    // has now.
    CaptureControllerSettings();
    return parsed;
}

void PlayerProfile::ApplyMusicSettings()
{
    // The music plays by the profile's volumes; whoever plays by them hears of the change at once.
    MusicProfile& music = MusicProfile::Get();
    // A reference into the shared music profile: the volumes change in place, and must both be set
    // before NotifyChanged tells the listeners.
    MusicVolumeOptions& volumes = music.GetSettings().m_volumes;
    volumes.m_musicPercent = m_settings[SettingsLayout::kMusicVolume];
    volumes.m_effectsPercent = m_settings[SettingsLayout::kEffectsVolume];
    music.NotifyChanged();
}

void PlayerProfile::KeepDefaultCamera(int32_t camera)
{
    // Stored in the working and the backup settings, so leaving the options page without accepting
    // does not undo it.
    StoreU32(m_settings.data(), SettingsLayout::kCameraMode, uint32_t(camera));
    StoreU32(m_settingsBackup.data(), SettingsLayout::kCameraMode, uint32_t(camera));
    (void)WriteSettings();
}

bool PlayerProfile::WriteSettings()
{
    // Counts attempts, whether or not the write succeeds.
    ++m_settingsWrites;
    return m_userConfig.Write();
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<PlayerProfile>, EService_PlayerProfile); }};
