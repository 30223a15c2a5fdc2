#pragma once

#include "core/app/flow/ChildStateList.h"
#include "core/app/flow/GameState.h"

/// A game state with children: which child is current, and how it changes, is its
/// ChildStateList's business; Update, Enter and Exit reach the current child.
class CompositeGameState : public GameState
{
public:
    CompositeGameState() = default;

    void Update() override { m_children.Update(); }
    void Enter() override { m_children.Enter(); }
    void Exit() override { m_children.Exit(); }
    bool ApplyPendingSwitch() override { return m_children.ProcessSwitch(); }

    /// The service number of the current child; -1 while none is entered.
    virtual int GetCurrentStateId() const { return m_children.GetCurrentStateId(); }
    virtual void RequestNext() { m_children.RequestNext(); }
    virtual void RequestPrevious() { m_children.RequestPrevious(); }
    /// Requests the child with that service number.
    virtual void SwitchTo(int serviceNumber) { m_children.RequestChild(serviceNumber); }
    virtual void SetWrapTarget(int serviceNumber) { m_children.SetWrapTarget(serviceNumber); }
    /// Creates the child's service with this state as its parent; null when it cannot be made.
    virtual GameState* AddChild(int serviceNumber) { return m_children.AddChild(serviceNumber, this); }
    virtual void RemoveChild(int serviceNumber) { m_children.RemoveChild(serviceNumber); }

    /// True when the service number is one of the children.
    bool HasChild(int serviceNumber) const { return m_children.HasChild(serviceNumber); }

private:
    ChildStateList m_children;
};

/// The composite state held in a service slot; null when the slot is empty or holds a leaf.
CompositeGameState* GetCompositeState(int serviceNumber);
