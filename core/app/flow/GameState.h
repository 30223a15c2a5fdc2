#pragma once

class CompositeGameState;

/// One state of the game flow, a service (known in the ServiceTable by this interface). A state
/// lives in the tree of states under its parent composite; it never switches itself but asks
/// its parent for another child, and the switch happens between game ticks.
class GameState
{
public:
    GameState() = default;
    virtual ~GameState() = default;
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    /// Called by the parent's child list when the state is added to it.
    virtual void SetParent(CompositeGameState* parent) { m_parent = parent; }
    virtual CompositeGameState* GetParent() const { return m_parent; }
    /// One game tick while the state is current; a leaf without work of its own does nothing.
    virtual void Update() {}
    /// The state becomes current.
    virtual void Enter() {}
    /// The state stops being current.
    virtual void Exit() {}
    /// Carries out a switch pending at or below this state; true when one happened. A state
    /// without children has nothing to switch.
    virtual bool ApplyPendingSwitch() { return false; }

private:
    CompositeGameState* m_parent = nullptr;
};
