// The player's controller for one world step while its character drives a car: the controller's
// step (speed smoothing, safe place, fall check, night lamps) and the vehicle control under it (the
// input context's refresh, the car scheme's shaped steer, the driving operator); and one step's
// commands on foot and in the seat. The step budget is 8.33 ms (1/120 s).

#include "tests/support/characters/IdleCharacter.h"
#include "control/input/InputActionDomain.h"
#include "control/player/PlayerController.h"
#include "control/player/PlayerObjectTypes.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/input/InputActions.h"
#include "core/input/InputBinding.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicles/bodies/VehicleControlRecord.h"

#include "bench/KeepResult.h"

#include <benchmark/benchmark.h>

namespace
{
/// The in-game actions with states the bench sets.
class BenchPlayerActions final : public SimulationActionFlags
{
public:
    const InputActionState* GetActionState(int action) override
    {
        return action >= 0 && action < kCount ? &m_states[action] : nullptr;
    }
    void Set(int action, float value) { m_states[action].m_value = value; }

private:
    static constexpr int kCount = 121;
    InputActionState m_states[kCount];
};

/// The pools the player's objects come from, reserved for the bench unless someone already has.
class BenchPlayerPools
{
public:
    BenchPlayerPools()
        : m_describers(ObjectPool::Reserve(EObjectPool_InputDescribers, 50) != nullptr),
          m_contexts(ObjectPool::Reserve(EObjectPool_InputContexts, 10) != nullptr),
          m_controllers(ObjectPool::Reserve(kPlayerVehicleControllerPool, kPlayerVehicleControllerCount) != nullptr)
    {
    }
    ~BenchPlayerPools()
    {
        if (m_controllers)
            ObjectPool::Release(kPlayerVehicleControllerPool);
        if (m_contexts)
            ObjectPool::Release(EObjectPool_InputContexts);
        if (m_describers)
            ObjectPool::Release(EObjectPool_InputDescribers);
    }
    BenchPlayerPools(const BenchPlayerPools&) = delete;
    BenchPlayerPools& operator=(const BenchPlayerPools&) = delete;

private:
    bool m_describers;
    bool m_contexts;
    bool m_controllers;
};

/// A car that keeps the last record it was given and moves at a steady 7.5 m/s.
class BenchPlayerCar final : public LeastVehicleBody
{
public:
    void ApplyControls(const VehicleControlRecord& record) override { m_last = record; }
    float GetSpeed() const override { return 7.5f; }
    VehicleControlRecord m_last;
};

/// Seated at the wheel of the car.
class BenchDriver final : public IdleCharacter
{
public:
    explicit BenchDriver(VehicleBody& car) : m_car(car) {}
    int32_t GetState() const override { return ECharacterState_Seated; }
    float GetSpeed() const override { return 7.5f; }
    VehicleBody* GetCurrentVehicle() const override { return &m_car; }

private:
    VehicleBody& m_car;
};

void PlayerControlDrivingStep(benchmark::State& state)
{
    const BenchPlayerPools pools;
    BenchPlayerActions actions;
    SimulationActionFlags* const previous = SetService<SimulationActionFlags>(EService_SimulationActionFlags, &actions);
    {
        VehicleDefinition definition;   // class 1: a car
        BenchPlayerCar car;
        car.m_definition = &definition;
        BenchDriver driver(car);
        PlayerController controller;
        controller.Init(&driver);
        actions.Set(EInputAction_Vehicle_Accelerate, 1.0f);
        int step = 0;
        for (auto _ : state)
        {
            // Steer keys change every half second, so the shaped steer keeps moving.
            const bool right = (step++ / 60) % 2 == 0;
            actions.Set(EInputAction_Vehicle_Digital_Steer_Right, right ? 1.0f : 0.0f);
            actions.Set(EInputAction_Vehicle_Digital_Steer_Left, right ? 0.0f : 1.0f);
            controller.Update();
            KeepResult(car.m_last.m_steer);
        }
        state.counters["budget_fraction"] = benchmark::Counter(
            double(state.iterations()) * 0.00833, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    SetService<SimulationActionFlags>(EService_SimulationActionFlags, previous);
}
BENCHMARK(PlayerControlDrivingStep);

/// On foot with a target held: every on-foot step runs (flick, markers, aim state, walk, pitch).
class BenchWalker final : public IdleCharacter
{
public:
    int32_t GetState() const override { return ECharacterState_OnFoot; }
    void GetAimReference(TargetRef*& out) const override { out = const_cast<TargetRef*>(&m_aim); }
    void SetAimReference(TargetRef* reference) override { m_aim.Assign(reference); }
    bool AcquireAutoAimTarget() override
    {
        m_aim.SetPoint(Vector4{0.0f, 0.0f, 10.0f, 1.0f});
        return true;
    }
    void GetMatrix(Matrix44& out) const override { out = m_matrix; }
    void SetMatrix(const Matrix44& matrix) override { m_matrix = matrix; }
    void SetMoveDirection(const Vector4& direction, bool, bool) override { m_move = direction; }
    float GetSpeedThresholdC() const override { return 4.0f; }

    TargetRef m_aim;
    Matrix44 m_matrix = Matrix44::Identity();
    Vector4 m_move;
};

/// The commands of one step, on foot (0) or in the seat (1), the look stick swinging every half
/// second and the walk or shoot keys held.
void PlayerControlCommandsStep(benchmark::State& state)
{
    const bool seated = state.range(0) != 0;
    const BenchPlayerPools pools;
    BenchPlayerActions actions;
    SimulationActionFlags* const previous = SetService<SimulationActionFlags>(EService_SimulationActionFlags, &actions);
    {
        VehicleDefinition definition;
        BenchPlayerCar car;
        car.m_definition = &definition;
        BenchDriver driver(car);
        BenchWalker walker;
        PlayerController controller;
        controller.Init(seated ? static_cast<CharacterInterface*>(&driver) : &walker);
        actions.Set(seated ? EInputAction_Vehicle_Shoot : EInputAction_Character_LockOn, 1.0f);
        actions.Set(EInputAction_Character_Walk_BackForward, 1.0f);
        int step = 0;
        for (auto _ : state)
        {
            const bool right = (step++ / 60) % 2 == 0;
            actions.Set(EInputAction_Character_Look_LeftRight, right ? 1.0f : -1.0f);
            controller.Update();
            KeepResult(walker.m_move.x);
        }
        state.counters["budget_fraction"] = benchmark::Counter(
            double(state.iterations()) * 0.00833, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    SetService<SimulationActionFlags>(EService_SimulationActionFlags, previous);
}
BENCHMARK(PlayerControlCommandsStep)->Arg(0)->Arg(1);
} // namespace
