// The pickups' store and what the player takes: the nearest pickup only, health refused at its
// most, respawns, the glow, dropped weapons and the weapon pickups' clips.
#include "core/app/seams/CollectedPickupQuery.h"
#include "core/registry/ServiceTable.h"
#include "missions/entities/PickupInstance.h"
#include "missions/world/CollectablesManager.h"
#include "tests/support/characters/IdleCharacter.h"
#include "world/GameWorld.h"
#include "world/MissionTextDisplay.h"
#include "world/PickupKinds.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"
#include "world/static/ActiveEntitySet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Health starts at 1, the same as the player's starting health, so a health pack is refused until
// a test lowers it.
class StandingCharacter final : public IdleCharacter
{
public:
    void GetPosition(Vector4& out) const override { out = m_position; }
    float GetHealth() const override { return m_health; }
    void SetHealth(float health) override { m_health = health; }

    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    float m_health = 1.0f;
};

// Only AddWeapon leaves a trace. Owns answers false for every type, so a weapon taken twice still
// looks new to the caller, and each pickup arrives here as its own pair of weapon type and clips.
class RecordingWeapons final : public PlayerWeaponStore
{
public:
    bool Owns(int32_t /*type*/) const override { return false; }
    int32_t GetAmmunition(int32_t /*type*/) const override { return 0; }
    bool IsUnlimited(int32_t /*type*/) const override { return false; }
    void Clear() override {}
    void AddWeapon(int32_t type, int32_t clips, bool /*unlimited*/) override { m_added.emplace_back(type, clips); }
    void Restore(int32_t /*type*/, int32_t /*ammunition*/, bool /*unlimited*/) override {}
    void GiveAmmo(int32_t /*type*/, int32_t /*rounds*/) override {}
    std::vector<std::pair<int32_t, int32_t>> m_added;
};

class StandingPlayer final : public PlayerObject
{
public:
    CharacterInterface* GetCharacter() override { return &m_character; }
    float GetStartingHealth() const override { return 1.0f; }
    PlayerWeaponStore* GetWeaponStore() override { return &m_weapons; }
    StandingCharacter m_character;
    RecordingWeapons m_weapons;
};

class CountingProfile final : public CollectedPickupQuery
{
public:
    bool HasCollectedPickup(int32_t /*id*/, int32_t /*subId*/) const override { return false; }
    const char16_t* AddCollectedPickup(int32_t /*id*/, int32_t /*subId*/) override
    {
        ++m_count;
        // The count is written as a single digit, so the text is right for counts 1 to 9: the
        // first pickup gives "1/50 ". The returned pointer leads into m_message and holds only
        // until the next call changes that string.
        m_message = std::u16string(u"") + char16_t(u'0' + m_count) + u"/50 ";
        return m_message.c_str();
    }
    bool StartAutosaveWithNotice() override
    {
        ++m_saves;
        return true;
    }
    int32_t m_count = 0;
    int32_t m_saves = 0;
    std::u16string m_message;
};

Matrix44 At(float x, float y, float z)
{
    Matrix44 matrix = Matrix44::Identity();
    matrix.m_rows[3] = Vector4{x, y, z, 1.0f};
    return matrix;
}

class CollectablesTest : public ::testing::Test
{
protected:
    // The manager finds the world, the spatial set and the texts through global tables, so they
    // are filled in before any test spawns or updates.
    void SetUp() override
    {
        m_spatial->Initialise();
        ServiceTable[EWorldService_ActiveEntitySet] = m_spatial.get();
        ServiceTable[EWorldService_GameWorld] = &m_world;
        ServiceTable[EWorldService_MissionTextDisplay] = &m_texts;
        m_world.SetPlayer(&m_player);
        CollectedPickupQuery::Set(&m_profile);
        m_manager.Reset();
    }
    // The service table and the profile pointer outlive the fixture. Without this they would keep
    // addresses of members that are destroyed right after.
    void TearDown() override
    {
        CollectedPickupQuery::Set(nullptr);
        for (const int slot :
             {int(EWorldService_ActiveEntitySet), int(EWorldService_GameWorld), int(EWorldService_MissionTextDisplay)})
            ServiceTable[slot] = nullptr;
    }
    // One update is one tick, and the times in these tests work out at 120 ticks a second: a
    // respawn time of 2.5 takes 300 ticks and a minute takes 7200.
    void Step(int32_t ticks = 1)
    {
        for (int32_t i = 0; i < ticks; ++i)
            m_manager.Update();
    }
    void StandAt(float x, float z) { m_player.m_character.m_position = Vector4{x, 0.0f, z, 1.0f}; }

    std::unique_ptr<ActiveEntitySet> m_spatial = std::make_unique<ActiveEntitySet>();
    GameWorld m_world;
    StandingPlayer m_player;
    MissionTextDisplay m_texts;
    CountingProfile m_profile;
    CollectablesManager m_manager;
};

TEST_F(CollectablesTest, OnlyTheNearestPickupIsTriedAndStackedOnesGoOnConsecutiveTicks)
{
    PickupInstance first;
    PickupInstance second;
    PickupInstance far;
    StandAt(100.0f, 100.0f);
    ASSERT_FALSE(m_manager.Spawn(At(0.0f, 0.0f, 0.0f), 50, 0.0f, 0.0f, false, &first).IsNull());
    ASSERT_FALSE(m_manager.Spawn(At(0.0f, 0.0f, 0.0f), 50, 0.0f, 0.0f, false, &second).IsNull());
    // Nearer to the player at 3.3, but out of its reach of 1.5: the stacked pair within reach of
    // nothing is not tried.
    ASSERT_FALSE(m_manager.Spawn(At(1.7f, 0.0f, 0.0f), 50, 0.0f, 0.0f, false, &far).IsNull());
    StandAt(3.3f, 0.0f);
    // From 3.3 the single pickup at 1.7 is 1.6 away, just beyond 1.5, and the pair is 3.3 away.
    // Five ticks therefore take nothing.
    Step(5);
    EXPECT_EQ(m_manager.GetCount(), 3);
    // Each shown pickup holds one node of the spatial set.
    EXPECT_EQ(m_spatial->NodesInUse(), 3u);

    StandAt(0.0f, 0.0f);
    Step();
    // Both lie at distance 0, so the test leaves open which goes first and only counts that one
    // did.
    const int32_t takenFirst = (first.GetPickupState() == PickupInstance::kPickupTaken) +
                               (second.GetPickupState() == PickupInstance::kPickupTaken);
    EXPECT_EQ(takenFirst, 1);
    // A taken pickup gives up its node in the same tick, although its entry stays in the store
    // until a later update. With its node gone, the other one is the nearest on the next tick.
    EXPECT_EQ(m_spatial->NodesInUse(), 2u);
    Step();
    EXPECT_EQ(first.GetPickupState(), PickupInstance::kPickupTaken);
    EXPECT_EQ(second.GetPickupState(), PickupInstance::kPickupTaken);
    // Taken pickups without a respawn go at the next update.
    Step();
    // The one left is at 1.7 from the player, outside the reach of 1.5, so it was never taken.
    EXPECT_EQ(m_manager.GetCount(), 1);
    EXPECT_EQ(far.GetPickupState(), PickupInstance::kPickupShown);
    EXPECT_EQ(m_spatial->NodesInUse(), 1u);
}

TEST_F(CollectablesTest, HealthIsRefusedAtItsMostAndTheRefusedPackStays)
{
    PickupInstance pack;
    ASSERT_FALSE(m_manager.Spawn(At(0.5f, 0.0f, 0.0f), EPickupKind_Health, 0.25f, 0.0f, false, &pack).IsNull());
    // The pack is 0.5 away and so within reach on each of these ticks: only the full health keeps
    // it from being taken.
    Step(10);
    EXPECT_EQ(m_manager.GetCount(), 1);
    EXPECT_EQ(pack.GetPickupState(), PickupInstance::kPickupShown);

    m_player.m_character.m_health = 0.9f;
    // 0.9 plus 0.25 would be 1.15, so the result is held at the starting health of 1.
    Step();
    EXPECT_EQ(pack.GetPickupState(), PickupInstance::kPickupTaken);
    EXPECT_FLOAT_EQ(m_player.m_character.m_health, 1.0f) << "raised by 0.25, at most to 1";
}

TEST_F(CollectablesTest, AnOwnedPickupWithARespawnTimeShowsAgainThreeHundredTicksLater)
{
    PickupInstance owner;
    ASSERT_FALSE(m_manager.Spawn(At(0.0f, 0.0f, 0.0f), 50, 0.0f, 2.5f, false, &owner).IsNull());
    Step();
    ASSERT_EQ(owner.GetPickupState(), PickupInstance::kPickupTaken);
    // The respawn time keeps the entry in the store, hidden, where a pickup without one would be
    // removed at the next update.
    ASSERT_EQ(m_manager.GetCount(), 1);
    EXPECT_FALSE(m_manager.GetFirst()->m_visible);
    // The player has to leave, or the pickup could be taken again as soon as it shows.
    StandAt(50.0f, 0.0f);
    // The 300 ticks are counted from the one that took it: after 299 it is still taken, and the
    // next one shows it and puts it back into the spatial set.
    Step(299);
    EXPECT_EQ(owner.GetPickupState(), PickupInstance::kPickupTaken);
    Step();
    EXPECT_EQ(owner.GetPickupState(), PickupInstance::kPickupShown);
    EXPECT_TRUE(m_manager.GetFirst()->m_visible);
    EXPECT_FALSE(m_manager.GetFirst()->m_spatial.IsNull());
}

TEST_F(CollectablesTest, TheFirstGlowBeginsAHundredAndTwentyOneTicksAfterReset)
{
    std::vector<int32_t> glowTicks;
    bool wasGlowing = false;
    for (int32_t tick = 1; tick <= 300; ++tick)
    {
        Step();
        // Only the change from dark to glowing is noted, so a glow lasting many ticks gives one
        // entry. The two starts are 145 ticks apart, which puts a third at 411, past the end of
        // the loop.
        if (m_manager.IsGlowing() && !wasGlowing)
            glowTicks.push_back(tick);
        wasGlowing = m_manager.IsGlowing();
    }
    EXPECT_EQ(glowTicks, (std::vector<int32_t>{121, 266}));
    // 3 radians after 300 ticks is 0.01 a tick.
    EXPECT_NEAR(m_manager.GetSpinAngle(), 3.0f, 1e-3f);
}

TEST_F(CollectablesTest, TheStoreHoldsNinetySixAndGivesSlotsBack)
{
    StandAt(500.0f, 500.0f);
    // The vector has its full size before any address is handed out, because owners are recognised
    // by address. Each x equals the owner's index, so a position tells whose it is.
    std::vector<PickupInstance> owners(CollectablesManager::kCapacity + 1);
    for (int32_t i = 0; i < CollectablesManager::kCapacity; ++i)
        ASSERT_FALSE(m_manager.Spawn(At(float(i), 0.0f, 0.0f), 50, 0.0f, 0.0f, false, &owners[size_t(i)]).IsNull());
    EXPECT_TRUE(m_manager.Spawn(At(0.0f, 0.0f, 5.0f), 50, 0.0f, 0.0f, false, &owners.back()).IsNull());
    EXPECT_EQ(m_manager.GetCount(), CollectablesManager::kCapacity);

    m_manager.RemoveForOwner(&owners[10]);
    // A spawned position has w of 1, so w of 0 cannot be mistaken for a pickup lying at the
    // origin.
    EXPECT_EQ(m_manager.GetPositionForOwner(&owners[10]).w, 0.0f) << "the zero vector: none owned";
    EXPECT_FLOAT_EQ(m_manager.GetPositionForOwner(&owners[11]).x, 11.0f);
    EXPECT_FALSE(m_manager.Spawn(At(0.0f, 0.0f, 5.0f), 50, 0.0f, 0.0f, false, &owners.back()).IsNull());
    EXPECT_EQ(m_manager.GetCount(), CollectablesManager::kCapacity);
}

TEST_F(CollectablesTest, ADroppedWeaponLiesAMinuteOrUntilTheRespawnWhileOwnedOnesStay)
{
    StandAt(500.0f, 500.0f);
    PickupInstance owner;
    // A null owner is what makes this a dropped pickup.
    ASSERT_FALSE(m_manager.Spawn(At(0.0f, 0.0f, 0.0f), EPickupKind_Pistol, 0.0f, 0.0f, false, nullptr).IsNull());
    // A minute is 60 times 120, or 7200 ticks. The weapon outlasts the last of them and goes on
    // the one after, with its spatial node.
    Step(7200);
    EXPECT_EQ(m_manager.GetCount(), 1);
    Step();
    EXPECT_EQ(m_manager.GetCount(), 0);
    EXPECT_EQ(m_spatial->NodesInUse(), 0u);

    ASSERT_FALSE(m_manager.Spawn(At(0.0f, 0.0f, 0.0f), EPickupKind_Pistol, 0.0f, 0.0f, false, nullptr).IsNull());
    ASSERT_FALSE(m_manager.Spawn(At(3.0f, 0.0f, 0.0f), EPickupKind_Pistol, 2.0f, 0.0f, false, &owner).IsNull());
    Step(10);
    // This only marks the dropped ones as due: the count stays at 2 until the next update removes
    // them.
    m_manager.ExpireDroppedPickups();
    EXPECT_EQ(m_manager.GetCount(), 2);
    Step();
    EXPECT_EQ(m_manager.GetCount(), 1);
    EXPECT_FLOAT_EQ(m_manager.GetPositionForOwner(&owner).x, 3.0f);
}

TEST_F(CollectablesTest, WeaponKindsGiveTheirWeaponsAndOneClipAtLeast)
{
    // Pairs of pickup kind and weapon index, where -1 means the kind is no weapon. The way back is
    // checked only for real weapons, as -1 stands for several kinds.
    const std::pair<int32_t, int32_t> table[] = {{7, 3},   {8, 1},   {9, 6},   {10, 2},  {11, 0},  {12, 5},
                                                 {13, 4},  {14, 7},  {15, 8},  {16, 14}, {17, 10}, {18, 9},
                                                 {19, 13}, {20, 11}, {58, 12}, {6, -1},  {21, -1}, {57, -1}};
    for (const auto& [kind, weapon] : table)
    {
        EXPECT_EQ(WeaponIndexOfKind(kind), weapon) << "kind " << kind;
        if (weapon >= 0)
        {
            EXPECT_EQ(PickupKindOfWeapon(weapon), kind);
        }
    }

    // Owned pickups give their value's whole clips, at least one and within range; dropped ones one.
    const float values[] = {3.7f, 0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), 1.0e12f};
    std::vector<PickupInstance> owners(std::size(values));
    // Each pickup lies on the player and is taken by the step that follows, so the recorded order
    // is the order of the values. 3.7 gives 3 clips, while 0, -5 and the value that is not a
    // number give 1. 1.0e12 is held at 2147483520, the largest float below 2^31, since the next
    // one up would overflow the integer.
    for (size_t i = 0; i < std::size(values); ++i)
    {
        ASSERT_FALSE(m_manager.Spawn(At(0.0f, 0.0f, 0.0f), 11, values[i], 0.0f, false, &owners[i]).IsNull());
        Step();
    }
    // The value 9 is ignored because nobody owns this one: it gives a single clip of weapon 1.
    ASSERT_FALSE(m_manager.Spawn(At(0.0f, 0.0f, 0.0f), 8, 9.0f, 0.0f, false, nullptr).IsNull());
    Step();
    // The first step takes the dropped weapon and this one removes its entry, which the final
    // count of 0 needs.
    Step();
    ASSERT_EQ(m_player.m_weapons.m_added.size(), 6u);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{0, 3}, {0, 1}, {0, 1}, {0, 1}, {0, 2147483520}, {1, 1}};
    EXPECT_EQ(m_player.m_weapons.m_added, expected);
    EXPECT_EQ(m_manager.GetCount(), 0);
}

TEST_F(CollectablesTest, ACollectableTakenOnFootIsCountedShownAndSaved)
{
    PickupInstance owner;
    ASSERT_FALSE(m_manager.Spawn(At(0.0f, 0.5f, 0.0f), EPickupKind_Collectable, 0.0f, 0.0f, false, &owner).IsNull());
    // On foot the player's position raised by 0.8 must come within 1 of it.
    StandAt(0.0f, 1.2f);
    // The raised player is 0.3 above the pickup and 1.2 to the side, about 1.24 away, so it stays.
    // An ordinary pickup would be within its reach of 1.5 here. At 0.5 to the side the distance is
    // about 0.58 and it is taken.
    Step();
    EXPECT_EQ(owner.GetPickupState(), PickupInstance::kPickupShown);
    StandAt(0.0f, 0.5f);
    Step();
    EXPECT_EQ(owner.GetPickupState(), PickupInstance::kPickupTaken);
    EXPECT_EQ(m_profile.m_count, 1);
    EXPECT_EQ(m_profile.m_saves, 1);
    ASSERT_EQ(m_texts.GetCount(), 1);
    EXPECT_STREQ(m_texts.GetEntry(0).m_text.GetPlainString(), "1/50 ");
    // The message goes from the display four seconds on, counted from the tick that took it.
    Step(478);
    // The tick that took it and these 478 make 479. The next is the 480th, four seconds at 120 a
    // second, and clears the message.
    EXPECT_EQ(m_texts.GetCount(), 1);
    Step();
    EXPECT_EQ(m_texts.GetCount(), 0);
}
} // namespace
