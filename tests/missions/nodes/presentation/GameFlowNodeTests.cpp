// The cut-scene node on a world whose player character is alive or dead: it enters and leaves the
// mode and does nothing while the player has no character in play. The weapon node on a player
// with a real inventory: a clip for the weapon in hand, a new weapon taken in hand when it ranks highest.
#include "control/player/InventoryWeaponStore.h"
#include "control/player/WeaponInventory.h"
#include "core/app/flow/GameFlowFlags.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"
#include "missions/nodes/presentation/GameFlowNodes.h"
#include "tests/missions/nodes/hud/HudNodeFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class GameFlowNodeTest : public HudNodeTest
{
protected:
    void SetUp() override
    {
        HudNodeTest::SetUp();
        GameFlowFlags::Get() = GameFlowFlags{};
    }
    void TearDown() override
    {
        HudNodeTest::TearDown();
        GameFlowFlags::Get() = GameFlowFlags{};
    }
    static MissionRecordSpec CutScene(int32_t activity)
    {
        return LogicNode("MNTYPE_IGCS_MODE_CONTROL", {LogicEnum("Activity", activity)});
    }
    static MissionRecordSpec CutSceneWired(int32_t activity)
    {
        return LogicNode("MNTYPE_IGCS_MODE_CONTROL", {LogicEnum("Activity", activity), LogicWires(0)});
    }
};

/// One case: whether the world has a player, the character's state, the flag before, the node's
/// activity, then the flag after and whether the node failed.
struct CutSceneCase
{
    const char* m_name;
    bool m_noPlayer;
    bool m_dead;
    bool m_flagBefore;
    int32_t m_activity;
    bool m_flagAfter;
    bool m_failed;
};

class CutSceneTable : public GameFlowNodeTest, public ::testing::WithParamInterface<CutSceneCase>
{
};

TEST_P(CutSceneTable, TheModeFollowsTheActivityWhileThePlayerIsInPlay)
{
    const CutSceneCase& c = GetParam();
    if (c.m_noPlayer)
        m_world.ClearPlayer();
    m_player.m_character.m_dead = c.m_dead;
    GameFlowFlags::Get().m_cutSceneMode = c.m_flagBefore;
    // The node's success wire starts sink 1, its failure wire sink 2.
    ASSERT_NE(Build({CutSceneWired(c.m_activity), StartSink(), StartSink()}, {{{1, 2}, {3, 3}}}), nullptr);
    Node(0)->Start();
    EXPECT_EQ(GameFlowFlags::Get().m_cutSceneMode, c.m_flagAfter);
    EXPECT_EQ(Sunk(1), c.m_failed ? 0 : 1);
    EXPECT_EQ(Sunk(2), c.m_failed ? 1 : 0);
    // The node that entered the mode holds it; every other one is done.
    EXPECT_EQ(Node(0)->IsRegistered(), c.m_activity == 1 && !c.m_failed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutSceneTable,
    ::testing::Values(CutSceneCase{"Enter", false, false, false, 1, true, false},
                      CutSceneCase{"Leave", false, false, true, 2, false, false},
                      CutSceneCase{"OtherDoesNothing", false, false, false, 5, false, false},
                      CutSceneCase{"DeadPlayerCannotEnter", false, true, false, 1, false, true},
                      CutSceneCase{"DeadPlayerCannotLeave", false, true, true, 2, true, true},
                      CutSceneCase{"NoPlayerCannotEnter", true, false, false, 1, false, true}),
    [](const ::testing::TestParamInfo<CutSceneCase>& row) { return std::string(row.param.m_name); });

TEST_F(GameFlowNodeTest, EnteringStepsTheOverlaysBackAndLeavingBringsThemAgain)
{
    const int32_t counter = m_overlays.GetShowCounter();
    ASSERT_NE(Build({CutScene(1), CutScene(2)}), nullptr);
    Node(0)->Start();
    EXPECT_EQ(m_overlays.GetShowCounter(), counter - 1);
    Node(1)->Start();
    EXPECT_EQ(m_overlays.GetShowCounter(), counter);
}

/// A player whose controls the cut scene takes and gives back.
class HoldablePlayer final : public PlayerObject
{
public:
    CharacterInterface* GetCharacter() override { return &m_character; }
    bool IsControlEnabled() const override { return m_enabled; }
    void EnableControl() override { m_enabled = true; }
    void DisableControl() override { m_enabled = false; }
    void ResetControllerInput() override { ++m_inputResets; }

    MortalCharacter m_character;
    bool m_enabled = true;
    int m_inputResets = 0;
};

/// Whether the mission is deactivated inside its cut scene (after entering, before leaving), or
/// after leaving it; the player, the flag and the overlays are as before the cut scene either way.
class CutSceneEndTest : public GameFlowNodeTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(CutSceneEndTest, AMissionGoneInsideItsCutSceneGivesThePlayerBackOnce)
{
    const bool leaveFirst = GetParam();
    HoldablePlayer player;
    m_world.SetPlayer(&player);
    const int32_t counter = m_overlays.GetShowCounter();
    ASSERT_NE(Build({CutScene(1), CutScene(2)}), nullptr);
    Node(0)->Start();
    Steps(2);
    ASSERT_FALSE(player.IsControlEnabled());
    EXPECT_EQ(player.m_inputResets, 1) << "what the player holds counts only after its release";
    ASSERT_TRUE(GameFlowFlags::Get().m_cutSceneMode);
    ASSERT_TRUE(Node(0)->IsRegistered());
    if (leaveFirst)
    {
        Node(1)->Start();
        Steps(MissionNode::kPollInterval + 1);
        // Left: the enter node has nothing more to hold.
        EXPECT_FALSE(Node(0)->IsRegistered());
        EXPECT_TRUE(player.IsControlEnabled());
    }
    m_system->DeactivateMission(kMissionId, false);
    EXPECT_TRUE(player.IsControlEnabled());
    EXPECT_FALSE(GameFlowFlags::Get().m_cutSceneMode);
    EXPECT_EQ(m_overlays.GetShowCounter(), counter);
    m_world.SetPlayer(&m_player);
}

INSTANTIATE_TEST_SUITE_P(Ends, CutSceneEndTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& row) {
    return std::string(row.param ? "LeftThenDeactivated" : "DeactivatedInside");
});

TEST_F(GameFlowNodeTest, ARestartedEnterNodeStepsTheOverlaysBackOnce)
{
    const int32_t counter = m_overlays.GetShowCounter();
    ASSERT_NE(Build({LogicNode("MNTYPE_IGCS_MODE_CONTROL",
                               {LogicEnum("Activity", 1), FlagsProperty(MissionNode::kRestartableFlag)}),
                     CutScene(2)}),
              nullptr);
    Node(0)->Start();
    Node(0)->Start();
    EXPECT_EQ(m_overlays.GetShowCounter(), counter - 1);
    Node(1)->Start();
    EXPECT_EQ(m_overlays.GetShowCounter(), counter);
}

/// A player with a character and the inventory's weapons.
class ArmedPlayer final : public PlayerObject
{
public:
    CharacterInterface* GetCharacter() override { return &m_character; }
    const Weapon* GetCurrentWeapon() const override { return m_inventory.GetCurrent(); }
    PlayerWeaponStore* GetWeaponStore() override { return &m_store; }

    MortalCharacter m_character;
    WeaponInventory m_inventory;
    InventoryWeaponStore m_store{m_inventory};
};

/// One case: the weapons owned (the first one in hand), the weapon given, and afterwards the
/// weapon in hand, the clips of the given one and the owned types.
struct GiveWeaponCase
{
    const char* m_name;
    std::vector<int32_t> m_owned;
    int32_t m_given;
    int32_t m_heldAfter;
    uint32_t m_givenAmmunitionClips;
    std::vector<int32_t> m_ownedAfter;
};

class GiveWeaponTable : public GameFlowNodeTest, public ::testing::WithParamInterface<GiveWeaponCase>
{
protected:
    void SetUp() override
    {
        GameFlowNodeTest::SetUp();
        Weapon::SetRewards(nullptr);
        m_definitions.SetDefaults();
        ServiceTable[EWorldService_WeaponDefinitions] = &m_definitions;
        m_world.SetPlayer(&m_armed);
    }
    void TearDown() override
    {
        m_world.SetPlayer(&m_player);
        m_armed.m_inventory.Clear();
        ServiceTable[EWorldService_WeaponDefinitions] = nullptr;
        GameFlowNodeTest::TearDown();
    }
    std::vector<int32_t> Types() const
    {
        std::vector<int32_t> types;
        for (int32_t i = 0; i < m_armed.m_inventory.GetCount(); ++i)
            types.push_back(m_armed.m_inventory.GetAt(i)->GetWeaponType());
        return types;
    }

    /// The ammunition of one clip of the type, as a fresh inventory gives it.
    static uint32_t OneClip(int32_t type)
    {
        WeaponInventory scratch;
        scratch.AddWeapon(type, 1, false);
        const Weapon* const weapon = scratch.FindWeapon(type);
        const uint32_t rounds = weapon != nullptr ? weapon->GetAmmunition() : 0u;
        scratch.Clear();
        return rounds;
    }

    WeaponDefinitions m_definitions;
    ArmedPlayer m_armed;
};

TEST_P(GiveWeaponTable, ThePlayerGetsAClipAndAHigherWeaponInHand)
{
    const GiveWeaponCase& c = GetParam();
    for (const int32_t type : c.m_owned)
        m_armed.m_inventory.AddWeapon(type, 1, false);
    ASSERT_TRUE(c.m_owned.empty() || m_armed.GetCurrentWeapon() != nullptr);
    const Weapon* const before = m_armed.m_inventory.FindWeapon(c.m_given);
    const uint32_t ammunitionBefore = before != nullptr ? before->GetAmmunition() : 0u;
    Run({LogicNode("MNTYPE_GIVE_WEAPON_TO_PLAYER", {LogicEnum("Weapon", c.m_given)})});
    EXPECT_EQ(Types(), c.m_ownedAfter);
    const Weapon* const held = m_armed.GetCurrentWeapon();
    EXPECT_EQ(held != nullptr ? held->GetWeaponType() : -1, c.m_heldAfter);
    if (const Weapon* const given = m_armed.m_inventory.FindWeapon(c.m_given))
    {
        EXPECT_EQ(given->GetAmmunition() - ammunitionBefore, c.m_givenAmmunitionClips * OneClip(c.m_given));
    }
    EXPECT_FALSE(Node(0)->IsRegistered());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GiveWeaponTable,
    ::testing::Values(GiveWeaponCase{"HeldTypeGainsAClipAndKeepsTheSelection", {2, 9}, 2, 2, 1, {2, 9}},
                      GiveWeaponCase{"AHigherWeaponIsTakenInHand", {2}, 9, 9, 1, {2, 9}},
                      GiveWeaponCase{"ALowerWeaponIsOnlyOwned", {9}, 2, 9, 1, {2, 9}},
                      GiveWeaponCase{"TheFirstWeaponIsTakenInHand", {}, 4, 4, 1, {4}},
                      GiveWeaponCase{"NoneGivesNothing", {2}, -1, 2, 0, {2}}),
    [](const ::testing::TestParamInfo<GiveWeaponCase>& row) { return std::string(row.param.m_name); });

TEST_F(GameFlowNodeTest, EachTypeByteMakesItsClass)
{
    Run({CutScene(0), LogicNode("MNTYPE_GIVE_WEAPON_TO_PLAYER", {LogicEnum("Weapon", -1)})});
    EXPECT_NE(Node<IgcsModeControlNode>(0), nullptr);
    EXPECT_NE(Node<GiveWeaponToPlayerNode>(1), nullptr);
}
} // namespace
