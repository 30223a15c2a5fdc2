// The character's listeners, told of its events in the order they were added.
#include "characters/Character.h"

// A null listener or an exhausted node pool adds nothing, without a report. A listener added twice
// holds two nodes and hears each event twice.
void Character::AddListener(CharacterListener* listener)
{
    if (listener == nullptr)
        return;
    CharacterListenerNode* const node = CharacterListenerNodes::Take();
    if (node == nullptr)
        return;
    node->m_listener = listener;
    // Kept in the order they were added.
    CharacterListenerNode** at = &m_listeners;
    while (*at != nullptr)
        at = &(*at)->m_next;
    *at = node;
}

// Takes out the first match only, so a listener added twice needs two calls. Working on the link
// instead of the node lets the head go without a case of its own.
void Character::RemoveListener(CharacterListener* listener)
{
    for (CharacterListenerNode** at = &m_listeners; *at != nullptr; at = &(*at)->m_next)
    {
        if ((*at)->m_listener != listener)
            continue;
        CharacterListenerNode* const node = *at;
        *at = node->m_next;
        CharacterListenerNodes::Give(node);
        return;
    }
}

void Character::NotifyListeners(int32_t event, int32_t seat, int32_t value)
{
    for (CharacterListenerNode* node = m_listeners; node != nullptr;)
    {
        // A listener may remove itself while it hears the event.
        CharacterListenerNode* const next = node->m_next;
        // The next node is already in hand: a removal during the call gives this node back, and
        // Give points its m_next into the free list.
        if (node->m_listener != nullptr)
            node->m_listener->OnCharacterEvent(event, seat, value, this);
        node = next;
    }
}

void Character::RemoveAllListeners()
{
    while (m_listeners != nullptr)
    {
        CharacterListenerNode* const node = m_listeners;
        m_listeners = node->m_next;
        CharacterListenerNodes::Give(node);
    }
}

int32_t Character::CountListeners() const
{
    int32_t count = 0;
    for (const CharacterListenerNode* node = m_listeners; node != nullptr; node = node->m_next)
        ++count;
    return count;
}
