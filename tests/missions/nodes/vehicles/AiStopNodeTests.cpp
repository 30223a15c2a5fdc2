// The AI stop node on a mission driver at the wheel of its car, under the real vehicle AI manager:
// a living driver's pilot is halted (its vehicle AI drives no more, success), a dead or missing
// character fails and leaves the AI driving; the node finishes at once either way.
#include "ai/pursuit/behaviours/AiBehaviourManagerService.h"
#include "ai/pursuit/driving/VehicleAi.h"
#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "core/registry/ObjectPool.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/nodes/vehicles/AiStopNode.h"
#include "tests/missions/nodes/characters/LinkedCharacterFixture.h"
#include "tests/missions/nodes/logic/LogicNodeFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Each row is run once by the parameterized test below: it builds a car with a driver at the
// wheel, takes that driver's pilot from the behaviour manager, sets the row's health and starts
// the stop node. The row's two counts are then compared with the success and failure sinks, and
// its last field with whether the vehicle AI still drives. The fixture puts both AI managers in
// the service table before any mission is built and takes them out after the mission system is
// gone.
struct StopCase
{
    const char* m_name;
    bool m_character;
    float m_health;
    int32_t m_success;
    int32_t m_failure;
    bool m_halted;
};

class AiStopTest : public LinkedCharacterNodeTest, public ::testing::WithParamInterface<StopCase>
{
protected:
    void SetUp() override
    {
        LinkedCharacterNodeTest::SetUp();
        // Both pools are reserved before the managers are made and released only after they are
        // destroyed, so the managers live entirely within the pools' lifetime.
        ObjectPool::Reserve(EWorldPool_VehicleAi, 5);
        ObjectPool::Reserve(EWorldPool_VehicleAiGroup, 6);
        m_manager = std::make_unique<VehicleAiManagerService>();
        ServiceTable[EWorldService_VehicleAiManager] = m_manager.get();
        m_behaviours = std::make_unique<AiBehaviourManagerService>();
        ServiceTable[EWorldService_AiBehaviourManager] = m_behaviours.get();
    }
    void TearDown() override
    {
        // The mission system goes first, while the managers are still in the service table. Each
        // table entry is then cleared before its manager is freed, so the table never holds a
        // dangling pointer.
        m_system.reset();
        ServiceTable[EWorldService_AiBehaviourManager] = nullptr;
        m_behaviours.reset();
        ServiceTable[EWorldService_VehicleAiManager] = nullptr;
        m_manager.reset();
        ObjectPool::Release(EWorldPool_VehicleAiGroup);
        ObjectPool::Release(EWorldPool_VehicleAi);
        LinkedCharacterNodeTest::TearDown();
    }

    std::unique_ptr<VehicleAiManagerService> m_manager;
    std::unique_ptr<AiBehaviourManagerService> m_behaviours;
};

TEST_P(AiStopTest, ALivingDriverIsHaltedAndADeadOrMissingOneFails)
{
    const StopCase& row = GetParam();
    // Only actors 0 and 1 are built, so index 5 names no actor. The driver exists in that row too,
    // which lets the test check that its AI is left driving.
    const MissionPropertySpec character = ActorProperty("Character", row.m_character ? 1 : 5);
    ASSERT_NE(Build({VehicleRecord(ESystemTestModel_Car),
                     CharacterAt(0, 0, 0, {ActorProperty("Initial Vehicle", 0), EnumProperty("Initial Vehicle Seat", 1)})},
                    {NodeRecord("MNTYPE_AI_STOP", {character, LogicWires(0)}), StartSink(), StartSink()}, {},
                    {{{1, 2}, {3, 3}}}),
              nullptr);
    LinkActors();
    // The driver's pilot, driving freely under the vehicle AI as a wander node leaves it.
    AiPilot* const pilot = m_behaviours->GetPilot(Character(1));
    ASSERT_NE(pilot, nullptr);
    m_behaviours->StopPursuit(pilot);
    const VehicleAi* const ai = m_manager->FindAiOfVehicle(&pilot->GetRecord(), AiBehaviourManagerService::kChannel);
    ASSERT_NE(ai, nullptr);
    // Driving must be on beforehand, or the halted row would pass without the node doing anything.
    ASSERT_TRUE(ai->IsDrivingEnabled());
    // Health changes only after the pilot is taken, so the dead row also starts with a driving AI.
    Character(1)->SetHealth(row.m_health);

    // No tick follows the start: the sinks and the registration are read at once, so the node has
    // to finish inside this call.
    Node(0)->Start();
    EXPECT_EQ(Node<TallyNode>(1)->GetCount(), row.m_success);
    EXPECT_EQ(Node<TallyNode>(2)->GetCount(), row.m_failure);
    EXPECT_FALSE(Node(0)->IsRegistered());
    EXPECT_EQ(ai->IsDrivingEnabled(), !row.m_halted);
    EXPECT_EQ(m_behaviours->GetPilotCount(), 1u) << "the pilot stays with its holder";
    // The test took this pilot itself, so it hands it back; the count above shows that halting did
    // not release it.
    m_behaviours->ReleasePilot(pilot);
}

INSTANTIATE_TEST_SUITE_P(Characters, AiStopTest,
                         ::testing::Values(StopCase{"Living", true, 0.5f, 1, 0, true},
                                           StopCase{"Dead", true, 0.0f, 0, 1, false},
                                           StopCase{"Missing", false, 0.5f, 0, 1, false}),
                         [](const ::testing::TestParamInfo<StopCase>& row) { return std::string(row.param.m_name); });
} // namespace
