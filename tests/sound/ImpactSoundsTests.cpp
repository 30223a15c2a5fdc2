// The impact sounds on the recording audio device: rules by surface pair and speed, the rest after
// an impact, the sliding sound that follows its contacts and fades once they stop.
#include "core/registry/ServiceTable.h"
#include "sound/ImpactSounds.h"
#include "sound/SoundVoice.h"
#include "tests/sound/SoundSystemFixture.h"
#include "tests/sound/vehicle/VehicleSoundTestBlocks.h"
#include "tests/support/ServiceRegistryScope.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
// Drives impact and sliding sounds through a real SoundSystem, using game data built byte by byte
// in memory. The fixture registers the bank the rules name, puts the sound system in the service
// table and attaches the data. The tests then feed contacts with Play and move time on with
// Update, one call per step. Results are read back from the impact handles and sliding slots, so a
// wrong rule match shows up as a wrong sound number or a voice that should not be there.
constexpr int kBank = 2;

/// Game data with the impact rules (surfaces A, B, speeds, sound) and one sliding rule for
/// surfaces 5 against 6 between measures 0.5 and 10, sound 3 at full volume.
std::vector<uint8_t> MakeImpactData()
{
    // The header starts zeroed and only the fields for the two rule lists are filled in. Each
    // list's count and offset are written just before its records are appended, because the offset
    // is the size of the data at that moment.
    std::vector<uint8_t> data(GameSoundData::kHeaderBytes, 0);
    std::memcpy(data.data(), "GS33", 4);
    // A readable form of an impact rule, not its layout in the data: the loop below places each
    // field by hand in a 32-byte record, where the highest speed comes well before the lowest.
    // Surfaces are bit masks, so surface 2 is the bit 1 << 2.
    struct Rule
    {
        uint64_t m_a;
        uint64_t m_b;
        int32_t m_lowest;
        int32_t m_highest;
        uint8_t m_sound;
    };
    // The first two rules share a surface pair and differ only in speed range, so speed alone
    // picks between sounds 0 and 1. The third uses bit 63, the last one a 64-bit mask can hold.
    const Rule rules[] = {{uint64_t(1) << 1, uint64_t(1) << 2, 10, 100, 0},
                          {uint64_t(1) << 1, uint64_t(1) << 2, 101, 1000, 1},
                          {uint64_t(1) << 63, uint64_t(1) << 63, 0, 1000, 2}};
    PutValue<uint32_t>(data, 4, 3);
    PutValue<uint32_t>(data, 8, uint32_t(data.size()));
    for (const Rule& rule : rules)
    {
        const size_t at = data.size();
        data.resize(at + 32, 0);
        PutValue<uint64_t>(data, at, rule.m_a);
        PutValue<uint64_t>(data, at + 8, rule.m_b);
        PutValue<float>(data, at + 16, 1.0f);
        PutValue<int32_t>(data, at + 20, rule.m_highest);
        PutValue<int16_t>(data, at + 24, int16_t(kBank));
        data[at + 26] = rule.m_sound;
        data[at + 27] = 100;
        PutValue<int32_t>(data, at + 28, rule.m_lowest);
    }
    PutValue<uint32_t>(data, 12, 1);
    PutValue<uint32_t>(data, 16, uint32_t(data.size()));
    const size_t at = data.size();
    data.resize(at + 32, 0);
    PutValue<uint64_t>(data, at, uint64_t(1) << 5);
    PutValue<uint64_t>(data, at + 8, uint64_t(1) << 6);
    PutValue<float>(data, at + 16, 1.0f);
    PutValue<float>(data, at + 20, 0.5f);
    PutValue<float>(data, at + 24, 10.0f);
    PutValue<int16_t>(data, at + 28, int16_t(kBank));
    data[at + 30] = 3;
    data[at + 31] = 100;
    return data;
}

// The speed lies along x alone, so the velocity's length is the number passed in. The default
// sliding measure of 0 is below the sliding rule's lower bound of 0.5.
ImpactRecord Contact(int32_t a, int32_t b, float speed, float sliding = 0.0f, float x = 0.0f)
{
    return ImpactRecord{a, b, Vector4{x, 0.0f, 5.0f, 1.0f}, Vector4{speed, 0.0f, 0.0f, 0.0f}, sliding};
}

class ImpactSoundsTest : public ::testing::Test
{
protected:
    ImpactSoundsTest()
    {
        SetService<SoundSystem>(EService_SoundSystem, m_sound.m_system.get());
        std::vector<TestSound> sounds(4);
        sounds[3].m_loop = 0;
        EXPECT_TRUE(m_sound.Register(kBank, sounds));
        m_impacts.Attach(GameSoundData(m_data.data(), uint32_t(m_data.size())));
    }
    // The handles are stopped here, while m_sound still exists. The service entry is cleared too,
    // since it points into m_sound, which is destroyed after this body.
    ~ImpactSoundsTest() override
    {
        m_impacts.Reset();
        for (int n = 0; n < ImpactSounds::kImpactHandles; ++n)
            const_cast<SoundHandle&>(m_impacts.GetHandle(n)).Stop();
        SetService<SoundSystem>(EService_SoundSystem, nullptr);
    }
    /// The sounds the impact handles play, by handle.
    std::vector<int> Playing() const
    {
        std::vector<int> sounds;
        for (int n = 0; n < ImpactSounds::kImpactHandles; ++n)
            if (const Voice* voice = m_impacts.GetHandle(n).GetVoice())
                sounds.push_back(voice->GetSound());
        return sounds;
    }
    // The second argument runs from 0 to 4 and begins at 0 again in each call, so repeated
    // Steps(1) calls pass 0 every time.
    void Steps(int count)
    {
        for (int n = 0; n < count; ++n)
            m_impacts.Update(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, n % 5);
    }

    ServiceRegistryScope m_registry;
    SoundSystemFixture m_sound;
    // Declared before m_impacts, so the bytes behind the attached data outlive it.
    std::vector<uint8_t> m_data = MakeImpactData();
    ImpactSounds m_impacts;
};
} // namespace

TEST_F(ImpactSoundsTest, RulesMatchEitherWayRoundByTheirSpeedsAndAFollowingImpactWaitsFourSteps)
{
    // Surface 64 has no bit in the masks and -1 is no surface, so both stay silent, as do speeds
    // that are not finite. Surfaces 1 and 1 fail because the rule needs 2 on the other side.
    const struct
    {
        int32_t m_a;
        int32_t m_b;
        float m_speed;
        int m_sound;   ///< -1: none
    } cases[] = {
        {1, 2, 50.0f, 0},   {2, 1, 50.0f, 0},   {1, 2, 500.0f, 1},  {2, 1, 500.5f, 1},
        {1, 2, 5.0f, -1},   {1, 1, 50.0f, -1},  {63, 63, 5.0f, 2},  {64, 64, 5.0f, -1},
        {-1, 2, 50.0f, -1}, {1, 2, std::numeric_limits<float>::infinity(), -1},
        {1, 2, std::numeric_limits<float>::quiet_NaN(), -1},
    };
    for (const auto& c : cases)
    {
        // No Update runs between cases, so the rest begun by one case's sound cannot run down by
        // itself; each case needs this fresh start.
        m_impacts.Attach(GameSoundData(m_data.data(), uint32_t(m_data.size())));
        for (int n = 0; n < ImpactSounds::kImpactHandles; ++n)
            const_cast<SoundHandle&>(m_impacts.GetHandle(n)).Stop();
        m_impacts.Play(Contact(c.m_a, c.m_b, c.m_speed));
        EXPECT_EQ(Playing(), c.m_sound < 0 ? std::vector<int>{} : std::vector<int>{c.m_sound})
            << c.m_a << " " << c.m_b << " " << c.m_speed;
    }

    // Pitch 1.0 rests four steps: a second impact within them is silent, one after is heard.
    m_impacts.Attach(GameSoundData(m_data.data(), uint32_t(m_data.size())));
    m_impacts.Play(Contact(1, 2, 50.0f));
    EXPECT_EQ(m_impacts.GetCooldown(), 4);
    // Three of the four steps pass, leaving one, so the next contact is still silent although its
    // speed of 60 fits the rule.
    Steps(3);
    m_impacts.Play(Contact(2, 1, 60.0f));
    EXPECT_EQ(Playing().size(), 1u) << "within four steps";
    Steps(1);
    m_impacts.Play(Contact(2, 1, 60.0f));
    EXPECT_EQ(Playing().size(), 2u) << "after four steps";
}

TEST_F(ImpactSoundsTest, ASlideKeepsOneSoundWhileItsContactsStayCloseAndFadesTenStepsAfterTheLast)
{
    // Contacts 0.5 m apart each step at speed 505: target volume 1.0 × min(1, 500 × 0.002) = 1.
    for (int step = 0; step < 20; ++step)
    {
        // The surfaces come in the opposite order to the rule's 5 and 6. No impact rule covers
        // them, so only the slide can sound.
        m_impacts.Play(Contact(6, 5, 505.0f, 2.0f, 0.5f * float(step)));
        Steps(1);
    }
    int sliding = 0;
    for (int n = 0; n < ImpactSounds::kSlidingSlots; ++n)
        sliding += m_impacts.GetSliding(n).m_handle.IsPlaying() ? 1 : 0;
    EXPECT_EQ(sliding, 1) << "one sound for the whole slide";
    const SlidingSound& slide = m_impacts.GetSliding(ImpactSounds::kSlidingSlots - 1);
    EXPECT_NEAR(slide.m_current, 0.2f, 1e-5f) << "rising by 0.01 a step";
    EXPECT_FLOAT_EQ(slide.m_position.x, 9.5f);
    ASSERT_NE(slide.m_handle.GetVoice(), nullptr);
    EXPECT_NEAR(slide.m_handle.GetVoice()->GetVolume(), 0.2f, 1e-5f);
    // The loop's last step was the first after the last contact.
    Steps(8);
    // Nine steps since the last contact: one in the loop and eight here.
    EXPECT_TRUE(slide.m_handle.IsPlaying());
    Steps(1);
    EXPECT_FALSE(slide.m_handle.IsPlaying()) << "ten steps after the last contact";

    // A measure outside the rule's bounds slides nothing.
    m_impacts.Play(Contact(5, 6, 505.0f, 20.0f));
    // Surfaces and speed are those of the slide above; only the measure differs, 20 against an
    // upper bound of 10.
    EXPECT_FALSE(slide.m_handle.IsPlaying());
}
