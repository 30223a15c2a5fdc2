/*
 * Keeps a composite's children in the order they were added and moves between them in two steps.
 * Requests only move m_requested; ProcessSwitch later exits the current child and enters the
 * requested one. The list stores service numbers, while the state objects are held in service
 * slots, so m_currentState is a pointer looked up on entry and dropped on exit.
 */
#include "core/app/flow/ChildStateList.h"

#include "core/app/flow/GameState.h"
#include "core/registry/ServiceRegistry.h"

GameState* ChildStateList::AddChild(int serviceNumber, CompositeGameState* owner)
{
    // Tested before the service is created, so that no state is made that the list has no room to
    // record.
    if (m_entries.IsFull())
    {
        return nullptr;
    }
    GameState* const child = StoreCreatedServiceInSlot<GameState>(serviceNumber);
    if (child == nullptr)
    {
        return nullptr;
    }
    child->SetParent(owner);
    Node* const node = m_entries.PushBack(Entry{serviceNumber});
    // This also holds when a child is added after all the others were removed, so the list again
    // has something to enter.
    if (m_entries.Count() == 1)
    {
        m_requested = node;
        m_previous = node;
    }
    return child;
}

void ChildStateList::RemoveChild(int serviceNumber)
{
    Node* const node = FindEntry(serviceNumber);
    if (node == nullptr)
    {
        return;
    }
    // The pointer must go before the service is destroyed below, or Update and ProcessSwitch would
    // call a dead object. The child's Exit is not called here.
    if (m_current == node && m_currentState == GetServiceInSlot<GameState>(serviceNumber))
    {
        m_currentState = nullptr;
    }
    // A freed node is handed out again to the next child added: nothing may still point at it.
    for (Node** reference : {&m_previous, &m_current, &m_requested, &m_wrapTarget})
    {
        if (*reference == node)
        {
            *reference = nullptr;
        }
    }
    m_entries.Erase(node);
    DestroyServiceInSlot<GameState>(serviceNumber);
}

void ChildStateList::RequestChild(int serviceNumber)
{
    if (Node* const node = FindEntry(serviceNumber))
    {
        m_requested = node;
    }
}

void ChildStateList::SetWrapTarget(int serviceNumber)
{
    if (Node* const node = FindEntry(serviceNumber))
    {
        m_wrapTarget = node;
    }
}

void ChildStateList::RequestNext()
{
    if (m_requested == nullptr)
    {
        return;
    }
    // Counting starts from the requested child, not the current one: two calls before a switch
    // move two places. With children 10, 11, 12 and wrap target 11, a request past 12 goes to 11.
    Node* const next = m_requested->m_next;
    if (next != m_entries.End())
    {
        m_requested = next;
    }
    else if (m_wrapTarget != nullptr)
    {
        m_requested = m_wrapTarget;
    }
}

void ChildStateList::RequestPrevious()
{
    if (m_previous != nullptr)
    {
        m_requested = m_previous;
    }
}

int ChildStateList::GetCurrentStateId() const
{
    // Exit leaves m_current in place, so the last child's number is still reported after it.
    return m_current != nullptr ? m_current->m_value.m_serviceNumber : -1;
}

void ChildStateList::Enter()
{
    // Both fields are set before the child's own Enter runs, so a different child requested from
    // there stays pending until the next ProcessSwitch.
    m_current = m_requested;
    m_currentState = m_current != nullptr ? GetServiceInSlot<GameState>(m_current->m_value.m_serviceNumber) : nullptr;
    if (m_currentState != nullptr)
    {
        m_currentState->Enter();
    }
}

void ChildStateList::Exit()
{
    if (m_currentState != nullptr)
    {
        m_currentState->Exit();
    }
    m_currentState = nullptr;
}

void ChildStateList::Update()
{
    if (m_currentState != nullptr)
    {
        m_currentState->Update();
    }
}

bool ChildStateList::ProcessSwitch()
{
    // Nothing is entered here (no child yet, or the owner was exited): a request waits for Enter.
    if (m_currentState == nullptr)
    {
        return false;
    }
    // A null request means the requested child was removed; the current one then carries on.
    if (m_requested == m_current || m_requested == nullptr)
    {
        return m_currentState->ApplyPendingSwitch();
    }
    m_currentState->Exit();
    // Saved before the switch overwrites m_current. Going from A to B makes A the previous child,
    // so RequestPrevious followed by a switch returns to A and makes B the previous one.
    m_previous = m_current;
    SwitchToRequested();
    return true;
}

bool ChildStateList::HasChild(int serviceNumber) const
{
    return FindEntry(serviceNumber) != nullptr;
}

const ChildStateList::Node* ChildStateList::FindEntry(int serviceNumber) const
{
    return const_cast<ChildStateList*>(this)->FindEntry(serviceNumber);
}

ChildStateList::Node* ChildStateList::FindEntry(int serviceNumber)
{
    Node* const node = FindListNode(m_entries, Entry{serviceNumber});
    return node != m_entries.End() ? node : nullptr;
}
