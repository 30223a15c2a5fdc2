/*
 * Hands out listener nodes from one fixed array through a linked free list. Take pops the head and
 * clears it, Give pushes a node back on the front, so the node given last is taken first.
 */
#include "characters/CharacterListenerNodes.h"

namespace
{
struct NodeStore
{
    CharacterListenerNode m_nodes[CharacterListenerNodes::kNodeCount];
    CharacterListenerNode* m_free = nullptr;

    NodeStore()
    {
        // Runs backwards so that the first node ends up at the head of the free list.
        for (int32_t i = CharacterListenerNodes::kNodeCount - 1; i >= 0; --i)
        {
            m_nodes[i].m_next = m_free;
            m_free = &m_nodes[i];
        }
    }
};

NodeStore& Store()
{
    static NodeStore s_store;
    return s_store;
}
} // namespace

CharacterListenerNode* CharacterListenerNodes::Take()
{
    NodeStore& store = Store();
    CharacterListenerNode* const node = store.m_free;
    if (node != nullptr)
    {
        store.m_free = node->m_next;
        node->m_next = nullptr;
        node->m_listener = nullptr;
    }
    return node;
}

void CharacterListenerNodes::Give(CharacterListenerNode* node)
{
    if (node == nullptr)
        return;
    NodeStore& store = Store();
    node->m_listener = nullptr;
    node->m_next = store.m_free;
    store.m_free = node;
}

int32_t CharacterListenerNodes::CountFree()
{
    int32_t count = 0;
    for (const CharacterListenerNode* node = Store().m_free; node != nullptr; node = node->m_next)
        ++count;
    return count;
}
