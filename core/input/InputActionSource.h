#pragma once

struct InputActionState;

/// A service that keeps action states up to date (an action domain), from which an input context
/// takes source bindings.
class InputActionSource
{
public:
    virtual ~InputActionSource() = default;

    /// The state the service keeps for the action, or null when it has none.
    virtual const InputActionState* GetActionState(int action) = 0;
    /// Blocks that one state when its action is held now: it then reads inactive until released.
    virtual void BlockIfHeld(const InputActionState* /*state*/) {}
    /// Blocks every state whose action is held now.
    virtual void BlockAllHeld() {}
};
