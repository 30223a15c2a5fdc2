#pragma once

#include "control/player/VehicleInputSources.h"
#include "core/input/InputDescriber.h"
#include "core/maths/FixedVector.h"

class InputContext;

/// What the vehicle control schemes share: they read the in-game actions (service 117), bind the
/// shaped sources they make to their actions and keep those sources until they are destroyed.
class VehicleControlScheme : public InputDescriber
{
public:
    static constexpr uint32_t kMaxSources = 6;

    VehicleControlScheme() = default;
    ~VehicleControlScheme() override;
    VehicleControlScheme(const VehicleControlScheme&) = delete;
    VehicleControlScheme& operator=(const VehicleControlScheme&) = delete;

    uint32_t SourceCount() const { return m_sources.Count(); }

protected:
    /// Points the context at the in-game actions.
    static void SelectSimulationActions(InputContext* context);
    /// Where the in-game actions keep the action's value; null when there is none.
    static const float* ActionValue(int action);
    /// Binds each action to the state the in-game actions keep for it.
    static void AddActions(InputContext* context, const int* actions, uint32_t count);

    /// Keeps the source and binds its value to the action; a null source (the allocator is out of
    /// blocks) leaves the action unbound, reading 0.
    void BindSource(InputContext* context, InputBindingObject* source, int action);
    /// The steer keys and the analogue steer as one source at the given digital rate.
    InputBindingObject* MakeCombinedSteer(DigitalRateLimit rate);

private:
    FixedVector<InputBindingObject*, kMaxSources> m_sources;
};

/// Cars (object type 309): combined steer, and the driving buttons as they stand.
class CarControlScheme final : public VehicleControlScheme
{
public:
    void Describe(InputContext* context, int player) override;
};

/// Motorbikes (object type 310): quick combined steer and lean, and the driving buttons.
class MotorbikeControlScheme final : public VehicleControlScheme
{
public:
    void Describe(InputContext* context, int player) override;
};

/// Tanks (object type 312): combined steer, throttle and reverse as scaled buttons, the turret and
/// gun as filtered axes, and fire.
class TankControlScheme final : public VehicleControlScheme
{
public:
    /// The tank's steps of binding, in order.
    void Bind(InputContext* context);
    void Describe(InputContext* context, int player) override;
};
