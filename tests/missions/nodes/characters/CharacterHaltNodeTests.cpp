// The character nodes while the game world suspends mission characters: each node that holds then
// keeps its answers as they were at its start (or skips its health check), and runs as soon as the
// world's halt word is 0 again.
#include "core/registry/ServiceTable.h"
#include "tests/missions/nodes/characters/CharacterNodeFixtures.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
enum EHaltWatch
{
    /// The answer of the aspect changes from its first one.
    EHaltWatch_Answer,
    /// The node fails its dead character.
    EHaltWatch_HealthCheck,
};

struct HaltCase
{
    const char* m_name;
    const char* m_type;
    std::vector<MissionPropertySpec> m_keys;
    EHaltWatch m_watch;
    ECharacterAspect m_aspect;
};

/// A straight path 10 m along +z from the origin.
MissionRecordSpec HaltPath()
{
    return StraightPathRecord(Vector4{0, 0, 0, 1}, Vector4{0, 0, 10, 1});
}

class CharacterHaltTest : public CharacterNodeTest, public ::testing::WithParamInterface<std::tuple<HaltCase, bool>>
{
protected:
    void SetUp() override
    {
        CharacterNodeTest::SetUp();
        ServiceTable[EWorldService_GameWorld] = &m_world;
    }
    void TearDown() override
    {
        ServiceTable[EWorldService_GameWorld] = nullptr;
        CharacterNodeTest::TearDown();
    }
    static bool Same(const CharacterAspectValue& a, const CharacterAspectValue& b)
    {
        return a.m_vector.x == b.m_vector.x && a.m_vector.z == b.m_vector.z && a.m_value == b.m_value &&
               a.m_flag == b.m_flag;
    }

    GameWorld m_world;
};

TEST_P(CharacterHaltTest, AHaltedNodeHoldsAndARunningOneActs)
{
    // The character at the origin facing +z; a point and a second character off to its side, a
    // third far ahead; the path along +z.
    const auto& [c, halted] = GetParam();
    ASSERT_NE(
        Build({CharacterAt(0, 0, 0), HaltPath(), PointRecord(8, 1, 1), CharacterAt(6, 0, 3), CharacterAt(0, 0, 40)},
              {NodeRecord(c.m_type, c.m_keys)}),
        nullptr);
    m_world.SetHaltWord(halted ? 1u : 0u);
    CharacterInstance& character = *Character(0);
    Node(0)->Start();
    ASSERT_TRUE(Node(0)->IsRegistered());
    if (c.m_watch == EHaltWatch_HealthCheck)
    {
        character.SetHealth(0.0f);
        for (int i = 0; i < 10; ++i)
            Step();
        EXPECT_EQ(Node(0)->IsRegistered(), halted);
        return;
    }
    const CharacterAspectValue first = Answer(character, c.m_aspect, m_clock.m_worldTickCount);
    bool changed = false;
    for (int i = 0; i < 120; ++i)
    {
        Step();
        changed = changed || !Same(Answer(character, c.m_aspect, m_clock.m_worldTickCount), first);
    }
    EXPECT_EQ(changed, !halted);
}

std::vector<MissionPropertySpec> CharacterAnd(std::vector<MissionPropertySpec> more)
{
    more.insert(more.begin(), ActorProperty("Character", 0));
    return more;
}

const HaltCase kHaltCases[] = {
    {"path_move", "MNTYPE_CHARACTERPATHMOVE",
     CharacterAnd({ActorProperty("Path", 1), ScalarProperty("Start Path Parameter", 0.0f),
                   ScalarProperty("End Path Parameter", 1.0f), EnumProperty("Speed Type", 1)}),
     EHaltWatch_Answer, ECharacterAspect_MoveStep},
    {"path_attack", "MNTYPE_CHARACTERPATHATTACK",
     CharacterAnd({ActorProperty("Path", 1), ScalarProperty("Start Path Parameter", 0.0f),
                   ScalarProperty("End Path Parameter", 1.0f), ActorProperty("Attack", 3)}),
     EHaltWatch_Answer, ECharacterAspect_AimTarget},
    {"attack",
     "MNTYPE_CHARACTERATTACK",
     {ActorProperty("Attacker Character", 0), ActorProperty("Attackee Character", 4), ScalarProperty("Accuracy", 0.0f)},
     EHaltWatch_Answer,
     ECharacterAspect_MoveStep},
    {"face", "MNTYPE_CHARACTERFACE", CharacterAnd({ActorProperty("Face Target", 2)}), EHaltWatch_Answer,
     ECharacterAspect_TurnRate},
    {"face_draw_target", "MNTYPE_CHARACTER_FACE_DRAW_TARGET", CharacterAnd({ActorProperty("Target", 2)}),
     EHaltWatch_Answer, ECharacterAspect_TurnRate},
    {"face_draw_target_shoot", "MNTYPE_CHARACTER_FACE_DRAW_TARGET_SHOOT", CharacterAnd({ActorProperty("Target", 2)}),
     EHaltWatch_Answer, ECharacterAspect_TurnRate},
    {"shoot", "MNTYPE_CHARACTERSHOOT", CharacterAnd({}), EHaltWatch_Answer, ECharacterAspect_Fire},
    {"draw_weapon", "MNTYPE_CHARACTERDRAWWEAPON", CharacterAnd({}), EHaltWatch_HealthCheck, ECharacterAspect_Count},
    {"target", "MNTYPE_CHARACTERTARGET", CharacterAnd({ActorProperty("Target", 2)}), EHaltWatch_HealthCheck,
     ECharacterAspect_Count},
};

INSTANTIATE_TEST_SUITE_P(Nodes, CharacterHaltTest,
                         ::testing::Combine(::testing::ValuesIn(kHaltCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<HaltCase, bool>>& param) {
                             return std::string(std::get<0>(param.param).m_name) +
                                    (std::get<1>(param.param) ? "_halted" : "_running");
                         });
} // namespace
