/*
 * Publishes a clock, animation, model roster, ground and character manager in the service table,
 * so that tests can spawn characters and check how they behave. SetUp brings the services up one
 * after another with the manager last, and TearDown starts with the manager, so it is destroyed
 * while the others are still registered. Tests spawn with OnFoot or AtWheel and move time on
 * through Tick; the cars come from the base fixture's Spawn. The table holds addresses of fixture
 * members, so a slot has to be cleared before its member dies.
 */
#pragma once

// Characters over real services: the animation services with a skeleton, the roster with the demo's
// types resident, the character manager initialised, the game clock, a ground service that finds
// no ground, and the vehicle system of the vehicle tests with their cars.
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "characters/animation/AnimationSystem.h"
#include "characters/animation/CharacterModelRoster.h"
#include "characters/animation/SkeletonBank.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "tests/vehicles/system/VehicleSystemFixture.h"
#include "tools/content/AnimationDataWriter.h"
#include "tools/content/DemoAnimationData.h"
#include "world/WorldServiceIds.h"
#include "world/static/GroundBsp.h"

#include <memory>
#include <string>
#include <vector>

/// Records the events a character posts.
class RecordingCharacterListener final : public CharacterListener
{
public:
    // Adds one element to each vector, so index n in all three describes the same event. The
    // character is overwritten instead, leaving the one from the latest event.
    void OnCharacterEvent(int32_t event, int32_t seat, int32_t value, CharacterInterface* character) override
    {
        m_events.push_back(event);
        m_seats.push_back(seat);
        m_values.push_back(value);
        m_character = character;
    }
    std::vector<int32_t> m_events;
    std::vector<int32_t> m_seats;
    std::vector<int32_t> m_values;
    CharacterInterface* m_character = nullptr;
};

class CharacterWorldTest : public VehicleSystemFixture
{
protected:
    static constexpr int32_t kPlayerType = 4;
    static constexpr int32_t kPersonType = 88;

    void SetUp() override
    {
        m_clock.m_interpolationFraction = 0.0f;
        m_clock.m_worldTickCount = 0;
        ServiceTable[EService_GameClock] = &m_clock;
        m_animation = std::make_unique<AnimationSystem>();
        ServiceTable[EWorldService_AnimationSystem] = static_cast<AnimationService*>(m_animation.get());
        m_animation->Initialise();
        std::string error;
        // A failed assertion returns from SetUp with the roster and manager still null. The test
        // body is then skipped but TearDown still runs, which works because resetting an empty
        // unique_ptr does nothing.
        ASSERT_TRUE(AnimationDataWriter::WriteSkeletons({TestSkeleton()}, m_skeletonBytes, error)) << error;
        // The bank receives a raw pointer into m_skeletonBytes, which is a member so that the
        // address outlives SetUp. Resizing the vector during a test would invalidate it.
        ASSERT_TRUE(GetService<SkeletonBank>(EWorldService_SkeletonBank)
                        ->AttachData(m_skeletonBytes.data(), uint32_t(m_skeletonBytes.size())));
        m_roster = std::make_unique<CharacterModelRoster>();
        ServiceTable[EService_CharacterModelRoster] = static_cast<CharacterRosterService*>(m_roster.get());
        m_roster->SetEra(1);
        m_roster->SetPlayerCharacterType(kPlayerType);
        for (const int32_t type : {kPlayerType, kPersonType, 29, 56})
            m_roster->OnLoaded(type, 1);
        ServiceTable[EWorldService_GroundBsp] = &m_ground;
        m_manager = std::make_unique<CharacterManager>();
        ServiceTable[EWorldService_CharacterManager] = static_cast<CharacterManagerService*>(m_manager.get());
        m_manager->Initialise();
    }
    void TearDown() override
    {
        m_manager.reset();
        ServiceTable[EWorldService_CharacterManager] = nullptr;
        ServiceTable[EWorldService_GroundBsp] = nullptr;
        m_roster.reset();
        ServiceTable[EService_CharacterModelRoster] = nullptr;
        m_animation->Shutdown();
        ServiceTable[EWorldService_AnimationSystem] = nullptr;
        m_animation.reset();
        ServiceTable[EService_GameClock] = nullptr;
    }

    /// The skeleton the characters take (the demo's unless a test says otherwise).
    virtual AnimationDataWriter::SkeletonSource TestSkeleton() const { return DemoAnimationData::Skeleton(); }

    // Fields not set here keep the defaults of CharacterFootSpawn. The manager's result is passed
    // on unchecked, so the test has to look for null.
    Character* OnFoot(int32_t list, const Vector4& position, float health = 1.0f, int32_t type = kPersonType)
    {
        CharacterFootSpawn spawn;
        spawn.m_position = position;
        spawn.m_characterType = type;
        spawn.m_list = list;
        spawn.m_health = health;
        return m_manager->SpawnCharacterAt(spawn);
    }
    // Uses the player type, unlike OnFoot, whose default is the person type. The seat values are
    // fixed, so a test needing another seat must fill in its own CharacterSeatSpawn.
    Character* AtWheel(VehicleBody* car, int32_t list, float health = 1.0f)
    {
        CharacterSeatSpawn spawn;
        spawn.m_vehicle = car;
        spawn.m_characterType = kPlayerType;
        spawn.m_list = list;
        spawn.m_seatType = 0;
        spawn.m_seatState = 4;
        spawn.m_seatPose = 1;
        spawn.m_health = health;
        return m_manager->SpawnCharacter(spawn);
    }
    /// Advances the clock by world steps (120 a second).
    void Tick(int32_t steps) { m_clock.m_worldTickCount += steps; }

    GameClock m_clock{};
    GroundBsp m_ground;
    std::unique_ptr<AnimationSystem> m_animation;
    std::vector<uint8_t> m_skeletonBytes;
    std::unique_ptr<CharacterModelRoster> m_roster;
    std::unique_ptr<CharacterManager> m_manager;
};

/// Characters with a car at the origin and one of list 1 at its wheel.
class CharacterSeatedTest : public CharacterWorldTest
{
protected:
    // Hands its results back through parameters because ASSERT macros need a function returning
    // void. A failure leaves only this helper, so the caller carries on unless it checks for fatal
    // failures itself; if the car is null, driver is never written.
    void SeatedInCar(VehicleBody*& car, Character*& driver)
    {
        car = Spawn(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
        ASSERT_NE(car, nullptr);
        driver = AtWheel(car, 1);
        ASSERT_NE(driver, nullptr);
    }
};
