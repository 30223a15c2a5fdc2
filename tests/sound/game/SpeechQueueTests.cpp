// The speech queue on the recording audio device: codes one after another on every fifth step once
// the last has ended, the era's half of the table, and silence for volume 0.
#include "core/registry/ServiceTable.h"
#include "sound/SoundVoice.h"
#include "sound/game/SpeechQueue.h"
#include "tests/sound/SoundSystemFixture.h"
#include "tests/sound/vehicle/VehicleSoundTestBlocks.h"
#include "tests/support/ServiceRegistryScope.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/// The speech table: the past half's bank 0 is slot 6 at volume `pastVolume`, the present half's
/// bank 0 and 1 are slots 7 and 6 at 80 %.
std::vector<uint8_t> MakeSpeechData(int8_t pastVolume)
{
    std::vector<uint8_t> data(GameSoundData::kHeaderBytes, 0);
    std::memcpy(data.data(), "GS33", 4);
    // The offset is taken while the data is just the header, so the table starts directly behind
    // it.
    PutValue<uint32_t>(data, SpeechQueue::kTableField, uint32_t(data.size()));
    const size_t past = data.size();
    // Filling with 0xFF makes each 16-bit bank slot not written below read as -1.
    data.resize(past + 2 * SpeechQueue::kHalfBytes, 0xFF);
    PutValue<int16_t>(data, past, 6);
    data[past + SpeechQueue::kVolumeOffset] = uint8_t(pastVolume);
    const size_t present = past + SpeechQueue::kHalfBytes;
    PutValue<int16_t>(data, present, 7);
    PutValue<int16_t>(data, present + 2, 6);
    data[present + SpeechQueue::kVolumeOffset] = 80;
    return data;
}

class SpeechQueueTest : public ::testing::Test
{
protected:
    SpeechQueueTest()
    {
        // No call hands the queue a sound system, so the registry entry has to be in place before
        // a test starts speech.
        SetService<SoundSystem>(EService_SoundSystem, m_sound.m_system.get());
        EXPECT_TRUE(m_sound.Register(6, std::vector<TestSound>(3)));
        EXPECT_TRUE(m_sound.Register(7, std::vector<TestSound>(3)));
    }
    ~SpeechQueueTest() override
    {
        // The queue lets go while the sound system is still registered and alive; the registry
        // entry is cleared after that.
        m_queue.Detach();
        SetService<SoundSystem>(EService_SoundSystem, nullptr);
    }
    /// The bank and sound playing, or (-1, -1).
    std::pair<int, int> Playing() const
    {
        const Voice* const voice = m_queue.GetHandle().GetVoice();
        return voice != nullptr ? std::pair<int, int>{voice->GetBank(), voice->GetSound()} : std::pair<int, int>{-1, -1};
    }

    ServiceRegistryScope m_registry;
    SoundSystemFixture m_sound;
    SpeechQueue m_queue;
};
} // namespace

TEST_F(SpeechQueueTest, CodesPlayInTurnOnCounterOneOnceTheLastHasEnded)
{
    const std::vector<uint8_t> data = MakeSpeechData(100);
    m_queue.Attach(GameSoundData(data.data(), uint32_t(data.size())), 1);
    // The high hex digit picks the bank and the low one the sound: 0x02 is bank 0, slot 7, sound
    // 2, and 0x11 is bank 1, slot 6, sound 1.
    const int32_t codes[] = {0x02, -1, 0x11};
    m_queue.Start(codes, 3);
    EXPECT_EQ(Playing(), (std::pair<int, int>{7, 2}));
    m_queue.Update(1);
    // Start took the first of the three codes itself, which leaves two waiting.
    EXPECT_EQ(m_queue.GetRemaining(), 2) << "the first still plays";
    // Ends the first sound by hand, as though it had run out. The queue gives its handle out as
    // const, hence the cast.
    const_cast<SoundHandle&>(m_queue.GetHandle()).Stop();
    m_queue.Update(2);
    EXPECT_EQ(m_queue.GetRemaining(), 2) << "only counter 1 moves the queue";
    m_queue.Update(1);
    EXPECT_EQ(Playing(), (std::pair<int, int>{-1, -1})) << "a negative code is silence";
    m_queue.Update(1);
    // The silent code used up a whole turn, so the third code had to wait for the next counter 1.
    EXPECT_EQ(Playing(), (std::pair<int, int>{6, 1}));
    ASSERT_NE(m_queue.GetHandle().GetVoice(), nullptr);
    EXPECT_FLOAT_EQ(m_queue.GetHandle().GetVoice()->GetVolume(), 0.8f);
    EXPECT_EQ(m_queue.GetRemaining(), 0);
}

TEST_F(SpeechQueueTest, SpeechOfVolumeZeroIsNeverHeard)
{
    const std::vector<uint8_t> data = MakeSpeechData(0);
    m_queue.Attach(GameSoundData(data.data(), uint32_t(data.size())), 0);
    const int32_t codes[] = {0x00, 0x01};
    m_queue.Start(codes, 2);
    // Counter 1 comes at steps 1 and 6, two turns, which is enough to drain both codes. The check
    // stands before the update so that the first pass covers what Start did.
    for (int step = 0; step < 10; ++step)
    {
        EXPECT_FALSE(m_queue.GetHandle().IsPlaying()) << step;
        m_queue.Update(step % 5);
    }
    EXPECT_EQ(m_queue.GetRemaining(), 0);
}
