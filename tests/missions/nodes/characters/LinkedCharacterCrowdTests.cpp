// Mission characters linked into the world among each other: one moving with its weapon out now and
// then says a phrase, one standing, dead or unarmed never does; of two walking crossing paths, the
// one stepped later keeps clear of the one stepped before it in the same step.
#include "missions/nodes/characters/CharacterMoveNodes.h"
#include "sound/game/CharacterSoundBank.h"
#include "tests/missions/nodes/characters/LinkedCharacterFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr int kCrowdStep = 4;

/// Counts the phrases of category 1 each speaker is asked for.
class MissionSpeechRecorder final : public CharacterSoundBank
{
public:
    MissionSpeechRecorder() : CharacterSoundBank(nullptr) {}
    int32_t Say(const CharacterInterface* speaker, int32_t category) override
    {
        if (category == 1)
            m_speakers.push_back(speaker);
        return -1;
    }
    int Count(const CharacterInterface* speaker) const
    {
        int count = 0;
        for (const CharacterInterface* said : m_speakers)
            count += said == speaker ? 1 : 0;
        return count;
    }
    std::vector<const CharacterInterface*> m_speakers;
};

std::vector<MissionPropertySpec> WalkKeys(int32_t character, int32_t path)
{
    return {ActorProperty("Character", character), ActorProperty("Path", path),
            ScalarProperty("Start Path Parameter", 0.0f), ScalarProperty("End Path Parameter", 1.0f),
            EnumProperty("Speed Type", 1)};
}

enum ESpeaker
{
    ESpeaker_ArmedWalker,
    ESpeaker_Standing,
    ESpeaker_Dead,
    ESpeaker_UnarmedWalker,
};

struct SpeechCase
{
    const char* m_name;
    ESpeaker m_speaker;
    bool m_speaks;
};

class LinkedSpeechTest : public LinkedAnimatedCharacterTest, public ::testing::WithParamInterface<SpeechCase>
{
};

TEST_P(LinkedSpeechTest, OnlyACharacterMovingReadyToFightSpeaks)
{
    // The character walks a path (strafing at the other character, which draws its weapon, or
    // plainly), or stands with its weapon drawn.
    const SpeechCase& c = GetParam();
    MissionSpeechRecorder voices;
    ServiceTable[EService_CharacterSoundBank] = &voices;
    std::vector<MissionPropertySpec> walk = WalkKeys(0, 1);
    if (c.m_speaker != ESpeaker_UnarmedWalker)
        walk.push_back(ActorProperty("Target Strafe And Draw Weapon", 2));
    MissionRecordSpec node = c.m_speaker == ESpeaker_Standing
                                 ? NodeRecord("MNTYPE_CHARACTERDRAWWEAPON", {ActorProperty("Character", 0)})
                                 : NodeRecord("MNTYPE_CHARACTERPATHMOVE", walk);
    ASSERT_NE(Build({CharacterAt(0, 0, 0, {EnumProperty("Weapon", 0)}),
                     StraightPathRecord(Vector4{0, 0, 0, 1}, Vector4{0, 0, 200, 1}), CharacterAt(20, 0, 100)},
                    {node}),
              nullptr);
    LinkActors();
    ::Character* const speaker = Linked(0);
    ASSERT_NE(speaker, nullptr);
    if (c.m_speaker == ESpeaker_Dead)
        Character(0)->SetHealth(0.0f);
    Node(0)->Start();
    for (int i = 0; i < 600 * kCrowdStep && voices.Count(speaker) == 0; ++i)
        WorldTick();
    ServiceTable[EService_CharacterSoundBank] = nullptr;
    EXPECT_EQ(voices.Count(speaker) > 0, c.m_speaks);
}

INSTANTIATE_TEST_SUITE_P(Speakers, LinkedSpeechTest,
                         ::testing::Values(SpeechCase{"armed_walker", ESpeaker_ArmedWalker, true},
                                           SpeechCase{"standing", ESpeaker_Standing, false},
                                           SpeechCase{"dead", ESpeaker_Dead, false},
                                           SpeechCase{"unarmed_walker", ESpeaker_UnarmedWalker, false}),
                         CaseName<SpeechCase>);

TEST_F(LinkedAnimatedCharacterTest, TwoWalkersOnCrossingPathsKeepClearOfEachOther)
{
    // Walking at the same pace, the first a step ahead: they would meet at the crossing at the
    // origin. The second keeps clear of the first, whose capsule is in the table when it steps.
    ASSERT_NE(Build({CharacterAt(0, 0, -7.6f), CharacterAt(-8, 0, 0),
                     StraightPathRecord(Vector4{0, 0, -7.6f, 1}, Vector4{0, 0, 12, 1}),
                     StraightPathRecord(Vector4{-8, 0, 0, 1}, Vector4{12, 0, 0, 1})},
                    {NodeRecord("MNTYPE_CHARACTERPATHMOVE", WalkKeys(0, 2)),
                     NodeRecord("MNTYPE_CHARACTERPATHMOVE", WalkKeys(1, 3))}),
              nullptr);
    LinkActors();
    ASSERT_NE(Linked(0), nullptr);
    ASSERT_NE(Linked(1), nullptr);
    Node(0)->Start();
    Node(1)->Start();
    float nearest = 100.0f;
    for (int i = 0; i < 15 * 120; ++i)
    {
        WorldTick();
        const Vector4 a = Character(0)->GetPosition();
        const Vector4 b = Character(1)->GetPosition();
        nearest = std::fmin(nearest, std::hypot(a.x - b.x, a.z - b.z));
    }
    // The second stops where its step would end within 0.7 m of the first (two capsules touching);
    // it stops a little inside, beside the first one's way, which passes it by unawares.
    EXPECT_GE(nearest, 0.55f);
    EXPECT_GT(Character(0)->GetPosition().z, 4.0f) << "both went on past the crossing";
    EXPECT_GT(Character(1)->GetPosition().x, 4.0f);
}
} // namespace
