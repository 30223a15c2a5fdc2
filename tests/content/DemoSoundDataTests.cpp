// The demo's sound rules on the recording audio device, with the demo's own banks: a car's body
// hitting a wall hard crashes wherever on the body it meets it, the police's
// weapon types sound their shots where they fire, the police unit's sound is a rotor loop, and the
// radio's speech sample n plays sound n & 15 of radio bank n >> 4, each blip at its own pitch; the
// races' bank plays the count's beep and the start tone.
#include "core/registry/ServiceTable.h"
#include "sound/BankImage.h"
#include "sound/GameSoundData.h"
#include "sound/ImpactSounds.h"
#include "sound/SoundVoice.h"
#include "sound/game/AiOneShotSounds.h"
#include "sound/game/PositionalSounds.h"
#include "sound/game/SpeechQueue.h"
#include "tests/sound/SoundSystemFixture.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tools/content/DemoSoundData.h"
#include "vehicles/bodies/VehicleContactFilter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
std::pair<int, int> Playing(const SoundHandle& handle)
{
    const Voice* const voice = handle.GetVoice();
    return voice != nullptr ? std::pair<int, int>{voice->GetBank(), voice->GetSound()} : std::pair<int, int>{-1, -1};
}

class DemoSoundRulesTest : public ::testing::Test
{
protected:
    DemoSoundRulesTest()
    {
        SetService<SoundSystem>(EService_SoundSystem, m_sound.m_system.get());
        std::string error;
        EXPECT_TRUE(DemoSoundData::BuildGameData(m_rules, error)) << error;
        m_banks.resize(DemoSoundData::kBankCount);
        for (int bank = DemoSoundData::kResidentBank; bank < DemoSoundData::kBankCount; ++bank)
        {
            if (bank == DemoSoundData::kPastEraBank || bank == DemoSoundData::kPresentEraBank)
                continue;
            EXPECT_TRUE(DemoSoundData::BuildBankImage(bank, m_banks[size_t(bank)], error)) << error;
            EXPECT_TRUE(m_sound.m_system->RegisterBank(bank, m_banks[size_t(bank)].data(),
                                                       uint32_t(m_banks[size_t(bank)].size())));
        }
    }
    ~DemoSoundRulesTest() override { SetService<SoundSystem>(EService_SoundSystem, nullptr); }
    GameSoundData Rules() const { return GameSoundData(m_rules.data(), uint32_t(m_rules.size())); }

    ServiceRegistryScope m_registry;
    SoundSystemFixture m_sound;
    std::vector<uint8_t> m_rules;
    std::vector<std::vector<uint8_t>> m_banks;
};
} // namespace

TEST_F(DemoSoundRulesTest, ACarsBodyHittingAWallHardCrashesHighOrLowOnTheBodyAndAnythingElseKnocks)
{
    // Surfaces: 1 a car's body low on its box and a building's wall; the codes the vehicles' contact
    // filter gives a car's panel (above its contact height) and its underbody; 3 the pavement. The
    // impact's speed is its impulse's length (a car at 38 km/h into a wall gives about 16000).
    constexpr int32_t kWall = 1;
    constexpr int32_t kPanel = EVehicleContactSurface_Panel;
    constexpr int32_t kUnderbody = EVehicleContactSurface_Underbody;
    constexpr int32_t kPavement = 3;
    const std::pair<int, int> crash{DemoSoundData::kVehicleBank, DemoSoundData::EVehicleSound_Crash};
    const std::pair<int, int> knock{DemoSoundData::kResidentBank, DemoSoundData::kImpactSound};
    struct Case
    {
        int32_t m_a;
        int32_t m_b;
        float m_impulse;
        std::pair<int, int> m_heard;
    };
    const Case cases[] = {
        {1, kWall, 16300.0f, crash},          {kPanel, kWall, 16300.0f, crash},
        {kWall, kPanel, 16300.0f, crash},     {kPanel, kPanel, 8000.0f, crash},
        {kPanel, kWall, 3000.0f, knock},      {kUnderbody, kPavement, 16300.0f, knock},
        {kPanel, kPavement, 16300.0f, knock},
    };
    for (const Case& c : cases)
    {
        ImpactSounds impacts;
        impacts.Attach(Rules());
        impacts.Play(
            ImpactRecord{c.m_a, c.m_b, Vector4{0.0f, 1.0f, 0.0f, 1.0f}, Vector4{0.0f, 0.0f, c.m_impulse, 0.0f}, 0.0f});
        EXPECT_EQ(Playing(impacts.GetHandle(0)), c.m_heard) << c.m_a << " on " << c.m_b << " at " << c.m_impulse;
        impacts.StopAll();
    }
}

TEST_F(DemoSoundRulesTest, ThePolicesWeaponTypesSoundTheirShotsWhereTheyFire)
{
    PositionalSounds sounds;
    sounds.Attach(Rules());
    const Vector4 at{3.0f, 0.0f, 4.0f, 1.0f};
    for (const int32_t type : {0, 4, 5, 7, 10, 12, 1})
    {
        sounds.PlayAltCue(at, type);
        const bool police = type != 1;
        const bool heavy = type == 5 || type == 12;
        const int shot = heavy ? DemoSoundData::EVehicleSound_HeavyShot : DemoSoundData::EVehicleSound_Shot;
        const std::pair<int, int> expected =
            police ? std::pair<int, int>{DemoSoundData::kVehicleBank, shot} : std::pair<int, int>{-1, -1};
        EXPECT_EQ(Playing(sounds.GetCueHandle(0)), expected) << "weapon type " << type;
        sounds.StopAll();
    }
}

TEST_F(DemoSoundRulesTest, ThePoliceUnitsSoundIsARotorLoopInBothEras)
{
    BankImageSound table[BankImage::kMaxSounds];
    int count = 0;
    const std::vector<uint8_t>& vehicles = m_banks[DemoSoundData::kVehicleBank];
    ASSERT_TRUE(BankImage::Parse(vehicles.data(), uint32_t(vehicles.size()), table, count));
    ASSERT_GT(count, DemoSoundData::EVehicleSound_Rotor);
    EXPECT_TRUE(table[DemoSoundData::EVehicleSound_Rotor].Loops());
    for (const int era : {0, 1})
    {
        AiOneShotSounds unit;
        unit.Attach(Rules(), era);
        unit.Play(Vector4{0.0f, 20.0f, 0.0f, 1.0f});
        EXPECT_EQ(Playing(unit.GetHandle()),
                  (std::pair<int, int>{DemoSoundData::kVehicleBank, DemoSoundData::EVehicleSound_Rotor}))
            << "era " << era;
        unit.Stop();
    }
}

TEST_F(DemoSoundRulesTest, RadioSampleNPlaysSoundNAnd15OfRadioBankNShiftedFourEachAtItsOwnPitch)
{
    for (const int era : {0, 1})
    {
        SpeechQueue speech;
        speech.Attach(Rules(), era);
        for (const int32_t sample : {0, 26, 70, 95})
        {
            speech.Start(&sample, 1);
            EXPECT_EQ(Playing(speech.GetHandle()),
                      (std::pair<int, int>{DemoSoundData::kFirstRadioBank + (sample >> 4), sample & 15}))
                << "era " << era << " sample " << sample;
            speech.Stop();
        }
        speech.Detach();
    }
    // Every blip is its own tone: the 96 sample buffers all differ.
    std::set<std::vector<uint8_t>> blips;
    for (int bank = DemoSoundData::kFirstRadioBank; bank < DemoSoundData::kBankCount; ++bank)
    {
        BankImageSound table[BankImage::kMaxSounds];
        int count = 0;
        const std::vector<uint8_t>& image = m_banks[size_t(bank)];
        ASSERT_TRUE(BankImage::Parse(image.data(), uint32_t(image.size()), table, count));
        ASSERT_EQ(count, DemoSoundData::kRadioSoundsPerBank);
        for (int n = 0; n < count; ++n)
            blips.emplace(image.begin() + table[n].m_offset, image.begin() + table[n].m_offset + table[n].m_bytes);
    }
    EXPECT_EQ(blips.size(), size_t(DemoSoundData::kRadioBankCount * DemoSoundData::kRadioSoundsPerBank));
}

TEST_F(DemoSoundRulesTest, TheRaceBankPlaysTheCountsBeepAndTheLongerStartToneAndTheFreeBankHoldsNone)
{
    BankImageSound table[BankImage::kMaxSounds];
    int count = -1;
    const std::vector<uint8_t>& race = m_banks[size_t(DemoSoundData::kRaceBank)];
    ASSERT_TRUE(BankImage::Parse(race.data(), uint32_t(race.size()), table, count));
    ASSERT_EQ(count, 2);
    EXPECT_FALSE(table[DemoSoundData::kRaceBeepSound].Loops());
    EXPECT_FALSE(table[DemoSoundData::kRaceGoSound].Loops());
    EXPECT_GT(table[DemoSoundData::kRaceGoSound].m_bytes, table[DemoSoundData::kRaceBeepSound].m_bytes);
    for (const int sound : {DemoSoundData::kRaceBeepSound, DemoSoundData::kRaceGoSound})
    {
        SoundHandle handle;
        handle.Play(DemoSoundData::kRaceBank, sound, 1.0f, 1.0f);
        EXPECT_EQ(Playing(handle), (std::pair<int, int>{DemoSoundData::kRaceBank, sound})) << sound;
        handle.Stop();
    }
    // The free bank keeps its place in the file without sounds, and its slot registers.
    const std::vector<uint8_t>& free = m_banks[size_t(DemoSoundData::kFreeBank)];
    ASSERT_TRUE(BankImage::Parse(free.data(), uint32_t(free.size()), table, count));
    EXPECT_EQ(count, 0);
}
