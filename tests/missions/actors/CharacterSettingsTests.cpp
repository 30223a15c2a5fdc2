// A mission character's settings over a real character manager and police response: what the
// police keep of it while it is linked and registered, and what it keeps across unlink and link.
#include "ai/pursuit/police/PoliceResponseService.h"
#include "missions/actors/CharacterActor.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/world/BlipManager.h"
#include "tests/characters/entity/CharacterWorldFixture.h"
#include "tests/missions/actors/ActorFixtures.h"
#include "tests/support/world/LeastSpooler.h"
#include "world/GameWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
/// The player, whose starting health scales the health a mission gives its character.
class HalfHealthPlayer final : public PlayerObject
{
public:
    float GetStartingHealth() const override { return 0.5f; }
};

class CharacterSettingsTest : public CharacterWorldTest
{
protected:
    void SetUp() override
    {
        CharacterWorldTest::SetUp();
        ServiceTable[EService_SpoolableResourceManager] = &m_spooler;
        ServiceTable[EWorldService_PoliceResponse] = static_cast<PoliceResponse*>(&m_police);
        // The mission system is made last, once the spooler and the police are in their slots.
        m_missions = std::make_unique<MissionSystemService>();
    }
    void TearDown() override
    {
        // The missions go before the slots are cleared, so that whatever their actors let go of on
        // the way out can still reach the police and the spooler.
        m_missions.reset();
        ServiceTable[EWorldService_PoliceResponse] = nullptr;
        ServiceTable[EService_SpoolableResourceManager] = nullptr;
        CharacterWorldTest::TearDown();
    }
    /// The actor of a mission's one character with the flags.
    CharacterActor* MakeActor(uint32_t flags)
    {
        MissionSpec spec;
        spec.m_id = 23;
        spec.m_actors = {CharacterRecord(uint32_t(kPersonType), {FlagsProperty(flags)})};
        MissionInstance* const mission = ActivateMission(*m_missions, spec, m_data);
        // Null stands for a mission that did not activate, a missing instance or a world object
        // that was not made, so one check in the test covers all three.
        if (mission == nullptr)
            return nullptr;
        auto* const instance = static_cast<CharacterInstance*>(mission->Actors().GetInstance(0));
        return instance != nullptr ? static_cast<CharacterActor*>(instance->CreateWorldObject()) : nullptr;
    }

    LeastSpooler m_spooler;
    PoliceResponseService m_police;
    std::unique_ptr<MissionSystemService> m_missions;
    // A member and not a local of MakeActor, so the buffers last until TearDown has let go of the
    // missions.
    std::vector<std::vector<uint8_t>> m_data;
};
} // namespace

TEST_F(CharacterSettingsTest, FelonyGainedWhileLinkedUnitValueOptionAndRegistrationSurviveUnlinkAndLink)
{
    CharacterActor* const actor = MakeActor(1u | CharacterInstance::EFlag_Offender);
    ASSERT_NE(actor, nullptr);
    ASSERT_TRUE(actor->Link());
    Character* const first = actor->GetLinkedCharacter();
    ASSERT_TRUE(m_police.IsOffender(first)) << "registered as it links";

    // While linked the felony is the police's: what they raise is the character's, and what the
    // mission sets reaches them.
    m_police.SetFelony(first, 0.6f, 0);
    // The 0.6 was given to the police alone, so reading it from the actor shows that a linked
    // actor asks them instead of answering from its own copy.
    EXPECT_FLOAT_EQ(actor->GetFelony(0), 0.6f);
    actor->SetFelony(0.3f, 1);
    EXPECT_FLOAT_EQ(m_police.GetOffenderFelony(first, 1), 0.3f);
    // Both are set while a character is linked, yet they must belong to the actor: 0.25 and 7 are
    // read back after a second link.
    actor->SetUnitValue(0.25f);
    actor->SetOptionByte(7);

    // Unlinking has to read the felony before the character leaves the police's list; the other
    // way round, the 0.6 that only they were given would be lost.
    actor->Unlink();
    // From here on the old character pointer serves only as a key for the lookup.
    EXPECT_FALSE(m_police.IsOffender(first));
    EXPECT_FLOAT_EQ(actor->GetFelony(0), 0.6f) << "kept from the police as it unlinked";
    EXPECT_FLOAT_EQ(actor->GetFelony(1), 0.3f);
    // The police's entry is for a linked character and ends with the link, while the actor's own
    // registration stays. It is what gets the next character registered.
    EXPECT_TRUE(actor->IsOffenderRegistered());

    ASSERT_TRUE(actor->Link());
    Character* const again = actor->GetLinkedCharacter();
    ASSERT_TRUE(m_police.IsOffender(again)) << "registered again";
    EXPECT_FLOAT_EQ(m_police.GetOffenderFelony(again, 0), 0.6f);
    EXPECT_FLOAT_EQ(m_police.GetOffenderFelony(again, 1), 0.3f);
    EXPECT_FLOAT_EQ(actor->GetUnitValue(), 0.25f);
    EXPECT_EQ(actor->GetOptionByte(), 7);
    actor->Unlink();
}

TEST_F(CharacterSettingsTest, ACharacterNotRegisteredKeepsItsFelonyAwayFromThePolice)
{
    CharacterActor* const actor = MakeActor(1u);
    ASSERT_NE(actor, nullptr);
    ASSERT_TRUE(actor->Link());
    EXPECT_FALSE(m_police.IsOffender(actor->GetLinkedCharacter()));
    // Felony alone registers nobody: the 0.4 stays with the actor and the police still count no
    // offenders.
    actor->AddFelony(0.4f, 0);
    EXPECT_FLOAT_EQ(actor->GetFelony(0), 0.4f);
    EXPECT_EQ(m_police.GetOffenderCount(), 0u);
    actor->Unlink();
}

TEST_F(CharacterSettingsTest, ThePlayersHealthIsScaledByThePlayersHealthFactor)
{
    GameWorld world;
    HalfHealthPlayer player;
    world.SetPlayer(&player);
    // The player is reached through the world in this slot, so both are in place before the actor
    // is made. The slot is cleared again before these locals go out of scope.
    ServiceTable[EWorldService_GameWorld] = &world;
    CharacterActor* const actor = MakeActor(CharacterInstance::EFlag_Player);
    ASSERT_NE(actor, nullptr);
    // The result shows the order of the steps: clamping first gives 1.5 * 0.5 = 0.75, while
    // halving first would give 1.0, which the limit of 1.5 would leave alone.
    actor->SetHealth(2.0f);
    EXPECT_FLOAT_EQ(actor->GetHealth(), 0.75f) << "clamped to 1.5, then halved";
    ServiceTable[EWorldService_GameWorld] = nullptr;
    world.ClearPlayer();
}

TEST_F(CharacterSettingsTest, ALinkedMissionCharacterIsOnTheAimTargetsUntilItUnlinks)
{
    BlipManager blips;
    blips.Initialise();
    ServiceTable[EWorldService_BlipManager] = static_cast<BlipManagerService*>(&blips);
    constexpr int32_t kCharacters = 0;
    CharacterActor* const actor = MakeActor(1u);
    ASSERT_NE(actor, nullptr);
    // Making the actor adds no target; the entry stands for the linked character and so lasts from
    // link to unlink.
    EXPECT_EQ(blips.GetTargetCount(kCharacters), 0u);
    ASSERT_TRUE(actor->Link());
    ASSERT_EQ(blips.GetTargetCount(kCharacters), 1u);
    TargetableObject* const target = blips.GetTarget(kCharacters, 0);
    ASSERT_NE(target, nullptr) << "the aim reads it";
    EXPECT_EQ(target->GetTargetCharacter(), actor->GetLinkedCharacter());
    EXPECT_TRUE(target->IsTargetActive());
    actor->Unlink();
    EXPECT_EQ(blips.GetTargetCount(kCharacters), 0u) << "the entry goes at unlink";
    // Cleared only after the unlink, which takes the entry out of this manager.
    ServiceTable[EWorldService_BlipManager] = nullptr;
}
