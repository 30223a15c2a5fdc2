#include "core/input/InputActionHandle.h"

#include "core/input/InputBinding.h"

InputActionHandle::InputActionHandle(int action, InputActionSource* domain)
    : m_state(domain != nullptr ? domain->GetActionState(action) : nullptr)
{
}

bool InputActionHandle::IsActive() const
{
    return m_state != nullptr && m_state->IsActive();
}
