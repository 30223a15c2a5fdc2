// The positional sounds on the recording audio device: the variations in their cyclic order, the
// missing variation, the delayed cue and the object sounds.
#include "core/registry/ServiceTable.h"
#include "sound/SoundVoice.h"
#include "sound/game/PositionalSounds.h"
#include "tests/sound/SoundSystemFixture.h"
#include "tests/sound/game/PositionalSoundData.h"
#include "tests/sound/vehicle/VehicleSoundTestBlocks.h"
#include "tests/support/ServiceRegistryScope.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int kBank = 3;

std::vector<uint8_t> MakePositionalData()
{
    // The mask has only bit 5 set, so the object record covers that one kind.
    return MakePositionalSoundData(kBank, {7, 8}, uint64_t(1) << 5);
}

class PositionalSoundsTest : public ::testing::Test
{
protected:
    PositionalSoundsTest()
    {
        SetService<SoundSystem>(EService_SoundSystem, m_sound.m_system.get());
        // Seven sounds, because the data names the indices 0 to 6: four variations, the delayed
        // cue and two object sounds.
        EXPECT_TRUE(m_sound.Register(kBank, std::vector<TestSound>(7)));
        m_sounds.Attach(GameSoundData(m_data.data(), uint32_t(m_data.size())));
    }
    ~PositionalSoundsTest() override
    {
        // Playing sounds are stopped while the service is still registered, and only then is the
        // system withdrawn.
        m_sounds.StopAll();
        SetService<SoundSystem>(EService_SoundSystem, nullptr);
    }
    /// Plays the id once and answers the sound its voice took, stopping it again.
    int PlayOnce(int32_t id)
    {
        m_sounds.PlayAt(Vector4{1.0f, 0.0f, 2.0f, 1.0f}, id);
        // Takes the first handle that has a voice. This is the new sound only because each call
        // stops what it started, and -1 means that the id played nothing.
        for (int n = 0; n < PositionalSounds::kHandles; ++n)
            if (const Voice* voice = m_sounds.GetHandle(n).GetVoice())
            {
                const int sound = voice->GetSound();
                // Without this stop the next call could find the old voice and report its sound
                // again. GetHandle gives const access only, hence the cast.
                const_cast<SoundHandle&>(m_sounds.GetHandle(n)).Stop();
                return sound;
            }
        return -1;
    }

    ServiceRegistryScope m_registry;
    SoundSystemFixture m_sound;
    // Declared before m_sounds, so the attached bytes are there first and outlive it.
    std::vector<uint8_t> m_data = MakePositionalData();
    PositionalSounds m_sounds;
};
} // namespace

TEST_F(PositionalSoundsTest, VariationsFollowTheCyclicOrderAndTheTwentyFirstStartsItAgain)
{
    ASSERT_EQ(m_sounds.GetCount(), 2u);
    std::vector<int> heard;
    // One play more than the order is long, so the last one shows the return to its start.
    for (int n = 0; n < 21; ++n)
        heard.push_back(PlayOnce(7));
    std::vector<int> expected(std::begin(PositionalSounds::kVariationOrder), std::end(PositionalSounds::kVariationOrder));
    expected.push_back(PositionalSounds::kVariationOrder[0]);
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(PlayOnce(99), -1) << "an unknown id plays nothing";
}

TEST_F(PositionalSoundsTest, AMissingVariationPlaysTheFirstAndTheDelayedCueFollowsNinetyStepsLater)
{
    // The order starts 0, 1, 0, 3, 2: the fifth play asks for variation 2, which id 8 lacks.
    std::vector<int> heard;
    for (int n = 0; n < 5; ++n)
        heard.push_back(PlayOnce(8));
    // The fifth play falls back to sound 0 and not to a neighbouring variation.
    EXPECT_EQ(heard, (std::vector<int>{0, 1, 0, 3, 0}));

    // Runs one step short of the delay. With a delay of 90 that is 89 updates, the last with
    // counter 3, so the update with counter 4 below continues the cycle as the ninetieth.
    for (int step = 0; step < PositionalSounds::kDelaySteps - 1; ++step)
        m_sounds.Update(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, step % 5);
    EXPECT_FALSE(m_sounds.GetDelayedHandle(0).IsPlaying());
    m_sounds.Update(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, 4);
    ASSERT_TRUE(m_sounds.GetDelayedHandle(0).IsPlaying());
    EXPECT_EQ(m_sounds.GetDelayedHandle(0).GetVoice()->GetSound(), 4);
    // The entry's byte 14 holds 50 percent.
    EXPECT_FLOAT_EQ(m_sounds.GetDelayedHandle(0).GetVoice()->GetVolume(), 0.5f);
    // Five plays each asked for a delayed cue, and stopping their voices in PlayOnce did not
    // cancel the waiting ones. Index 2 is the third and last one kept.
    EXPECT_TRUE(m_sounds.GetDelayedHandle(2).IsPlaying()) << "three records were kept; the later plays found none free";
}

TEST(PositionalSoundsOnFoot, OffAVehicleTheIdsVehicleContextCuePlaysAtItsPitch)
{
    ServiceRegistryScope registry;
    SoundSystemFixture sound;
    SetService<SoundSystem>(EService_SoundSystem, sound.m_system.get());
    ASSERT_TRUE(sound.Register(kBank, std::vector<TestSound>(7)));
    // Id 7's vehicle-context cue: sound 6 at 70 %, pitch 1.5; id 8 has none (bank slot none).
    std::vector<uint8_t> data = MakePositionalData();
    // The block begins with the vehicle cue bytes, so the first entry, id 7, starts right behind
    // them and id 8 follows one entry size later.
    const uint32_t entries = GameSoundData(data.data(), uint32_t(data.size())).Word(PositionalSounds::kPositionalBlock) +
                             PositionalSounds::kVehicleCueBytes;
    // Byte 11 of an entry is the cue's sound, byte 12 its volume in percent and byte 32 its pitch.
    // They are changed before Attach.
    data[entries + 11] = 6;
    data[entries + 12] = 70;
    PutValue<float>(data, entries + 32, 1.5f);
    data[entries + PositionalSounds::kEntryBytes + 11] = 0xFF;
    PositionalSounds sounds;
    sounds.Attach(GameSoundData(data.data(), uint32_t(data.size())));
    // Id 8 goes first, while cue handle 0 is still unused. After id 7 the handle would be playing
    // and the check would prove nothing.
    sounds.PlayVehicleSound(Vector4{1.0f, 0.0f, 2.0f, 1.0f}, 8);
    EXPECT_FALSE(sounds.GetCueHandle(0).IsPlaying()) << "no cue sound";
    sounds.PlayVehicleSound(Vector4{1.0f, 0.0f, 2.0f, 1.0f}, 7);
    const Voice* const voice = sounds.GetCueHandle(0).GetVoice();
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->GetSound(), 6);
    EXPECT_FLOAT_EQ(voice->GetVolume(), 0.7f);
    EXPECT_FLOAT_EQ(voice->GetPitch(), 1.5f);
    sounds.StopAll();
    SetService<SoundSystem>(EService_SoundSystem, nullptr);
}
