#pragma once

// Missions of watch nodes for the tests: the player in the game world (a character that may sit in
// a vehicle of the test's, or be dead, and an entity instance with a place and a physics body that
// nodes find as actor -2), the impact listener list, a police response and a profile that answer
// what the test sets, and the mission's nodes stepped one world tick at a time.
#include "core/registry/ServiceTable.h"
#include "missions/nodes/logic/CountingNodes.h"
#include "physics/world/PhysicsBody.h"
#include "tests/missions/nodes/characters/CharacterNodeFixtures.h"
#include "tests/support/characters/IdleCharacter.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "world/GameWorld.h"
#include "world/ImpactListenerList.h"
#include "world/seams/MissionProgressTree.h"
#include "world/seams/SimulationSeams.h"

/// A vehicle the player can sit in: its speed, wheels and wreck as the test sets them.
class WatchedVehicle final : public LeastVehicleBody
{
public:
    float GetSpeed() const override { return m_speed; }
    bool IsTyreFlat(int32_t wheel) const override { return wheel >= 0 && wheel < 4 && m_flat[wheel]; }
    bool IsWheelLost(int32_t wheel) const override { return wheel >= 0 && wheel < 4 && m_lost[wheel]; }
    bool IsWrecked() override { return m_wrecked; }

    float m_speed = 0.0f;
    bool m_flat[4] = {};
    bool m_lost[4] = {};
    bool m_wrecked = false;
};

/// The player's character: in the test's vehicle or on foot, alive or dead.
class WatchedPlayerCharacter final : public IdleCharacter
{
public:
    VehicleBody* GetCurrentVehicle() const override { return m_vehicle; }
    bool IsDead() const override { return m_dead; }

    VehicleBody* m_vehicle = nullptr;
    bool m_dead = false;
};

class WatchedPlayer final : public PlayerObject
{
public:
    CharacterInterface* GetCharacter() override { return &m_character; }
    WatchedPlayerCharacter m_character;
};

/// The player's entity instance (actor -2): where it stands and the physics body it collides with.
class WatchedPlayerInstance final : public EntityInstance, public ActorStateQuery, private LocatableInterface
{
public:
    Vector4 GetActorPosition() const override { return m_position; }
    uint32_t GetTypeId() const override { return EEntityTypeId_Character; }
    void* QueryInterface(int32_t kind) override
    {
        if (kind == EInterfaceKind_Locatable)
            return static_cast<LocatableInterface*>(this);
        if (kind == EInterfaceKind_PhysicsBody)
            return &m_body;
        return nullptr;
    }

    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    PhysicsBody m_body{};

private:
    Vector4 GetPosition() const override { return m_position; }
};

/// The police as the watches ask them: members of group 0 near a place.
class CountingPolice final : public PoliceResponse
{
public:
    uint32_t CountMembersNear(int32_t group, const Vector4& position, float radius) const override
    {
        const float dx = m_member.x - position.x;
        const float dz = m_member.z - position.z;
        return group == 0 && m_hasMember && dx * dx + dz * dz <= radius * radius ? 1u : 0u;
    }

    bool m_hasMember = false;
    Vector4 m_member{0.0f, 0.0f, 0.0f, 1.0f};
};

/// The profile as the watches read it.
class WatchedProfile final : public MissionProfileAccess
{
public:
    int32_t GetMoney() const override { return m_money; }
    int32_t GetMissionGrade(int32_t missionId) const override { return missionId == m_gradedMission ? m_grade : 0; }
    bool IsStoryComplete() const override { return m_complete; }

    int32_t m_money = 0;
    int32_t m_gradedMission = -1;
    int32_t m_grade = 0;
    bool m_complete = false;
};

/// The player's actor reference.
inline constexpr int32_t kPlayerActor = -2;

class WatchNodeTest : public CharacterNodeTest
{
protected:
    void SetUp() override
    {
        CharacterNodeTest::SetUp();
        ServiceTable[EWorldService_GameWorld] = &m_world;
        ServiceTable[EWorldService_ImpactListenerList] = &m_listeners;
        ServiceTable[EWorldService_PoliceResponse] = static_cast<PoliceResponse*>(&m_police);
        m_world.SetPlayer(&m_player);
        m_world.SetPlayerInstance(&m_playerInstance);
        MissionProfileAccess::Install(&m_profile);
    }
    void TearDown() override
    {
        // The mission's nodes go while the services they reach are still there.
        CharacterNodeTest::TearDown();
        MissionProfileAccess::Install(nullptr);
        m_world.ClearPlayer();
        ServiceTable[EWorldService_PoliceResponse] = nullptr;
        ServiceTable[EWorldService_ImpactListenerList] = nullptr;
        ServiceTable[EWorldService_GameWorld] = nullptr;
    }
    /// The starts less the stops a tally node (a wire's target) received.
    int32_t Sunk(int32_t n) const { return Node<TallyNode>(n)->GetCount(); }
    void Steps(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            Step();
    }
    /// Ticks until the predicate holds (at most `limit`; -1 when it never did).
    template <typename Predicate>
    int32_t StepsUntil(Predicate holds, int32_t limit)
    {
        for (int32_t i = 1; i <= limit; ++i)
        {
            Step();
            if (holds())
                return i;
        }
        return -1;
    }

    GameWorld m_world;
    WatchedPlayer m_player;
    WatchedPlayerInstance m_playerInstance;
    ImpactListenerList m_listeners;
    CountingPolice m_police;
    WatchedProfile m_profile;
};

/// A tally node: counts the starts its wires give it.
inline MissionRecordSpec SinkRecord()
{
    return NodeRecord("MNTYPE_TALLY", {IntegerProperty("Threshold", 1000)});
}
