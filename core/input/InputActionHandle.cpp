/*
 * Reads one action state that the domain keeps and updates, so a handle sees new values without
 * fetching the state again; with a null state the reads give inactive, 0 and not analogue.
 */
#include "core/input/InputActionHandle.h"

#include "core/input/InputBinding.h"

InputActionHandle::InputActionHandle(int action, InputActionSource* domain)
    : m_domain(domain), m_state(domain != nullptr ? domain->GetActionState(action) : nullptr)
{
}

void InputActionHandle::Reset()
{
    if (m_domain != nullptr && m_state != nullptr)
        m_domain->BlockIfHeld(m_state);
    m_blocked = false;
}

bool InputActionHandle::IsActive() const
{
    return m_state != nullptr && m_state->IsActive();
}

float InputActionHandle::GetValue() const
{
    return IsActive() ? m_state->m_value : 0.0f;
}

bool InputActionHandle::IsAnalogue() const
{
    return m_state != nullptr && m_state->m_analogue;
}
