// The sounds of running particle effects: an effect with an entry sounds at its place as loud as
// its strongest emitter and follows it; two of one kind apart sound twice, close together once; an
// effect gone is silenced at the next counter 1.
#include "core/registry/ServiceTable.h"
#include "sound/SoundVoice.h"
#include "sound/game/EffectSounds.h"
#include "tests/sound/SoundSystemFixture.h"
#include "tests/support/ServiceRegistryScope.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// The smoke entry names this bank, and the fixture registers its sounds under the same number, so
// the two must stay equal.
constexpr int kEffectBank = 6;
constexpr uint32_t kSmokeEffect = 378342100;
// This id has an entry too, but with bank -1, which is a different case from an id that has no
// entry.
constexpr uint32_t kUnheardEffect = 5;

/// Rules with two effect sounds: the smoke (bank 6 sound 1 at 8 %, pitch 0.5) and one whose bank is
/// none.
std::vector<uint8_t> MakeEffectRules()
{
    // The table starts at byte 108, so the buffer is 108 bytes plus two entries. Whatever is not
    // written below stays zero.
    std::vector<uint8_t> rules(108 + 2 * EffectSounds::kEntryBytes, 0);
    PutWord(rules, 0, GameSoundData::kMagic);
    PutWord(rules, EffectSounds::kCountField, 2);
    PutWord(rules, EffectSounds::kTableField, 108);
    uint8_t* entry = rules.data() + 108;
    const int16_t bank = kEffectBank;
    const float pitch = 0.5f;
    // An entry holds the effect id at byte 0, the bank as 16 bits at 4, the sound at 6, the volume
    // in percent at 7 and the pitch at 8.
    std::memcpy(entry, &kSmokeEffect, 4);
    std::memcpy(entry + 4, &bank, 2);
    entry[6] = 1;
    entry[7] = 8;
    std::memcpy(entry + 8, &pitch, 4);
    entry += EffectSounds::kEntryBytes;
    const int16_t none = -1;
    std::memcpy(entry, &kUnheardEffect, 4);
    std::memcpy(entry + 4, &none, 2);
    return rules;
}

/// The effects the test says are running.
class ListedEffects final : public SoundingEffectSource
{
public:
    // Visits the list as it stands at the time of the call, so a test changes what is running by
    // editing m_effects between steps.
    void ForEachEffect(const Visit& visit) const override
    {
        for (const SoundingEffect& effect : m_effects)
            visit(effect);
    }
    std::vector<SoundingEffect> m_effects;
};

class EffectSoundsTest : public ::testing::Test
{
protected:
    EffectSoundsTest()
    {
        // The sound system has to be registered as a service before any step can play through it.
        // The destructor undoes this setup in reverse order.
        SetService<SoundSystem>(EService_SoundSystem, m_sound.m_system.get());
        TestSound loop;
        loop.m_loop = 0;
        // Two sounds are registered because the smoke entry plays sound 1, and a bank with a
        // single sound would only have index 0.
        EXPECT_TRUE(m_sound.Register(kEffectBank, {loop, loop}));
        SoundingEffectSource::Install(&m_running);
        m_sounds.Attach(GameSoundData(m_rules.data(), uint32_t(m_rules.size())));
    }
    ~EffectSoundsTest() override
    {
        // The sounds are reset while the service and the source are still installed. Both pointers
        // lead to members of this fixture, so they are withdrawn before those members are
        // destroyed.
        m_sounds.Reset();
        SoundingEffectSource::Install(nullptr);
        SetService<SoundSystem>(EService_SoundSystem, nullptr);
    }
    // The listener stays at the origin. The test picks the counter itself, so it decides whether a
    // step looks at the effects (0) or silences the ones that are gone (1).
    void Step(int counter) { m_sounds.Update(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, counter); }
    int Playing() const
    {
        int count = 0;
        for (int n = 0; n < EffectSounds::kSlots; ++n)
            count += m_sounds.GetHandle(n).IsPlaying() ? 1 : 0;
        return count;
    }
    const SoundHandle* PlayingHandle() const
    {
        // Answers the first playing slot in index order, or null when nothing plays. The address
        // identifies the slot, so a test can tell a sound that was kept from one started anew.
        for (int n = 0; n < EffectSounds::kSlots; ++n)
            if (m_sounds.GetHandle(n).IsPlaying())
                return &m_sounds.GetHandle(n);
        return nullptr;
    }

    // Declared first and so destroyed last, after the members whose pointers were put in the
    // registry.
    ServiceRegistryScope m_registry;
    SoundSystemFixture m_sound;
    std::vector<uint8_t> m_rules = MakeEffectRules();
    ListedEffects m_running;
    EffectSounds m_sounds;
};
} // namespace

TEST_F(EffectSoundsTest, AnEffectSoundsWhereItIsAndFollowsIt)
{
    ASSERT_EQ(m_sounds.GetCount(), 2u);
    // Three cases at once: an entry with a bank, an entry whose bank is none, and id 99, which has
    // no entry at all. Only the first may sound.
    m_running.m_effects = {{kSmokeEffect, {10.0f, 5.0f, 0.0f, 1.0f}, 10.0f}, {kUnheardEffect, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f},
                           {99, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f}};
    Step(1);
    EXPECT_EQ(Playing(), 0) << "effects are looked at on counter 0 only";
    Step(0);
    ASSERT_EQ(Playing(), 1) << "only the smoke has a sound";
    const SoundHandle* handle = PlayingHandle();
    EXPECT_EQ(handle->GetVoice()->GetBank(), kEffectBank);
    EXPECT_EQ(handle->GetVoice()->GetSound(), 1);
    EXPECT_FLOAT_EQ(handle->GetVoice()->GetPitch(), 0.5f);
    // 8 % times the effect's strength of 10 gives 0.8.
    EXPECT_FLOAT_EQ(handle->GetVoice()->GetVolume(), 0.8f);
    EXPECT_FLOAT_EQ(handle->GetPosition().x, 10.0f);
    // It drifts a metre and thins: the same sound follows, quieter.
    m_running.m_effects[0] = {kSmokeEffect, {11.0f, 5.0f, 0.0f, 1.0f}, 5.0f};
    Step(1);
    Step(0);
    ASSERT_EQ(Playing(), 1);
    // The same address means the moved effect was matched to its old slot, 1 m away, and no second
    // sound was started.
    EXPECT_EQ(PlayingHandle(), handle);
    EXPECT_FLOAT_EQ(handle->GetPosition().x, 11.0f);
    // The strength fell from 10 to 5, so 8 % of it is now 0.4.
    EXPECT_FLOAT_EQ(handle->GetVoice()->GetVolume(), 0.4f);
}

TEST_F(EffectSoundsTest, TwoEffectsApartSoundTwiceAndCloseTogetherOnce)
{
    m_running.m_effects = {{kSmokeEffect, {0.0f, 0.0f, 0.0f, 1.0f}, 10.0f}, {kSmokeEffect, {20.0f, 0.0f, 0.0f, 1.0f}, 10.0f}};
    Step(0);
    EXPECT_EQ(Playing(), 2);
    Step(1);
    // The second effect is now 1 m from the first and nothing is left at 20 m, so the sound there
    // is no longer renewed by the step with counter 0.
    m_running.m_effects = {{kSmokeEffect, {0.0f, 0.0f, 0.0f, 1.0f}, 10.0f}, {kSmokeEffect, {1.0f, 0.0f, 0.0f, 1.0f}, 10.0f}};
    Step(0);
    Step(1);
    EXPECT_EQ(Playing(), 1) << "the second within 2.5 m shares the first one's sound; the far one is gone";
}

TEST_F(EffectSoundsTest, AVanishedEffectsSoundStopsAtTheNextCounterOne)
{
    m_running.m_effects = {{kSmokeEffect, {0.0f, 0.0f, 0.0f, 1.0f}, 10.0f}};
    Step(0);
    Step(1);
    ASSERT_EQ(Playing(), 1);
    m_running.m_effects.clear();
    // Counter 0 comes last on purpose: even a look that no longer finds the effect leaves its
    // sound playing until the following counter 1.
    for (int counter : {2, 3, 4, 0})
    {
        Step(counter);
        EXPECT_EQ(Playing(), 1) << counter;
    }
    Step(1);
    EXPECT_EQ(Playing(), 0);
}
