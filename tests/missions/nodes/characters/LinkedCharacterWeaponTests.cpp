// Mission characters linked into the world hold and fire their own weapons: the aim-and-shoot node
// draws the character's pistol and fires it at a point; the shoot node fires the members of a set
// whose weapons another node drew.
#include "missions/nodes/characters/CharacterPoseNodes.h"
#include "tests/missions/nodes/characters/LinkedCharacterFixture.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kWorldTicksPerStep = 4;
constexpr int32_t kPistol = 0;

/// Counts the character steps on which a character's recoil starts.
struct ShotCounter
{
    bool m_was = false;
    int m_shots = 0;

    void Sample(const ::Character& character)
    {
        const bool firing = character.IsFiring();
        m_shots += firing && !m_was ? 1 : 0;
        m_was = firing;
    }
};

TEST_F(LinkedAnimatedCharacterTest, TheAimAndShootNodeDrawsTheCharactersPistolAndFiresItAtAPoint)
{
    ASSERT_NE(Build({CharacterAt(0, 0, 0, {EnumProperty("Weapon", kPistol)}), PointRecord(0, 1, 15)},
                    {NodeRecord("MNTYPE_CHARACTER_FACE_DRAW_TARGET_SHOOT",
                                {ActorProperty("Character", 0), ActorProperty("Target", 1),
                                 ScalarProperty("Accuracy", 0.5f)})}),
              nullptr);
    LinkActors();
    ::Character* const shooter = Linked(0);
    ASSERT_NE(shooter, nullptr);
    EXPECT_EQ(Character(0)->GetOwnWeapon().GetWeaponType(), kPistol);
    EXPECT_FALSE(shooter->HasHeldWeapon()) << "nothing asks for it yet";

    Node(0)->Start();
    int steps = 0;
    while (!shooter->HasHeldWeapon() && steps < 60)
    {
        for (int i = 0; i < kWorldTicksPerStep; ++i)
            WorldTick();
        ++steps;
    }
    ASSERT_TRUE(shooter->HasHeldWeapon()) << "not drawn within 60 steps";
    EXPECT_EQ(shooter->GetHeldWeaponType(), kPistol);

    ShotCounter counter;
    for (int step = 0; step < 600; ++step)
    {
        for (int i = 0; i < kWorldTicksPerStep; ++i)
            WorldTick();
        counter.Sample(*shooter);
    }
    EXPECT_GE(counter.m_shots, 3);
    const Weapon held = Character(0)->GetHeldWeapon();
    EXPECT_TRUE(held.IsUnlimited());
    EXPECT_GT(held.GetAmmunition(), 0u);
}

TEST_F(LinkedAnimatedCharacterTest, TheShootNodeFiresTheMembersOfASet)
{
    // Two armed characters side by side, drawn by their own nodes; the shoot node drives the set.
    ASSERT_NE(Build({CharacterAt(0, 0, 0, {EnumProperty("Weapon", kPistol)}),
                     CharacterAt(3, 0, 0, {EnumProperty("Weapon", kPistol)})},
                    {NodeRecord("MNTYPE_CHARACTERDRAWWEAPON", {ActorProperty("Character", 0)}),
                     NodeRecord("MNTYPE_CHARACTERDRAWWEAPON", {ActorProperty("Character", 1)}),
                     NodeRecord("MNTYPE_CHARACTERSHOOT", {IntegerProperty("Character Actor Set Index", 0)})},
                    {{0, 1}}),
              nullptr);
    LinkActors();
    Node(0)->Start();
    Node(1)->Start();
    for (int i = 0; i < 60 * kWorldTicksPerStep; ++i)
        WorldTick();
    ASSERT_TRUE(Linked(0)->HasHeldWeapon());
    ASSERT_TRUE(Linked(1)->HasHeldWeapon());

    Node(2)->Start();
    ShotCounter counters[2];
    for (int step = 0; step < 600; ++step)
    {
        for (int i = 0; i < kWorldTicksPerStep; ++i)
            WorldTick();
        counters[0].Sample(*Linked(0));
        counters[1].Sample(*Linked(1));
    }
    EXPECT_GE(counters[0].m_shots + counters[1].m_shots, 3);
    EXPECT_GE(counters[0].m_shots, 1);
    EXPECT_GE(counters[1].m_shots, 1);
}
} // namespace
