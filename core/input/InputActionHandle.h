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
    /// The action's value while it is active, else 0.
    float GetValue() const;
    /// Whether the action's value is analogue (how far a stick is pushed), not a key's on or off.
    bool IsAnalogue() const;
    /// Active, and not blocked by the handle either.
    bool IsPressed() const { return IsActive() && !m_blocked; }
    /// Taken each step while the handle is idle: blocked while its action is active, so that a
    /// press held through a switch of modes counts only after a release.
    void Latch() { m_blocked = IsActive(); }
    /// Taken when the owner starts using the handle: the domain blocks the state while it is held,
    /// and the handle's own block is cleared.
    void Reset();
    /// The handle's own block, set by its owner.
    bool IsBlocked() const { return m_blocked; }
    void SetBlocked(bool blocked) { m_blocked = blocked; }

private:
    InputActionSource* m_domain = nullptr;
    const InputActionState* m_state = nullptr;
    bool m_blocked = false;
};
