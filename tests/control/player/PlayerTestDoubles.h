#pragma once

// Fakes for the player's tests: the in-game actions with states the test sets, the object pools
// the player's objects come from, a vehicle that records the controls it is given and a character
// that sits in it or stands on foot.
#include "tests/support/characters/IdleCharacter.h"
#include "control/input/InputActionDomain.h"
#include "control/player/PlayerObjectTypes.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/input/InputBinding.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "tests/vehicles/VehicleDataTestScope.h"
#include "vehicles/bodies/TurretInput.h"
#include "vehicles/bodies/VehicleControlRecord.h"

#include <cmath>
#include <utility>
#include <vector>

/// The in-game actions (service 117) with one state per action id that the test sets directly.
class PlayerTestActions final : public SimulationActionFlags
{
public:
    static constexpr int kActionCount = 121;

    PlayerTestActions() { m_previous = SetService<SimulationActionFlags>(EService_SimulationActionFlags, this); }
    ~PlayerTestActions() override { SetService<SimulationActionFlags>(EService_SimulationActionFlags, m_previous); }
    PlayerTestActions(const PlayerTestActions&) = delete;
    PlayerTestActions& operator=(const PlayerTestActions&) = delete;

    const InputActionState* GetActionState(int action) override
    {
        return action >= 0 && action < kActionCount ? &m_states[action] : nullptr;
    }
    void BlockIfHeld(const InputActionState* state) override
    {
        for (InputActionState& own : m_states)
        {
            if (&own == state && own.m_value != 0.0f)
                own.m_blocked = true;
        }
    }
    /// Sets the value; a value of 0 releases a block, as the domain's update does.
    void Set(int action, float value)
    {
        m_states[action].m_value = value;
        if (value == 0.0f)
            m_states[action].m_blocked = false;
    }
    void Press(int action) { Set(action, 1.0f); }
    void Release(int action) { Set(action, 0.0f); }

private:
    InputActionState m_states[kActionCount];
    SimulationActionFlags* m_previous = nullptr;
};

/// Reserves the pools the player's objects come from (describers and operators, input contexts,
/// vehicle controllers) for the test, unless someone already has.
class PlayerPoolsScope
{
public:
    PlayerPoolsScope()
    {
        for (size_t i = 0; i < std::size(kPools); ++i)
            m_reserved[i] = ObjectPool::Reserve(kPools[i].first, kPools[i].second) != nullptr;
    }
    ~PlayerPoolsScope()
    {
        for (size_t i = std::size(kPools); i-- > 0;)
        {
            if (m_reserved[i])
                ObjectPool::Release(kPools[i].first);
        }
    }
    PlayerPoolsScope(const PlayerPoolsScope&) = delete;
    PlayerPoolsScope& operator=(const PlayerPoolsScope&) = delete;

private:
    static constexpr std::pair<int, int> kPools[] = {
        {EObjectPool_InputDescribers, 50},
        {EObjectPool_InputContexts, 10},
        {kPlayerVehicleControllerPool, kPlayerVehicleControllerCount},
    };
    bool m_reserved[std::size(kPools)] = {};
};

/// A vehicle that records every controls record and turret input, and moves as the test says.
class PlayerTestVehicle final : public LeastVehicleBody
{
public:
    std::vector<VehicleControlRecord> m_controls;
    std::vector<TurretInput> m_turret;
    std::vector<std::pair<int32_t, bool>> m_lamps;
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    Matrix44 m_matrix = Matrix44::Identity();
    float m_speed = 0.0f;

    void ApplyControls(const VehicleControlRecord& record) override { m_controls.push_back(record); }
    void ApplyTurretInput(const TurretInput& input) override { m_turret.push_back(input); }
    void SetLightsById(int32_t lightId, bool on, bool) override { m_lamps.emplace_back(lightId, on); }
    void GetVelocity(Vector4& out) const override { out = m_velocity; }
    void GetMatrix(Matrix44& out) const override { out = m_matrix; }
    float GetSpeed() const override { return m_speed; }
};

/// A character whose state, place and vehicle the test sets; it records what it is asked to do.
class PlayerTestCharacter : public IdleCharacter
{
public:
    int32_t m_state = ECharacterState_OnFoot;
    float m_speed = 0.0f;
    float m_health = 1.0f;
    Matrix44 m_matrix = Matrix44::Identity();
    VehicleBody* m_vehicle = nullptr;
    CharacterListener* m_listener = nullptr;
    bool m_weaponsAllowed = true;
    float m_turnLimit = 0.0f;
    // Recorded.
    int32_t m_exits = 0;
    int32_t m_placements = 0;
    int32_t m_matrixWrites = 0;
    std::vector<float> m_turns;

    int32_t GetState() const override { return m_state; }
    float GetSpeed() const override { return m_speed; }
    float GetHealth() const override { return m_health; }
    void GetPosition(Vector4& out) const override { out = m_matrix.m_rows[3]; }
    void GetMatrix(Matrix44& out) const override { out = m_matrix; }
    void SetMatrix(const Matrix44& matrix) override
    {
        m_matrix = matrix;
        ++m_matrixWrites;
    }
    void PlaceAt(const CharacterFootSpawn& spawn) override
    {
        m_matrix.m_rows[3] = spawn.m_position;
        ++m_placements;
    }
    VehicleBody* GetCurrentVehicle() const override { return m_vehicle; }
    void RequestVehicleAction(int32_t action, int32_t, int32_t) override
    {
        if (action == 0)
            ++m_exits;
    }
    bool GetWeaponsAllowed() const override { return m_weaponsAllowed; }
    void SetWeaponsAllowed(bool allowed) override { m_weaponsAllowed = allowed; }
    void SetTurnLimit(float limit) override { m_turnLimit = limit; }
    void StepTurn(float heading) override { m_turns.push_back(heading); }
    void AddListener(CharacterListener* listener) override { m_listener = listener; }
    void RemoveListener(CharacterListener* listener) override
    {
        if (m_listener == listener)
            m_listener = nullptr;
    }

    void PlaceAtHeight(float y) { m_matrix.m_rows[3] = Vector4{10.0f, y, 20.0f, 1.0f}; }
};

/// Vehicle definitions of the classes the tests drive, by model id (the id is the class).
class PlayerTestDefinitions
{
public:
    PlayerTestDefinitions()
    {
        m_scope.SetRows({DemoVehicleData::VehicleRow{1, "TestCar", 1, 0},
                         DemoVehicleData::VehicleRow{3, "TestBike", 3, 0},
                         DemoVehicleData::VehicleRow{11, "TestCrane", 11, 0},
                         DemoVehicleData::VehicleRow{13, "TestTank", 13, 0}});
    }

    VehicleDefinition& OfClass(uint32_t vehicleClass)
    {
        VehicleModelSpec spec;
        spec.m_modelId = vehicleClass;
        return m_scope.Initialise(spec);
    }

private:
    VehicleDataTestScope m_scope;
};
