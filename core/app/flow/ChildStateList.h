#pragma once

#include "core/maths/FixedList.h"

#include <cstdint>

class CompositeGameState;
class GameState;

/// The children of a composite game state, by service number, and which of them is current.
/// The children's objects live in the ServiceTable; the list reads a child from there when it
/// becomes current. A request only marks the child to become current: the switch (exit the old
/// child, enter the new) is carried out by ProcessSwitch, which the root of the tree calls
/// between game ticks.
class ChildStateList
{
public:
    static constexpr uint32_t kMaxChildren = 12;

    ChildStateList() = default;
    ChildStateList(const ChildStateList&) = delete;
    ChildStateList& operator=(const ChildStateList&) = delete;

    /// Creates the child's service, stores it in the ServiceTable, gives it its parent and appends
    /// its entry; the first child added becomes the requested and the previous one. Null (nothing
    /// added) when the service cannot be made or all 12 places are taken.
    GameState* AddChild(int serviceNumber, CompositeGameState* owner);
    /// Unlinks the child's entry and destroys its service. A child that was current, requested,
    /// previous or the wrap target is no longer referred to afterwards.
    void RemoveChild(int serviceNumber);

    /// The child with that number is to become current; a number that is not a child changes
    /// nothing.
    void RequestChild(int serviceNumber);
    /// The child that a request for the next child goes to after the last one; a number that is
    /// not a child changes nothing.
    void SetWrapTarget(int serviceNumber);
    /// Requests the child added after the requested one, or the wrap target after the last child.
    /// Past the last child with no wrap target the request stays where it is.
    void RequestNext();
    /// Requests the child that was current before the last switch.
    void RequestPrevious();

    /// The current child's service number; -1 before any child is entered.
    int GetCurrentStateId() const;
    /// True when the service number is one of the children.
    bool HasChild(int serviceNumber) const;

    /// Makes the requested child current and enters it.
    void Enter();
    /// The same as Enter.
    void SwitchToRequested() { Enter(); }
    /// Exits the current child. The entries stay: a later Enter enters the requested child.
    void Exit();
    /// The current child's update.
    void Update();
    /// With a switch pending here: exits the current child, enters the requested one and answers
    /// true. Otherwise passes the call down to the current child, so that switches deeper in the
    /// tree happen one level per call, from the top.
    bool ProcessSwitch();

private:
    /// One child: its service number.
    struct Entry
    {
        int m_serviceNumber = -1;

        bool operator==(const Entry&) const = default;
    };
    using EntryList = FixedList<Entry, kMaxChildren>;
    using Node = EntryList::Node;

    /// The entry of a child, or null.
    Node* FindEntry(int serviceNumber);
    const Node* FindEntry(int serviceNumber) const;

    EntryList m_entries;
    GameState* m_currentState = nullptr;   ///< null after Exit
    Node* m_previous = nullptr;             ///< current before the last switch
    Node* m_current = nullptr;
    Node* m_requested = nullptr;            ///< equal to m_current when no switch is pending
    Node* m_wrapTarget = nullptr;
};
