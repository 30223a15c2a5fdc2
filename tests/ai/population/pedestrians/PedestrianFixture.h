#pragma once

// Pedestrians over the manager that reserves their pools, on characters that stand where a test
// puts them, and a player a test can place, arm and seat.
#include "ai/population/pedestrians/Pedestrian.h"
#include "ai/population/pedestrians/PedestrianManagerService.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/characters/IdleCharacter.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "world/GameWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

/// A person on foot at a place, with a heading, a velocity, walking speeds and a target of its own.
class PlacedCharacter : public IdleCharacter
{
public:
    void GetPosition(Vector4& out) const override { out = m_position; }
    void GetMatrix(Matrix44& out) const override
    {
        out = Matrix44::Identity();
        out.m_rows[3] = m_position;
    }
    void SetMatrix(const Matrix44& matrix) override { m_position = matrix.m_rows[3]; }
    float GetHeading() const override { return m_heading; }
    void GetVelocity(Vector4& out) const override { out = m_velocity; }
    float GetSpeedThresholdA() const override { return 1.5f; }
    float GetSpeedThresholdB() const override { return 3.0f; }
    float GetSpeedThresholdC() const override { return 5.0f; }
    void GetAimReference(TargetRef*& out) const override { out = &m_target; }
    bool HasHeldWeapon() const override { return m_armed; }
    int32_t GetList() const override { return 1; }
    VehicleBody* GetCurrentVehicle() const override { return m_vehicle; }

    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    float m_heading = 0.0f;
    bool m_armed = false;
    VehicleBody* m_vehicle = nullptr;
    mutable TargetRef m_target;
};

/// The player object of a placed character.
class PlacedPlayerObject final : public PlayerObject
{
public:
    CharacterInterface* GetCharacter() override { return &m_character; }
    void GetPosition(Vector4& out) const override { out = m_character.m_position; }
    void GetVelocity(Vector4& out) const override { out = m_character.m_velocity; }
    PlacedCharacter m_character;
};

class PedestrianTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ServiceTable[EService_GameClock] = &m_clock;
        ServiceTable[EWorldService_GameWorld] = &m_world;
        PedestrianManagerService::SetSeedSource([] { return 91u; });
        m_manager = std::make_unique<PedestrianManagerService>();
        m_manager->Initialise();
    }
    void TearDown() override
    {
        m_manager.reset();
        PedestrianManagerService::SetSeedSource(nullptr);
        ServiceTable[EWorldService_GameWorld] = nullptr;
        ServiceTable[EService_GameClock] = nullptr;
    }

    /// A pedestrian of the manager on a straight walkway from `start` to `end`, walking toward the end.
    Pedestrian* OnWalkway(PlacedCharacter& character, const Vector4& start, const Vector4& end)
    {
        PathShapeStraight* const shape = PathShapeStraight::Create();
        EXPECT_TRUE(shape != nullptr && shape->Initialise(start, end));
        Pedestrian* const pedestrian = m_manager->CreatePedestrian(&character, shape, nullptr, 0.0f, true, 0.0f, false);
        EXPECT_NE(pedestrian, nullptr);
        return pedestrian;
    }

    void PlacePlayer(const Vector4& where)
    {
        m_player.m_character.m_position = where;
        m_world.SetPlayer(&m_player);
    }

    /// Runs the sequencer at 30 Hz for the given seconds.
    void RunSteps(Pedestrian& pedestrian, float seconds)
    {
        for (int pass = 0; pass < int(seconds * 30.0f + 0.5f); ++pass)
        {
            m_clock.m_worldTickCount += 4;
            pedestrian.RunSteps();
        }
    }

    GameClock m_clock{0.0f, 0};
    GameWorld m_world;
    PlacedPlayerObject m_player;
    std::unique_ptr<PedestrianManagerService> m_manager;
};
