#pragma once

#include "control/input/InputBindingTable.h"
#include "core/input/InputActionSource.h"
#include "core/input/InputBinding.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"

#include <cstdint>

/// The live states of one action domain's actions, read from the global bindings, and an enable
/// byte per real action that callers ask before they act on it (the states do not change with it).
class InputActionDomain : public InputActionSource
{
public:
    static constexpr uint32_t kMaxRecords = 53;

    explicit InputActionDomain(int domain);
    ~InputActionDomain() override = default;
    InputActionDomain(const InputActionDomain&) = delete;
    InputActionDomain& operator=(const InputActionDomain&) = delete;

    /// The state of an action of the domain's records; null for any other id.
    const InputActionState* GetActionState(int action) override;
    void BlockIfHeld(const InputActionState* state) override;
    void BlockAllHeld() override;

    /// Rebuilds the states from the domain's bindings (held inputs read active at once) and
    /// enables every action.
    virtual void Reset();
    /// Re-reads every action once.
    virtual void Update();

    /// Ids outside the domain's real actions are ignored.
    void EnableAction(int action);
    void DisableAction(int action);
    /// True for ids outside the domain's real actions.
    bool IsEnabled(int action) const;

    int GetDomain() const { return m_domain; }

private:
    /// Copies the domain's records from the global table with the domain's own count; a record
    /// that cannot be read as it stands (outside data: the profile's stored copy) becomes unbound.
    void CopyRecords();

    int m_domain;
    InputDomainRange m_range;
    InputBindingBlock<kMaxRecords> m_block{};
    InputActionSet m_set;
    uint8_t m_enabled[kMaxRecords] = {};
};

/// Service 119: the front end's actions, reset when the root game state enters.
class FrontendActionFlags : public InputActionDomain
{
public:
    FrontendActionFlags() : InputActionDomain(EInputDomain_Frontend) {}
};

/// Service 117: the in-game actions, reset when the in-game state enters.
class SimulationActionFlags : public InputActionDomain
{
public:
    SimulationActionFlags() : InputActionDomain(EInputDomain_Simulation) {}
    /// The in-game state's once-a-step read.
    virtual void UpdateInGameActions() { Update(); }
};

/// Service 118: the camera's actions, reset when the camera is made.
class VisualsActionFlags : public InputActionDomain
{
public:
    VisualsActionFlags() : InputActionDomain(EInputDomain_Visuals) {}
};

/// Blocks every held action of services 119, 117 and 118, in that order.
void BlockHeldInputActions();

TAMSOL_SERVICE_TYPE(EService_FrontendActionFlags, FrontendActionFlags);
TAMSOL_SERVICE_TYPE(EService_SimulationActionFlags, SimulationActionFlags);
TAMSOL_SERVICE_TYPE(EService_VisualsActionFlags, VisualsActionFlags);
