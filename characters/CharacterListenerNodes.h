#pragma once

#include <cstdint>

class CharacterListener;

/// One node of a character's listener list.
struct CharacterListenerNode
{
    CharacterListener* m_listener = nullptr;
    CharacterListenerNode* m_next = nullptr;
};

/// The 100 listener nodes every character's list takes from: one shared free list.
class CharacterListenerNodes
{
public:
    static constexpr int32_t kNodeCount = 100;

    /// A free node, or null when all are taken.
    static CharacterListenerNode* Take();
    static void Give(CharacterListenerNode* node);
    static int32_t CountFree();
};
