#pragma once

#include "ai/pursuit/police/PoliceResponseService.h"
#include "tests/support/characters/IdleCharacter.h"
#include "tests/support/vehicles/LeastVehicleBody.h"

#include <array>
#include <memory>
#include <vector>

/// A vehicle standing where the test puts it, moving at the speed it sets along its forward.
class PoliceTestVehicle final : public LeastVehicleBody
{
public:
    Vector4 m_at{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_forward{0.0f, 0.0f, 1.0f, 0.0f};
    float m_speed = 0.0f;

    /// The hitch question this vehicle answers yes to (a trailer 1, a tractor 2), or none.
    int32_t m_hitchAnswer = 0;

    void GetPosition(Vector4& out) const override { out = m_at; }
    float GetSpeed() const override { return m_speed; }
    Vector4 GetForward() const override { return m_forward; }
    void HandleMessage(VehicleMessage& message) override
    {
        if (m_hitchAnswer != 0 && message.m_kind == m_hitchAnswer)
            message.SetWord(1, 1);
        else
            LeastVehicleBody::HandleMessage(message);
    }
};

/// A character that may sit in a test vehicle, hold a weapon and be hurt; it keeps its listeners.
class PoliceTestCharacter final : public IdleCharacter
{
public:
    VehicleBody* m_vehicle = nullptr;
    Weapon* m_weapon = nullptr;
    float m_health = 1.0f;
    Vector4 m_at{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<CharacterListener*> m_listeners;

    void GetPosition(Vector4& out) const override { out = m_at; }
    VehicleBody* GetCurrentVehicle() const override { return m_vehicle; }
    Weapon* GetHeldWeapon() const override { return m_weapon; }
    float GetHealth() const override { return m_health; }
    void AddListener(CharacterListener* listener) override { m_listeners.push_back(listener); }
    void RemoveListener(CharacterListener* listener) override { std::erase(m_listeners, listener); }
    void Tell(int32_t event, int32_t value)
    {
        for (CharacterListener* listener : std::vector<CharacterListener*>(m_listeners))
            listener->OnCharacterEvent(event, 0, value, this);
    }
};

/// The police with a player of the test's choosing and no mission, and the player's record at hand.
class PoliceResponseTest : public ::testing::Test
{
protected:
    static inline CharacterInterface* s_player = nullptr;
    static inline int32_t s_modelKind = 0;
    static inline int32_t s_mission = -1;

    void SetUp() override
    {
        s_player = &m_player;
        s_modelKind = 0;
        s_mission = -1;
        PoliceResponseService::Surroundings surroundings;
        surroundings.m_player = [] { return s_player; };
        surroundings.m_playerModelKind = [] { return s_modelKind; };
        surroundings.m_missionId = [] { return s_mission; };
        PoliceResponseService::SetSurroundings(surroundings);
    }
    void TearDown() override
    {
        m_police.reset();
        PoliceResponseService::SetSurroundings({});
        s_player = nullptr;
    }

    /// Tracks the player (with priority) and answers its record.
    OffenderRecord& TrackPlayer()
    {
        EXPECT_TRUE(m_police->AddOffender(&m_player, 0.0f, 0.0f, 0, 0, true));
        return *m_police->FindRecord(&m_player);
    }

    PoliceTestCharacter m_player;
    /// Other people and cars of a case: they outlive the police, who hold them by address.
    std::array<PoliceTestCharacter, 6> m_people;
    std::array<PoliceTestVehicle, 2> m_cars;
    std::unique_ptr<PoliceResponseService> m_police = std::make_unique<PoliceResponseService>();
};
