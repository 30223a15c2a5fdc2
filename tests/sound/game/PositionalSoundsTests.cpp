// The positional sounds on the recording audio device: the variations in their cyclic order, the
// missing variation, the delayed cue and the object sounds.
#include "core/registry/ServiceTable.h"
#include "sound/SoundVoice.h"
#include "sound/game/PositionalSounds.h"
#include "tests/sound/SoundSystemFixture.h"
#include "tests/sound/vehicle/VehicleSoundTestBlocks.h"
#include "tests/support/ServiceRegistryScope.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int kBank = 3;

/// Id 7 plays sounds 0-3 as its variations (id 8 the same with variation 2 missing) and sound 4
/// 90 steps later; object kind 5 plays sounds 5 and 6.
std::vector<uint8_t> MakePositionalData()
{
    std::vector<uint8_t> data(GameSoundData::kHeaderBytes, 0);
    std::memcpy(data.data(), "GS33", 4);
    PutValue<uint32_t>(data, PositionalSounds::kPositionalCount, 2);
    PutValue<uint32_t>(data, PositionalSounds::kPositionalBlock, uint32_t(data.size()));
    data.resize(data.size() + PositionalSounds::kVehicleCueBytes, 0xFF);
    for (const int8_t id : {int8_t(7), int8_t(8)})
    {
        const size_t at = data.size();
        data.resize(at + PositionalSounds::kEntryBytes, 0);
        PutValue<int16_t>(data, at, int16_t(kBank));
        data[at + 2] = uint8_t(id);
        for (size_t n = 0; n < 4; ++n)
        {
            data[at + 3 + n] = uint8_t(n);
            data[at + 7 + n] = 100;
            PutValue<float>(data, at + 16 + 4 * n, 1.0f + 0.25f * float(n));
        }
        if (id == 8)
            data[at + 5] = PositionalSounds::kNoVariation;
        data[at + 13] = 4;
        data[at + 14] = 50;
        PutValue<float>(data, at + 36, 1.0f);
        data[at + 40] = 0xFF;
    }
    PutValue<uint32_t>(data, PositionalSounds::kObjectCount, 1);
    PutValue<uint32_t>(data, PositionalSounds::kObjectBlock, uint32_t(data.size()));
    const size_t at = data.size();
    data.resize(at + PositionalSounds::kObjectBytes, 0);
    PutValue<uint64_t>(data, at, uint64_t(1) << 5);
    for (size_t n = 0; n < 4; ++n)
    {
        PutValue<float>(data, at + 8 + 4 * n, 1.0f);
        data[at + 24 + n] = n < 2 ? uint8_t(5 + n) : 0xFF;
        data[at + 28 + n] = 100;
    }
    PutValue<int16_t>(data, at + 32, int16_t(kBank));
    return data;
}

class PositionalSoundsTest : public ::testing::Test
{
protected:
    PositionalSoundsTest()
    {
        SetService<SoundSystem>(EService_SoundSystem, m_sound.m_system.get());
        EXPECT_TRUE(m_sound.Register(kBank, std::vector<TestSound>(7)));
        m_sounds.Attach(GameSoundData(m_data.data(), uint32_t(m_data.size())));
    }
    ~PositionalSoundsTest() override
    {
        m_sounds.StopAll();
        SetService<SoundSystem>(EService_SoundSystem, nullptr);
    }
    /// Plays the id once and answers the sound its voice took, stopping it again.
    int PlayOnce(int32_t id)
    {
        m_sounds.PlayAt(Vector4{1.0f, 0.0f, 2.0f, 1.0f}, id);
        for (int n = 0; n < PositionalSounds::kHandles; ++n)
            if (const Voice* voice = m_sounds.GetHandle(n).GetVoice())
            {
                const int sound = voice->GetSound();
                const_cast<SoundHandle&>(m_sounds.GetHandle(n)).Stop();
                return sound;
            }
        return -1;
    }

    ServiceRegistryScope m_registry;
    SoundSystemFixture m_sound;
    std::vector<uint8_t> m_data = MakePositionalData();
    PositionalSounds m_sounds;
};
} // namespace

TEST_F(PositionalSoundsTest, VariationsFollowTheCyclicOrderAndTheTwentyFirstStartsItAgain)
{
    ASSERT_EQ(m_sounds.GetCount(), 2u);
    std::vector<int> heard;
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
    EXPECT_EQ(heard, (std::vector<int>{0, 1, 0, 3, 0}));

    for (int step = 0; step < PositionalSounds::kDelaySteps - 1; ++step)
        m_sounds.Update(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, step % 5);
    EXPECT_FALSE(m_sounds.GetDelayedHandle(0).IsPlaying());
    m_sounds.Update(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, 4);
    ASSERT_TRUE(m_sounds.GetDelayedHandle(0).IsPlaying());
    EXPECT_EQ(m_sounds.GetDelayedHandle(0).GetVoice()->GetSound(), 4);
    EXPECT_FLOAT_EQ(m_sounds.GetDelayedHandle(0).GetVoice()->GetVolume(), 0.5f);
    EXPECT_TRUE(m_sounds.GetDelayedHandle(2).IsPlaying()) << "three records were kept; the later plays found none free";
}
