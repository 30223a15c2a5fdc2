/*
 * Evaluates one domain's actions from a private copy of its binding records rather than from the
 * global table itself. Update copies the records again before it reads the inputs, which is how a
 * changed binding takes effect without a Reset. Reset has to come before normal use, because the
 * enable bytes start at 0. Blocking and enabling are separate: a block marks a state inside the
 * set, while an enable byte only answers IsEnabled.
 */
#include "control/input/InputActionDomain.h"

#include "control/input/InputActionMap.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"

#include <cstring>

// `domain` indexes kInputDomainRanges unchecked, so it must be a valid domain. m_set is given the
// address of m_block, so the object must stay where it was built.
InputActionDomain::InputActionDomain(int domain)
    : m_domain(domain), m_range(kInputDomainRanges[domain]),
      m_set(nullptr, reinterpret_cast<const uint8_t*>(&m_block), 0)
{
}

void InputActionDomain::CopyRecords()
{
    m_block.m_count = m_range.RecordCount();
    int firstId = 0;
    const uint32_t* const list = GetGlobalActionMap().GetDomainList(m_domain, &firstId);
    const InputBindingRecord* const records = list != nullptr ? GetGlobalBindingTable().DomainRecords(m_domain) : nullptr;
    for (uint32_t index = 0; index < m_block.m_count; ++index)
    {
        InputBindingRecord& record = m_block.m_records[index];
        if (records != nullptr && IsValidBindingRecord(records[index]))
            record = records[index];
        else
        {
            // MakeUnbound does not write the slot flags; clearing first keeps the previous copy's
            // flags from surviving.
            record = InputBindingRecord{};
            MakeUnbound(record);
        }
    }
}

const InputActionState* InputActionDomain::GetActionState(int action)
{
    if (!m_range.HasRecord(action))
        return nullptr;
    return &m_set.State(uint32_t(action - m_range.m_firstId));
}

void InputActionDomain::BlockIfHeld(const InputActionState* state)
{
    for (uint32_t index = 0; index < m_set.Count(); ++index)
    {
        InputActionState& own = m_set.State(index);
        // Matched by address, so only a pointer from this object's own GetActionState can hit; an
        // action at rest is left unblocked.
        if (&own == state && own.m_value != 0.0f)
            own.m_blocked = true;
    }
}

void InputActionDomain::BlockAllHeld()
{
    for (uint32_t index = 0; index < m_set.Count(); ++index)
    {
        InputActionState& state = m_set.State(index);
        if (state.m_value != 0.0f)
            state.m_blocked = true;
    }
}

void InputActionDomain::Reset()
{
    // The records must be in place before the new set is built over them.
    CopyRecords();
    m_set = InputActionSet(nullptr, reinterpret_cast<const uint8_t*>(&m_block), 0);
    // Only handle resets and BlockAllHeld block: an action held now reads active at once.
    for (uint32_t index = 0; index < m_set.Count(); ++index)
        m_set.State(index).m_blocked = false;
    std::memset(m_enabled, 1, sizeof m_enabled);
}

void InputActionDomain::Update()
{
    CopyRecords();
    m_set.Update();
}

void InputActionDomain::EnableAction(int action)
{
    // Enable bytes count from m_firstAction but states count from m_firstId, so the two offsets
    // are not interchangeable.
    if (m_range.HasAction(action))
        m_enabled[action - m_range.m_firstAction] = 1;
}

void InputActionDomain::DisableAction(int action)
{
    if (m_range.HasAction(action))
        m_enabled[action - m_range.m_firstAction] = 0;
}

bool InputActionDomain::IsEnabled(int action) const
{
    return !m_range.HasAction(action) || m_enabled[action - m_range.m_firstAction] != 0;
}

void BlockHeldInputActions()
{
    for (const int service : {EService_FrontendActionFlags, EService_SimulationActionFlags, EService_VisualsActionFlags})
        if (InputActionSource* domain = GetServiceInSlot<InputActionSource>(service))
            domain->BlockAllHeld();
}

static const StaticRegistration s_actionDomainRegistration{[] {
    RegisterService(&CreateOnHeap<FrontendActionFlags>, EService_FrontendActionFlags);
    RegisterService(&CreateOnHeap<SimulationActionFlags>, EService_SimulationActionFlags);
    RegisterService(&CreateOnHeap<VisualsActionFlags>, EService_VisualsActionFlags);
}};
