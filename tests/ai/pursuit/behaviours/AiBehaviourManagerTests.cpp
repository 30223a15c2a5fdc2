// The AI behaviour manager over the real vehicle AI manager and fake mission entities: shared
// pilots and targets with their references, what reaches the missions' channel, a character's
// streaming, and whether a pilot can act.
#include "ai/pursuit/behaviours/AiBehaviourManagerService.h"
#include "tests/ai/pursuit/manager/VehicleAiTestDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
/// A character at the wheel of a vehicle, at a place of its own, with health the test sets.
class PlacedCharacter final : public IdleCharacter
{
public:
    PlacedCharacter(VehicleBody* vehicle, const Vector4& position) : m_vehicle(vehicle), m_position(position) {}
    VehicleBody* GetCurrentVehicle() const override { return m_vehicle; }
    void GetPosition(Vector4& out) const override { out = m_position; }
    float GetHealth() const override { return m_health; }

    // The vehicle is not owned: the fixture holds it and must keep it for as long as the
    // character. The place and health are public so that a test can change them in mid-run.
    VehicleBody* m_vehicle;
    Vector4 m_position;
    float m_health = 100.0f;
};

/// A mission character instance whose character the test streams in and out.
class FakeCharacterInstance final : public EntityInstance, public ActorCharacterSource
{
public:
    explicit FakeCharacterInstance(CharacterInterface* character) : m_character(character), m_inWorld(character) {}

    uint32_t GetTypeId() const override { return EEntityTypeId_Character; }
    void* QueryInterface(int32_t kind) override
    {
        // The cast to the second base comes before the conversion to void*. The two bases lie at
        // different addresses, so returning plain this would hand the caller a pointer that does
        // not fit the interface asked for.
        return kind == EInterfaceKind_WorldObject ? static_cast<ActorCharacterSource*>(this) : nullptr;
    }
    void Prepare() override { ++m_prepared; }
    CharacterInterface* GetCharacter() override { return m_inWorld; }
    bool JoinStreamingArea(CharacterStreamListener& listener) override
    {
        // Listeners are borrowed pointers, kept without a check for duplicates: one that joined
        // twice would be told twice.
        m_listeners.push_back(&listener);
        return true;
    }
    void LeaveStreamingArea(CharacterStreamListener& listener) override
    {
        // Takes out every entry of this listener and does nothing if it is not listed. An empty
        // list therefore means that whoever joined has left.
        m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), &listener), m_listeners.end());
    }

    void StreamOut()
    {
        // The listeners are told while GetCharacter still returns the character, so they can note
        // its last place; clearing m_inWorld first would leave them a null. They must not join or
        // leave during the call, as that would change the vector being walked.
        for (CharacterStreamListener* listener : m_listeners)
            listener->OnCharacterStreamedOut();
        m_inWorld = nullptr;
    }
    void StreamIn()
    {
        // The reverse order of streaming out: the character is back before the listeners hear of
        // it, so they can bind to it inside the call.
        m_inWorld = m_character;
        for (CharacterStreamListener* listener : m_listeners)
            listener->OnCharacterStreamedIn();
    }

    CharacterInterface* m_character;
    // What GetCharacter hands out: the same pointer as m_character while in the world, null while
    // streamed out. m_character stays set, so that the character can come back.
    CharacterInterface* m_inWorld;
    std::vector<CharacterStreamListener*> m_listeners;
    int m_prepared = 0;
};

// An entity that is a bare place with no character behind it, for the cases where a pilot or
// target has nobody to bind to.
class FakePointInstance final : public PlacedPointSource
{
public:
    explicit FakePointInstance(const Vector4& point) : m_point(point) {}
    Vector4 GetPoint() const override { return m_point; }

    Vector4 m_point;
};

class AiBehaviourManagerTest : public ::testing::Test, protected VehicleAiManagerFixture
{
protected:
    AiBehaviourManagerTest() : m_behaviours(std::make_unique<AiBehaviourManagerService>()) {}

    /// A character instance whose character sits at the wheel of a standing vehicle at (x, 0, z).
    FakeCharacterInstance& CharacterEntity(float x = 0.0f, float z = 0.0f)
    {
        const Vector4 place{x, 0.0f, z, 1.0f};
        // The vehicles, characters and instances live on the heap, so the pointers between them
        // stay good when the vectors grow. The references to the unique_ptr elements would not,
        // and are used only within this call.
        auto& vehicle = m_vehicles.emplace_back(std::make_unique<RecordingVehicle>(place));
        auto& character = m_placed.emplace_back(std::make_unique<PlacedCharacter>(vehicle.get(), place));
        return *m_entities.emplace_back(std::make_unique<FakeCharacterInstance>(character.get()));
    }
    PlacedCharacter& CharacterOf(FakeCharacterInstance& entity)
    {
        // The cast holds because CharacterEntity puts a PlacedCharacter into every instance. It
        // reads m_character and not GetCharacter, so it also works while the character is streamed
        // out.
        return static_cast<PlacedCharacter&>(*entity.m_character);
    }
    uint32_t MissionVehicles() const { return m_manager->GetVehicleCount(AiBehaviourManagerService::kChannel); }

    std::vector<std::unique_ptr<PlacedCharacter>> m_placed;
    std::vector<std::unique_ptr<FakeCharacterInstance>> m_entities;
    // Declared last and so destroyed first: the service goes while the entities it refers to, and
    // the vehicle AI manager in the base, still exist.
    std::unique_ptr<AiBehaviourManagerService> m_behaviours;
};
} // namespace

TEST_F(AiBehaviourManagerTest, TheSixthPilotIsRefusedWhileAnExistingEntityStillGetsAReference)
{
    FakeCharacterInstance* entities[6];
    for (FakeCharacterInstance*& entity : entities)
        entity = &CharacterEntity();
    for (uint32_t i = 0; i < 5; ++i)
    {
        AiPilot* const pilot = m_behaviours->GetPilot(entities[i]);
        ASSERT_NE(pilot, nullptr) << i;
        EXPECT_EQ(pilot->GetReferences(), 1);
        EXPECT_EQ(pilot->GetRecord().m_kind, EAiControlKind_Character) << "bound to the character at the wheel";
        EXPECT_EQ(entities[i]->m_prepared, 1);
    }
    EXPECT_EQ(m_behaviours->GetPilot(entities[5]), nullptr) << "pool 43 holds five";
    // An entity that already has a pilot is found even with the pool full: its references go from
    // 1 to 2 and the count stays at five.
    AiPilot* const again = m_behaviours->GetPilot(entities[2]);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetEntity(), entities[2]);
    EXPECT_EQ(again->GetReferences(), 2);
    EXPECT_EQ(m_behaviours->GetPilotCount(), 5u);
    EXPECT_EQ(m_behaviours->GetPilot(nullptr), nullptr);
}

TEST_F(AiBehaviourManagerTest, TwoChasersShareAPilotAndTheVehicleStaysRegisteredUntilTheSecondLetsGo)
{
    FakeCharacterInstance& driver = CharacterEntity();
    FakeCharacterInstance& quarry = CharacterEntity(80.0f, 0.0f);
    AiPilot* const first = m_behaviours->GetPilot(&driver);
    AiChaseTarget* const firstTarget = m_behaviours->GetChaseTarget(&quarry);
    m_behaviours->StartChase(first, firstTarget);
    AiPilot* const second = m_behaviours->GetPilot(&driver);
    AiChaseTarget* const secondTarget = m_behaviours->GetChaseTarget(&quarry);
    ASSERT_EQ(first, second);
    ASSERT_EQ(firstTarget, secondTarget);
    // The second chase uses the same pilot and target, so the vehicle must not be registered
    // again: one vehicle, two references.
    m_behaviours->StartChase(second, secondTarget);
    EXPECT_EQ(MissionVehicles(), 1u);
    ASSERT_NE(m_manager->GetPursuitGroup(&first->GetRecord(), AiBehaviourManagerService::kChannel), nullptr)
        << "the pursuit target reached the vehicle AI";

    // Both references go from 2 to 1 here, and the chase goes on for the other chaser.
    m_behaviours->ReleaseChase(first, firstTarget);
    EXPECT_EQ(MissionVehicles(), 1u) << "the first release only drops a reference";
    EXPECT_EQ(m_behaviours->GetPilotCount(), 1u);
    EXPECT_EQ(m_behaviours->GetChaseTargetCount(), 1u);

    // The last references go, and with them the vehicle's registration, the pilot, the target and
    // the vehicle AI's own target entry.
    m_behaviours->ReleaseChase(second, secondTarget);
    EXPECT_EQ(MissionVehicles(), 0u);
    EXPECT_EQ(m_behaviours->GetPilotCount(), 0u);
    EXPECT_EQ(m_behaviours->GetChaseTargetCount(), 0u);
    EXPECT_EQ(m_manager->GetTotalTargetCount(), 0u);
    // Null for both pilot and target has to be accepted.
    m_behaviours->ReleaseChase(nullptr, nullptr);
}

TEST_F(AiBehaviourManagerTest, ReleasePilotGoesAtOnceAndStopPursuitLeavesTheVehicleWandering)
{
    FakeCharacterInstance& driver = CharacterEntity();
    FakeCharacterInstance& quarry = CharacterEntity(80.0f, 0.0f);
    AiPilot* const pilot = m_behaviours->GetPilot(&driver);
    // Takes a second reference on purpose, so that the release below has to remove the pilot
    // although its count is not down to one.
    ASSERT_EQ(m_behaviours->GetPilot(&driver), pilot);
    AiChaseTarget* const target = m_behaviours->GetChaseTarget(&quarry);
    m_behaviours->StartChase(pilot, target);
    m_behaviours->StopPursuit(pilot);
    EXPECT_EQ(MissionVehicles(), 1u) << "registered without a target";
    // Stopping the pursuit takes away the target but not the registration, so the vehicle still
    // has an AI, now without a group.
    const VehicleAi* const ai = m_manager->FindAiOfVehicle(&pilot->GetRecord(), AiBehaviourManagerService::kChannel);
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->GetGroup(), nullptr) << "out of the pursuit group";

    EXPECT_TRUE(m_behaviours->HaltPilot(&driver));
    EXPECT_FALSE(m_behaviours->HaltPilot(&quarry)) << "no pilot of that entity";

    m_behaviours->ReleasePilot(pilot);
    EXPECT_EQ(MissionVehicles(), 0u) << "two references, released at once";
    EXPECT_EQ(m_behaviours->GetPilotCount(), 0u);
    // The pilot is already gone, so the target is given back alone, with null in the pilot's
    // place.
    m_behaviours->ReleaseChase(nullptr, target);
}

TEST_F(AiBehaviourManagerTest, AnAvoidTargetIsRefusedByTheChannelAndNothingReachesTheVehicleAi)
{
    FakeCharacterInstance& driver = CharacterEntity();
    FakePointInstance point({30.0f, 0.0f, 40.0f, 1.0f});
    AiPilot* const pilot = m_behaviours->GetPilot(&driver);
    AiAvoidTarget* const avoid = m_behaviours->GetAvoidTarget(&point);
    ASSERT_NE(avoid, nullptr);
    EXPECT_EQ(avoid->GetTargetRef().m_kind, EAiTargetKind_Point);
    EXPECT_FLOAT_EQ(avoid->GetPosition().x, 30.0f);
    EXPECT_FLOAT_EQ(avoid->GetPosition().z, 40.0f);
    m_behaviours->StartAvoid(pilot, avoid);
    EXPECT_EQ(MissionVehicles(), 1u);
    EXPECT_EQ(m_manager->GetChannel(AiBehaviourManagerService::kChannel)->m_avoidCount, 0u) << "the channel keeps none";
    const VehicleAi* const ai = m_manager->FindAiOfVehicle(&pilot->GetRecord(), AiBehaviourManagerService::kChannel);
    // Either outcome shows that no avoid target came through: there is no AI for the vehicle yet,
    // or there is one with an empty list. The null test has to come first.
    EXPECT_TRUE(ai == nullptr || ai->GetAvoidCount() == 0u);
    m_behaviours->StopAvoid(pilot, avoid);
    EXPECT_EQ(m_behaviours->GetAvoidTargetCount(), 1u) << "avoid targets live as long as the manager";
}

TEST_F(AiBehaviourManagerTest, AChaseTargetAnswersFromWhereTheCharacterWasWhileItIsStreamedOut)
{
    FakeCharacterInstance& quarry = CharacterEntity(80.0f, -20.0f);
    AiChaseTarget* const target = m_behaviours->GetChaseTarget(&quarry);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetTargetRef().m_kind, EAiTargetKind_Entity);

    quarry.StreamOut();
    // The character is moved while it is out, so the answer of 80 below can only be the place kept
    // at streaming out, not a live reading.
    CharacterOf(quarry).m_position = Vector4{500.0f, 0.0f, 500.0f, 1.0f};
    EXPECT_EQ(target->GetTargetRef().m_kind, EAiTargetKind_Object);
    EXPECT_FLOAT_EQ(target->GetPosition().x, 80.0f) << "where the character was last";
    EXPECT_FLOAT_EQ(target->GetPosition().z, -20.0f);

    quarry.StreamIn();
    EXPECT_EQ(target->GetTargetRef().m_kind, EAiTargetKind_Entity);
    EXPECT_FLOAT_EQ(target->GetPosition().x, 500.0f) << "the character again";

    // The pilot of a streamed-out character drives its proxy from the character's last place.
    FakeCharacterInstance& driver = CharacterEntity(10.0f, 5.0f);
    AiPilot* const pilot = m_behaviours->GetPilot(&driver);
    // The record changes from the character to a proxy and back again, while the pilot itself
    // stays the same object.
    driver.StreamOut();
    EXPECT_EQ(pilot->GetRecord().m_kind, EAiControlKind_Proxy);
    EXPECT_FLOAT_EQ(pilot->GetPosition().x, 10.0f);
    EXPECT_TRUE(pilot->IsProxyReady());
    driver.StreamIn();
    EXPECT_EQ(pilot->GetRecord().m_kind, EAiControlKind_Character);
    // Pilot and target hold one reference each, so this single release ends both, and ending them
    // takes their listeners off the entities.
    m_behaviours->ReleaseChase(pilot, target);
    EXPECT_TRUE(quarry.m_listeners.empty() && driver.m_listeners.empty()) << "both left the streaming areas";
}

TEST_F(AiBehaviourManagerTest, APilotCannotActWithItsCharacterDeadAndAlwaysCanForAnotherEntity)
{
    FakeCharacterInstance& driver = CharacterEntity();
    FakePointInstance point({0.0f, 0.0f, 0.0f, 1.0f});
    AiPilot* const pilot = m_behaviours->GetPilot(&driver);
    // The point has no character, so its pilot stays unbound; with no health to look at, it can
    // act.
    AiPilot* const pointPilot = m_behaviours->GetPilot(&point);
    ASSERT_NE(pointPilot, nullptr);
    EXPECT_EQ(pointPilot->GetRecord().m_kind, EAiControlKind_Unbound);
    EXPECT_TRUE(pilot->CanAct());
    EXPECT_TRUE(pointPilot->CanAct());
    // Zero health counts as dead, and the pilot is asked again without any call to tell it of the
    // change.
    CharacterOf(driver).m_health = 0.0f;
    EXPECT_FALSE(pilot->CanAct());
}

TEST_F(AiBehaviourManagerTest, TheServiceGoingFirstTakesEveryPilotOffTheMissionsChannel)
{
    FakeCharacterInstance& driver = CharacterEntity();
    FakeCharacterInstance& quarry = CharacterEntity(80.0f, 0.0f);
    AiPilot* const pilot = m_behaviours->GetPilot(&driver);
    m_behaviours->StartChase(pilot, m_behaviours->GetChaseTarget(&quarry));
    ASSERT_EQ(MissionVehicles(), 1u);
    // Destroys the service while pilot, target and chase are still active and nothing has been
    // released, so its destructor has to undo all of it.
    m_behaviours.reset();
    EXPECT_EQ(MissionVehicles(), 0u);
    EXPECT_EQ(m_manager->GetTotalTargetCount(), 0u);
    EXPECT_TRUE(quarry.m_listeners.empty() && driver.m_listeners.empty());
    // A further update after the service is gone would run over any registration left behind.
    m_manager->Update();
}
