// The sound device settings of the user configuration reach the sound banks: a stored device the
// sound system does not list is replaced by the first listed one (or the default device without
// any), and the device, rate, reverb switch and channel count are what the banks select with.
#include "core/input/InputService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "game/codec/ProfileChecksums.h"
#include "game/codec/ProfileLayout.h"
#include "game/profile/PlayerProfile.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "platform/null/NullParts.h"
#include "platform/null/RecordingAudioDevice.h"
#include "sound/SoundBank.h"
#include "sound/SoundSystem.h"
#include "sound/music/MusicProfile.h"
#include "tests/support/NullPlatformScope.h"
#include "tests/support/world/DataReportCapture.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <cstring>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The memory file system is keyed by this full host path, so the file the test adds has to stand
// exactly here for the profile to find it when it initialises.
const std::string kDeviceConfigPath = "/home/player/Documents/My Games/Tamsol Pelorand/Config.QVRUser";

// The null audio system given a call log stands for a machine with one listed device, index 0. The
// default-constructed one stands for a machine that lists none, so the same stored index can be
// tried against both.
PlatformParts PartsListingDevices(bool oneDevice)
{
    PlatformParts parts = MakeNullParts();
    parts.m_audio = oneDevice ? std::make_unique<NullAudioSystem>(std::make_shared<AudioCallLog>())
                              : std::make_unique<NullAudioSystem>();
    return parts;
}

// `m_stored` is the byte put into the configuration file. `m_kept` is the index expected
// afterwards, both in the profile's settings block and in the sound banks. An index of -1 means
// the default device.
struct SoundDeviceCase
{
    const char* m_name;
    bool m_oneDevice;
    int8_t m_stored;
    int8_t m_kept;
};

// Member order matters here: the platform is declared first, so it is in place before the banks
// and the files are built and is torn down after them.
class ProfileSoundDeviceTest : public testing::TestWithParam<SoundDeviceCase>
{
protected:
    ProfileSoundDeviceTest() { LevelData::Get().Reset(); }
    ~ProfileSoundDeviceTest() override
    {
        // The service table holds a plain pointer to the banks. A destructor body runs before the
        // members are destroyed, so clearing the entry here keeps the table from pointing at a
        // freed object.
        SetService<SoundBank>(EService_SoundBank, nullptr);
        LevelData::Get().Reset();
    }

    // GoogleTest sets the parameter before it constructs the fixture, which is why GetParam() can
    // already be used in a member initialiser.
    NullPlatformScope m_platform{PartsListingDevices(GetParam().m_oneDevice)};
    std::unique_ptr<SoundBank> m_banks = std::make_unique<SoundBank>();
    MemoryHostFileSystem m_files;
};

// The test writes a valid file with changed sound settings, lets the profile read it, then starts
// the banks and compares the index at both ends.
TEST_P(ProfileSoundDeviceTest, TheStoredDeviceSettingsAreKeptListedAndReachTheBanks)
{
    SetService<SoundBank>(EService_SoundBank, m_banks.get());
    PlayerProfile profile(&m_files);
    // Starting from the 3320 default bytes keeps the other fields valid, so the edits below are
    // the sole difference from a default file.
    std::vector<uint8_t> config(profile.GetDefaultSettings(), profile.GetDefaultSettings() + 3320);
    config[SettingsLayout::kSoundDevice] = uint8_t(GetParam().m_stored);
    StoreU32(config.data(), SettingsLayout::kSampleRate, 22050);
    StoreU16(config.data(), SettingsLayout::kChannels, 32);
    config[SettingsLayout::kEax] = 0;
    // The checksum goes in last because it covers the bytes edited above; a later edit would make
    // the file one that is refused.
    StoreU32(config.data(), 0, ComputeUserConfigChecksum(config.data(), 3320));
    ASSERT_TRUE(m_files.AddFile(kDeviceConfigPath, config));

    profile.Initialise();
    uint32_t size = 0;
    // The block holds raw bytes, so the cast restores the sign: 0xFF reads as -1 and not as 255.
    EXPECT_EQ(int8_t(profile.GetSettingsBlock(size)[SettingsLayout::kSoundDevice]), GetParam().m_kept);
    // The banks select the device with the profile's settings when they start.
    DataReportCapture reports;   // the test has no bank file
    (void)m_banks->Initialise("AUDIO:SOUNDS\\NONE.GSD");
    EXPECT_EQ(m_banks->GetDeviceIndex(), GetParam().m_kept);
    const SoundSystem* const system = GetService<SoundSystem>(EService_SoundSystem);
    // This has to be an ASSERT, since the pointer is dereferenced below.
    ASSERT_NE(system, nullptr);
    if (GetParam().m_oneDevice)
    {
        EXPECT_EQ(system->GetChannelCount(), 32) << "the stored channel count";
    }
}

// With one listed device, a stored 3 is outside the list and becomes 0, while -1 stays as it is.
// With no device listed, even a stored 0 has nothing to name and becomes -1.
INSTANTIATE_TEST_SUITE_P(Devices, ProfileSoundDeviceTest,
                         testing::Values(SoundDeviceCase{"ListedDeviceKept", true, 0, 0},
                                         SoundDeviceCase{"DefaultDeviceKept", true, -1, -1},
                                         SoundDeviceCase{"UnlistedDeviceBecomesTheFirst", true, 3, 0},
                                         SoundDeviceCase{"WithoutDevicesTheDefault", false, 0, -1}),
                         [](const testing::TestParamInfo<SoundDeviceCase>& entry) {
                             // GoogleTest builds the test name from this text, so names must be
                             // unique and hold just letters, digits and underscores.
                             return std::string(entry.param.m_name);
                         });

/// Counts the profile's music callbacks.
class CountingMusicListener final : public MusicProfileListener
{
public:
    // The volume is read inside the callback, so the captured number shows what a listener finds
    // at that moment and not what is there once ApplySettings has returned.
    void OnMusicProfileChanged() override
    {
        ++m_calls;
        m_musicPercent = MusicProfile::Get().GetSettings().m_volumes.m_musicPercent;
    }
    int m_calls = 0;
    // The test never sets -1, so a callback that does not come cannot pass for a real volume.
    int m_musicPercent = -1;
};

TEST(ProfileMusicTest, AppliedSettingsHandTheMusicVolumesToTheMusicListenersAtOnce)
{
    LevelData::Get().Reset();
    NullPlatformScope platform{MakeNullParts()};
    MemoryHostFileSystem files;
    PlayerProfile profile(&files);
    profile.Initialise();
    // The music profile is shared beyond this test, so its volumes are saved here and put back at
    // the end.
    const MusicVolumeOptions kept = MusicProfile::Get().GetSettings().m_volumes;
    CountingMusicListener listener;
    // The listener joins after Initialise, so the count covers the ApplySettings call alone.
    ASSERT_TRUE(MusicProfile::Get().AddListener(&listener));
    uint32_t size = 0;
    uint8_t* const settings = profile.GetSettingsBlock(size);
    settings[SettingsLayout::kMusicVolume] = 35;
    settings[SettingsLayout::kEffectsVolume] = 80;
    profile.ApplySettings();
    // The listener lives on the stack and must be taken off the list before it goes out of scope.
    MusicProfile::Get().RemoveListener(&listener);
    EXPECT_EQ(listener.m_calls, 1);
    EXPECT_EQ(listener.m_musicPercent, 35) << "set before the listeners hear";
    EXPECT_EQ(MusicProfile::Get().GetSettings().m_volumes.m_effectsPercent, 80);
    MusicProfile::Get().GetSettings().m_volumes = kept;
    LevelData::Get().Reset();
}
TEST(ProfileInputTest, AppliedSettingsGiveTheInputServiceTheStoredMouseSensitivity)
{
    LevelData::Get().Reset();
    NullPlatformScope platform{MakeNullParts()};
    MemoryHostFileSystem files;
    PlayerProfile profile(&files);
    profile.Initialise();
    InputService input;
    InputService* const saved = GetService<InputService>(EService_InputService);
    // The local input service stands in the table for the loop, and the saved one has to go back
    // before `input` is destroyed.
    SetService<InputService>(EService_InputService, &input);
    // Each value differs from the one before it, so a sensitivity left over from the previous
    // round fails the comparison.
    for (const float sensitivity : {0.5f, 1.5f, 1.0f})
    {
        uint32_t size = 0;
        uint8_t* const settings = profile.GetSettingsBlock(size);
        // The float sits at a byte offset in the block, so it is copied bytewise, which needs no
        // alignment.
        std::memcpy(settings + SettingsLayout::kSensitivity, &sensitivity, sizeof sensitivity);
        profile.ApplySettings();
        EXPECT_FLOAT_EQ(input.GetMouseSensitivity(), sensitivity);
    }
    SetService<InputService>(EService_InputService, saved);
    LevelData::Get().Reset();
}
} // namespace
