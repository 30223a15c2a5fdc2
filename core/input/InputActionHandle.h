#pragma once

#include "core/input/InputActionSource.h"

struct InputActionState;

/// One action of an action domain as a state reads it: the domain's state of the action, taken
/// when the handle is made, and a blocked byte of the handle's own.
class InputActionHandle
{
public:
    /// Asks the domain for the action's state; a null domain, or one without the action, gives a
    /// handle whose action is never active.
    InputActionHandle(int action, InputActionSource* domain);

    /// The action is pressed (its value is not 0) and the domain does not block it.
    bool IsActive() const;
    /// The handle's own block, set by its owner.
    bool IsBlocked() const { return m_blocked; }
    void SetBlocked(bool blocked) { m_blocked = blocked; }

private:
    const InputActionState* m_state = nullptr;
    bool m_blocked = false;
};
