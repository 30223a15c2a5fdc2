/*
 * Checks which reverb settings reach a recording audio device, and when. Each test drives one
 * SoundEnvironment bound to the fixture's sound system, compares its requested and applied
 * settings, and counts reverb calls in the device log. Step pairs an environment update with the
 * sound system's tick, so calls are counted after both have run.
 */
#include "sound/game/SoundEnvironment.h"
#include "tests/sound/SoundSystemFixture.h"
#include <cstring>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class SoundEnvironmentTest : public testing::Test
{
protected:
    SoundEnvironmentTest() { m_environment.SetSoundSystem(m_sound.m_system.get()); }

    size_t ReverbsSent() { return m_sound.m_log->Count(EAudioCall_SetReverb); }
    /// A world step that sends (counter 0), with the sound system's tick after it.
    void Step(int counter)
    {
        m_environment.Update(Vector4(0.0f, 0.0f, 0.0f, 1.0f), counter);
        m_sound.Tick();
    }

    SoundSystemFixture m_sound;
    SoundEnvironment m_environment;
};

/// A game data image holding only a default environment block, cut `cut` bytes short.
std::vector<uint8_t> ImageWithDefault(int32_t preset, float level, uint32_t cut = 0)
{
    std::vector<uint8_t> image(GameSoundData::kHeaderBytes + 16, 0);
    std::memcpy(image.data(), "GS33", 4);
    const uint32_t offset = GameSoundData::kHeaderBytes;
    // The header holds the block's offset at byte 68. The block starts right behind the header
    // with the preset, then the level, then eight bytes left zero.
    std::memcpy(image.data() + 68, &offset, 4);
    std::memcpy(image.data() + offset, &preset, 4);
    std::memcpy(image.data() + offset + 4, &level, 4);
    // A cut of 4 leaves 12 of the block's 16 bytes. Preset and level are still whole, so it is the
    // length that makes the block unusable.
    image.resize(image.size() - cut);
    return image;
}

TEST_F(SoundEnvironmentTest, TheDefaultIsAppliedAtOnceAndACutBlockGivesNone)
{
    const std::vector<uint8_t> image = ImageWithDefault(3, 0.3f);
    m_environment.LoadDefault(GameSoundData(image.data(), uint32_t(image.size())));
    EXPECT_EQ(m_environment.GetApplied().m_preset, 3);
    EXPECT_FLOAT_EQ(m_environment.GetApplied().m_values[0], 0.3f);
    EXPECT_EQ(m_environment.GetRequested(), m_environment.GetApplied());
    const std::vector<uint8_t> cut = ImageWithDefault(3, 0.3f, 4);
    m_environment.LoadDefault(GameSoundData(cut.data(), uint32_t(cut.size())));
    EXPECT_EQ(m_environment.GetApplied(), SoundEnvironment::Setting{});
}

TEST_F(SoundEnvironmentTest, TheSameSettingTwiceIsSentOnceAndReappliedAfterThePauseMenu)
{
    m_environment.LoadDefault(GameSoundData());
    // Ticking before the count keeps calls caused by the default out of the comparison.
    m_sound.Tick();
    const size_t before = ReverbsSent();
    m_environment.Set(5, 0.8f, 0.0f, 0.0f);
    Step(1);
    EXPECT_EQ(ReverbsSent(), before) << "only on the fifth step";
    Step(0);
    const size_t once = ReverbsSent();
    EXPECT_GT(once, before);
    m_environment.Set(5, 0.8f, 0.0f, 0.0f);
    Step(0);
    EXPECT_EQ(ReverbsSent(), once);
    EXPECT_EQ(m_environment.GetApplied().m_preset, 5);

    m_environment.Disable();
    EXPECT_EQ(m_environment.GetApplied().m_preset, -1);
    m_sound.Tick();
    const size_t afterMenu = ReverbsSent();
    EXPECT_GT(afterMenu, once);
    // Disable turned the applied preset to -1, yet the request for preset 5 survives and is
    // applied again without a new Set.
    Step(0);
    EXPECT_GT(ReverbsSent(), afterMenu);
    EXPECT_EQ(m_environment.GetApplied().m_preset, 5);
}
} // namespace
