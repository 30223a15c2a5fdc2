#include "sound/SoundBank.h"
#include "sound/game/ScriptedSound.h"
#include "tests/sound/SoundSystemFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/// A streamer that accepts every request and counts what it is asked.
class CountingBankSource final : public ScriptedBankSource
{
public:
    // Answering no keeps the bank from ever arriving, so the sound stays unprepared although its
    // request was accepted.
    bool HoldsBank(int32_t) const override { return false; }
    bool RequestBank(int32_t bank) override
    {
        m_requests.push_back(bank);
        return true;
    }
    void ReleaseBank(int32_t bank) override { m_releases.push_back(bank); }

    std::vector<int32_t> m_requests;
    std::vector<int32_t> m_releases;
};

class ScriptedSoundTest : public testing::Test
{
protected:
    ScriptedSoundTest()
    {
        ScriptedBankSource::Install(&m_source);
        m_scripted.SetServices(m_sound.m_system.get(), &m_banks);
    }
    // The installed pointer leads to m_source, so it is withdrawn before the members are
    // destroyed.
    ~ScriptedSoundTest() override { ScriptedBankSource::Install(nullptr); }

    SoundSystemFixture m_sound;
    SoundBank m_banks;
    CountingBankSource m_source;
    ScriptedSound m_scripted;
};

TEST_F(ScriptedSoundTest, PlayingAnUnpreparedSoundReleasesItsBankRequestAndPlaysNothing)
{
    m_scripted.Prepare(120);
    // The request for bank 120 has reached the streamer once after this update.
    m_scripted.Update();
    EXPECT_EQ(m_source.m_requests, (std::vector<int32_t>{120}));
    EXPECT_FALSE(m_scripted.IsPrepared());
    m_scripted.PlayAt(0, 1.0f, Vector4(1.0f, 0.0f, 0.0f, 1.0f), Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(m_scripted.IsPlaying());
    EXPECT_EQ(m_source.m_releases, (std::vector<int32_t>{120}));
    // Forgotten: a second reset gives nothing back again.
    m_scripted.Reset();
    EXPECT_EQ(m_source.m_releases.size(), 1u);
}

TEST_F(ScriptedSoundTest, ABankNeverAskedOfTheStreamerIsNotReleased)
{
    // Play comes without a Prepare, so there is no request for Stop to give back.
    m_scripted.Play(0, 1.0f);
    m_scripted.Stop();
    EXPECT_TRUE(m_source.m_requests.empty());
    EXPECT_TRUE(m_source.m_releases.empty());
}
} // namespace
