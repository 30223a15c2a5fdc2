// Health and damage: the player's shots, the invulnerability reward, death reactions, the health
// clamp, vehicle hits and what a corpse still takes.
#include "control/player/PlayerSeams.h"
#include "tests/support/sound/RecordingCharacterVoices.h"
#include "tests/characters/entity/CharacterWorldFixture.h"
#include "tests/physics/queries/RayQueryTestScene.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"
#include "world/PickupKinds.h"
#include "world/seams/PresentationSeams.h"
#include "vehicle_use/weapons/ShotDescription.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
/// A profile with every reward of a mask unlocked.
class RewardProfile final : public PlayerProfileAccess
{
public:
    explicit RewardProfile(uint32_t mask) : m_mask(mask) {}
    // Bit n of the mask stands for reward n, so 1u << 4 unlocks reward 4 alone. The index has to
    // lie within 0 to 31, as a shift outside the width of the mask is undefined.
    bool IsRewardUnlocked(int32_t reward) const override { return ((m_mask >> reward) & 1u) != 0; }

private:
    uint32_t m_mask;
};

// Puts a recording sound bank into the service table, so a test can count the phrases asked and
// the voices stopped beside the health itself. The table holds a bare pointer to a member of the
// fixture, which is why the entry is taken out again on teardown.
class HealthTest : public CharacterWorldTest
{
protected:
    void SetUp() override
    {
        // The base goes first, so nothing it writes to the service table can replace the recorder.
        CharacterWorldTest::SetUp();
        ServiceTable[EService_CharacterSoundBank] = &m_voices;
    }
    void TearDown() override
    {
        // Cleared ahead of the base's teardown, so whatever looks the bank up while the world
        // comes down finds none.
        ServiceTable[EService_CharacterSoundBank] = nullptr;
        // The profiles are locals of a test body and are gone by now. The installed pointer has to
        // be dropped before anything asks for a reward again.
        PlayerProfileAccess::Install(nullptr);
        CharacterWorldTest::TearDown();
    }
    // Health starts at 1, so an expected value in the tests reads as 1 less the damage taken so
    // far.
    Character* Player() { return OnFoot(0, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, kPlayerType); }

    RecordingCharacterVoices m_voices;
};

// One row of the reaction table: a weapon type and a signed distance along z, with the reactions
// that repeated kills must bring out.
struct ReactionCase
{
    const char* m_name;
    int32_t m_weaponType;
    /// Where the shot comes from, ahead of the character (negative: behind).
    float m_ahead;
    // A set, because some situations pick among several reactions. Each member has to turn up and
    // nothing else may.
    std::set<int32_t> m_reactions;
};

class DeathReactionTest : public HealthTest, public ::testing::WithParamInterface<ReactionCase>
{
};
} // namespace

TEST_F(HealthTest, ThePlayerTakesATenthOfAShotAndNothingWithRewardFour)
{
    Character* const player = Player();
    Character* const shooter = OnFoot(5, {0.0f, 0.0f, 5.0f, 1.0f});
    const ShotDescription shot{3};
    // The player loses a tenth of the shot's damage: 1 - 1 × 0.1 = 0.9.
    player->TakeShot(1.0f, {0.0f, 1.0f, 5.0f, 1.0f}, &shot, 0, shooter);
    EXPECT_NEAR(player->GetHealth(), 0.9f, 1e-6f);
    EXPECT_EQ(m_voices.GetPhrasesAsked(), 1);
    EXPECT_EQ(m_voices.GetLastCategory(), 0);

    // The factor multiplies on top of the tenth: 1 × 2 × 0.1 = 0.2, which takes 0.9 down to 0.7.
    player->SetDamageFactor(2.0f);
    player->TakeShot(1.0f, {0.0f, 1.0f, 5.0f, 1.0f}, &shot, 0, shooter);
    EXPECT_NEAR(player->GetHealth(), 0.7f, 1e-6f);

    RewardProfile invulnerable(1u << 4);
    PlayerProfileAccess::Install(&invulnerable);
    // Read before the protected hits, so the comparison after them does not depend on how many
    // phrases the earlier shots asked for.
    const int32_t phrases = m_voices.GetPhrasesAsked();
    player->TakeShot(1.0f, {0.0f, 1.0f, 5.0f, 1.0f}, &shot, 0, shooter);
    // Five is far more than the health left, so this call would kill at once if the reward did not
    // stop plain damage as well as shots.
    player->TakeDamage(5.0f, false);
    player->TakeBlast({0.0f, 1.0f, 0.0f, 0.0f}, 3.0f);
    EXPECT_NEAR(player->GetHealth(), 0.7f, 1e-6f);
    EXPECT_EQ(m_voices.GetPhrasesAsked(), phrases);
    // Other rewards do not protect, and the reward protects only the player.
    RewardProfile other(1u << 3);
    PlayerProfileAccess::Install(&other);
    // The 0.2 comes off whole, 0.7 to 0.5. Neither the player's tenth nor the factor of 2 set
    // above, both seen on shots, changes plain damage.
    player->TakeDamage(0.2f, false);
    EXPECT_NEAR(player->GetHealth(), 0.5f, 1e-6f);
    // The reward is in force again when the pedestrian is hit, and the full 0.25 is still lost.
    // Protection therefore depends on who is hit, not on the installed profile alone.
    PlayerProfileAccess::Install(&invulnerable);
    Character* const pedestrian = OnFoot(5, {3.0f, 0.0f, 0.0f, 1.0f});
    pedestrian->TakeDamage(0.25f, true);
    EXPECT_NEAR(pedestrian->GetHealth(), 0.75f, 1e-6f);
}

TEST_P(DeathReactionTest, AFatalShotChoosesTheReactionBySideRangeAndWeapon)
{
    const ReactionCase& c = GetParam();
    std::set<int32_t> seen;
    // The choice can differ from kill to kill, so one kill proves little. If three reactions came
    // up evenly and independently, forty kills would miss a given one with a chance of (2/3)^40,
    // about one in eleven million.
    for (int32_t i = 0; i < 40; ++i)
    {
        // A fresh victim each round, since a corpse takes nothing more. Half health makes sure
        // that a shot of 1 kills it.
        Character* const victim = OnFoot(5, {0.0f, 0.0f, 0.0f, 1.0f}, 0.5f);
        ASSERT_NE(victim, nullptr);
        const ShotDescription shot{c.m_weaponType};
        victim->TakeShot(1.0f, {0.0f, 1.0f, c.m_ahead, 1.0f}, &shot, 0, nullptr);
        ASSERT_TRUE(victim->IsDead());
        seen.insert(victim->GetDeathReaction());
        // Removed so that corpses do not collect at the origin and each round starts from the same
        // situation.
        m_manager->RemoveCharacter(victim);
    }
    // Comparing whole sets fails both ways: on a reaction that was not expected and on an expected
    // one that never came up.
    EXPECT_EQ(seen, c.m_reactions) << c.m_name;
}

// Each row differs little from the first. Moving the shot from 3 to 10, or changing the type from
// 5 to 3, turns the single reaction 3 into a pick among 1, 2 and 4, while type 12 acts like type 5
// up close. A negative distance puts the shot behind the victim: 6 when close, 1 or 5 when far.
INSTANTIATE_TEST_SUITE_P(Character, DeathReactionTest,
                         ::testing::Values(ReactionCase{"front, close, type 5", 5, 3.0f, {3}},
                                           ReactionCase{"front, close, type 12", 12, 3.0f, {3}},
                                           ReactionCase{"front, far, type 5", 5, 10.0f, {1, 2, 4}},
                                           ReactionCase{"front, close, type 3", 3, 3.0f, {1, 2, 4}},
                                           ReactionCase{"behind, close, type 5", 5, -3.0f, {6}},
                                           ReactionCase{"behind, far, type 5", 5, -10.0f, {1, 5}}));

TEST_F(HealthTest, ASurvivedShotOrOneWithoutDescriptionLeavesTheDefaultReaction)
{
    Character* const victim = OnFoot(5, {0.0f, 0.0f, 0.0f, 1.0f}, 0.5f);
    // The damage counts without a description, but there is no weapon type to choose by, so the
    // reaction stays 1. With type 5 the same shot would give 3, which is what makes the 1 telling.
    victim->TakeShot(1.0f, {0.0f, 1.0f, 3.0f, 1.0f}, nullptr, 0, nullptr);
    EXPECT_TRUE(victim->IsDead());
    EXPECT_EQ(victim->GetDeathReaction(), 1);
    Character* const survivor = OnFoot(5, {0.0f, 0.0f, 0.0f, 1.0f});
    const ShotDescription shot{5};
    // A shot of no damage leaves no mark at all: the health is exactly 1 and the hit flag stays
    // clear.
    survivor->TakeShot(0.0f, {0.0f, 1.0f, 3.0f, 1.0f}, &shot, 0, nullptr);
    EXPECT_EQ(survivor->GetHealth(), 1.0f);
    EXPECT_FALSE(survivor->GetBody().m_hitByShot);
    // This shot does hurt, so the flag is set. Type 5 from close in front gives reaction 3 on a
    // kill, yet the survivor keeps 1, because the choice belongs to the fatal shot.
    survivor->TakeShot(0.2f, {0.0f, 1.0f, 3.0f, 1.0f}, &shot, 0, nullptr);
    EXPECT_TRUE(survivor->GetBody().m_hitByShot);
    EXPECT_EQ(survivor->GetDeathReaction(), 1);
}

struct SetHealthCase
{
    float m_value;
    float m_health;
};

class SetHealthTest : public HealthTest, public ::testing::WithParamInterface<SetHealthCase>
{
};

TEST_P(SetHealthTest, HealthIsHeldWithinZeroAndOneAndAHalf)
{
    Character* const character = OnFoot(5, {0.0f, 0.0f, 0.0f, 1.0f});
    character->SetHealth(GetParam().m_value);
    EXPECT_FLOAT_EQ(character->GetHealth(), GetParam().m_health);
    // Setting health runs none of the death's effects.
    EXPECT_EQ(m_voices.GetVoiceStops(), 0);
}

// The rows cover both ends and the middle: 2 is cut to 1.5, -1 is raised to 0 and 0.7 passes
// unchanged. The two tiny values show more than a clamp: 0.000005 and even 0.00001 itself become
// 0, so no sliver of life is left over.
INSTANTIATE_TEST_SUITE_P(Character, SetHealthTest,
                         ::testing::Values(SetHealthCase{2.0f, 1.5f}, SetHealthCase{0.000005f, 0.0f},
                                           SetHealthCase{0.00001f, 0.0f}, SetHealthCase{-1.0f, 0.0f},
                                           SetHealthCase{0.7f, 0.7f}));

TEST_F(HealthTest, ACorpseTakesNothingMoreAndSaysNothing)
{
    Character* const character = OnFoot(5, {0.0f, 0.0f, 0.0f, 1.0f});
    // A hit that is survived comes first, to show that this kind of damage does ask for a phrase.
    // The count of 1 is then the mark the later checks hold against.
    character->TakeDamage(0.25f, true);
    EXPECT_EQ(m_voices.GetPhrasesAsked(), 1);
    character->TakeDamage(2.0f, true);
    EXPECT_TRUE(character->IsDead());
    // The killing blow stops the voice and says no phrase after it.
    EXPECT_EQ(m_voices.GetVoiceStops(), 1);
    EXPECT_EQ(m_voices.GetLastStopped(), static_cast<const CharacterInterface*>(character));
    EXPECT_EQ(m_voices.GetPhrasesAsked(), 1);
    character->TakeDamage(1.0f, true);
    // On a living character a negative amount adds health. It must not raise a corpse, and neither
    // must the SetHealth(1) further down.
    character->TakeDamage(-1.0f, true);
    character->TakeBlast({1.0f, 0.0f, 0.0f, 0.0f}, 1.0f);
    character->TakeVehicleHit(1.0f, nullptr);
    character->SetHealth(1.0f);
    const ShotDescription shot{5};
    character->TakeShot(1.0f, {0.0f, 1.0f, 3.0f, 1.0f}, &shot, 0, nullptr);
    EXPECT_TRUE(character->IsDead());
    // Both counts are still those of the killing blow, so none of the six calls after it ran a
    // death or a hurt reaction again.
    EXPECT_EQ(m_voices.GetVoiceStops(), 1);
    EXPECT_EQ(m_voices.GetPhrasesAsked(), 1);
}

TEST_F(HealthTest, ACharacterRemovedFromTheManagerSaysNothingMore)
{
    Character* const character = OnFoot(5, {0.0f, 0.0f, 0.0f, 1.0f});
    // The character survives this, so the voice stop counted below can come only from its removal
    // and not from a death.
    character->TakeDamage(0.25f, true);
    ASSERT_EQ(m_voices.GetPhrasesAsked(), 1);
    m_manager->RemoveCharacter(character);
    EXPECT_EQ(m_voices.GetVoiceStops(), 1);
    EXPECT_EQ(m_voices.GetLastStopped(), static_cast<const CharacterInterface*>(character));
}

TEST_F(HealthTest, ANegativeAmountNeverLiftsHealthAboveOneAndAHalf)
{
    Character* const character = OnFoot(5, {0.0f, 0.0f, 0.0f, 1.0f});
    // Taking -3 from 1 would make 4. The result is held at 1.5, the same ceiling that SetHealth
    // keeps.
    character->TakeDamage(-3.0f, false);
    EXPECT_FLOAT_EQ(character->GetHealth(), 1.5f);
}

TEST_F(HealthTest, AVehicleOtherThanACarHitsHalfAsHardAgain)
{
    Character* const byNothing = OnFoot(5, {0.0f, 0.0f, 0.0f, 1.0f});
    // A hit with no vehicle given also counts half as much again: 0.2 × 1.5 = 0.3, leaving 0.7.
    byNothing->TakeVehicleHit(0.2f, nullptr);
    EXPECT_NEAR(byNothing->GetHealth(), 0.7f, 1e-6f);
    // The test vehicle's dynamics report kind 0, not the cars' 8.
    Character* const byCar = OnFoot(5, {0.0f, 0.0f, 0.0f, 1.0f});
    VehicleBody* const car = Spawn({10.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(car, nullptr);
    // Guards the premise of the test. Were the test vehicle of kind 8, it would count as a car and
    // the extra half expected below would not apply.
    ASSERT_NE(car->GetDynamics()->GetBalanceState(), 8);
    byCar->TakeVehicleHit(0.2f, car);
    EXPECT_NEAR(byCar->GetHealth(), 0.7f, 1e-6f);
    // A negative hit is ignored here, unlike a negative amount given to TakeDamage, which heals.
    byCar->TakeVehicleHit(-0.2f, car);
    EXPECT_NEAR(byCar->GetHealth(), 0.7f, 1e-6f);
    Character* const frail = OnFoot(5, {0.0f, 0.0f, 0.0f, 1.0f}, 0.000005f);
    frail->TakeVehicleHit(0.2f, car);
    EXPECT_EQ(frail->GetHealth(), 0.0f);
    // The count covers all three characters: none of the vehicle hits stopped a voice, not even
    // the one that left the health at 0.
    EXPECT_EQ(m_voices.GetVoiceStops(), 0);
}

TEST_F(HealthTest, ABlastReachesOnlyACharacterOnFoot)
{
    Character* const walker = OnFoot(5, {0.0f, 0.0f, 0.0f, 1.0f});
    // The vector has length 2, yet the health falls by 0.4. The loss is the second argument, not
    // the length of the first.
    walker->TakeBlast({0.0f, 2.0f, 0.0f, 0.0f}, 0.4f);
    EXPECT_NEAR(walker->GetHealth(), 0.6f, 1e-6f);
    VehicleBody* const car = Spawn({10.0f, 0.0f, 0.0f, 1.0f});
    Character* const driver = AtWheel(car, 3);
    // The same blast as the walker took, so being at the wheel is what makes the difference.
    driver->TakeBlast({0.0f, 2.0f, 0.0f, 0.0f}, 0.4f);
    EXPECT_EQ(driver->GetHealth(), 1.0f);
}

namespace
{
/// Counts the pickups put down.
class CountingCollectables final : public CollectablesManagerService
{
public:
    // Notes the kind and the translation row of each request, and makes no pickup. The caller gets
    // an empty handle back.
    ActiveEntityHandle Spawn(const Matrix44& matrix, int32_t kind, float value, float time, bool asProp,
                             PickupInstance* owner) override
    {
        m_kinds.push_back(kind);
        m_points.push_back(matrix.m_rows[3]);
        // Once false it stays false, so a single call with a value, a time, the prop flag or an
        // owner shows at the end, whichever call it was.
        m_plain = m_plain && value == 0.0f && time == 0.0f && !asProp && owner == nullptr;
        return {};
    }
    std::vector<int32_t> m_kinds;
    bool m_plain = true;
    std::vector<Vector4> m_points;
};
} // namespace

TEST_F(HealthTest, ACorpseHitTwiceDropsOnePickup)
{
    // The ground lies at height 0 and the character stands at 0.5, so a pickup at 0 was put on the
    // ground and not at the character's own position.
    RayTestGround::Install(*m_physics.Get(), 0.0f);
    CountingCollectables collectables;
    ServiceTable[EWorldService_CollectablesManager] = &collectables;
    Character* const armed = OnFoot(5, {2.0f, 0.5f, 0.0f, 1.0f});
    const WeaponDefinition& rifle = FixedWeaponDefinition(4);
    const Weapon held(rifle, 30, 30, false, 0);
    armed->SetHeldWeapon(&held);
    const ShotDescription shot{4};
    // Damage of 2 against a health of 1 kills with this shot. The shot, the blast and the damage
    // after it all land on the corpse and must drop nothing further.
    armed->TakeShot(2.0f, {2.0f, 1.0f, 3.0f, 1.0f}, &shot, 0, nullptr);
    ASSERT_TRUE(armed->IsDead());
    armed->TakeShot(2.0f, {2.0f, 1.0f, 3.0f, 1.0f}, &shot, 0, nullptr);
    armed->TakeBlast({1.0f, 0.0f, 0.0f, 0.0f}, 1.0f);
    armed->TakeDamage(1.0f, true);
    ServiceTable[EWorldService_CollectablesManager] = nullptr;
    // An ASSERT, because the lines below read element 0 and an empty list has none.
    ASSERT_EQ(collectables.m_kinds.size(), 1u);
    // The rifle's pickup, of no value, lying a minute, no prop, no owner.
    EXPECT_EQ(WeaponIndexOfKind(collectables.m_kinds[0]), rifle.m_type);
    EXPECT_TRUE(collectables.m_plain);
    // Dropped on the ground under the character.
    EXPECT_NEAR(collectables.m_points[0].y, 0.0f, 1e-4f);
    EXPECT_NEAR(collectables.m_points[0].x, 2.0f, 1e-4f);
}
