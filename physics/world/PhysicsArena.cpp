#include "physics/world/PhysicsArena.h"

#include "physics/world/PhysicsResult.h"

#include <cstring>

size_t PhysicsArena::GetHeaderSize()
{
    return RoundUp(sizeof(PhysicsArena));
}

void PhysicsArena::Initialise(void* memory, size_t size)
{
    m_base = static_cast<uint8_t*>(memory);
    m_cursor = m_base;
    m_end = m_base + size;
    m_size = size;
    if (size != 0)
    {
        std::memset(memory, 0, size);
    }
}

int32_t PhysicsArena::Allocate(size_t size, void*& out)
{
    // Compared as the room left, so that a huge size cannot wrap the cursor past the end.
    const size_t room = static_cast<size_t>(m_end - m_cursor);
    if (m_cursor == nullptr || size > room)
    {
        out = nullptr;
        return EPhysicsResult_ArenaFull;
    }
    out = m_cursor;
    const size_t advance = RoundUp(size);
    // The block starts 16-aligned and every cursor is rounded, so an exact fit rounds onto the end at most.
    m_cursor = advance > room ? m_end : m_cursor + advance;
    return EPhysicsResult_Success;
}

void PhysicsArena::Release(void*)
{
}

void PhysicsArena::Clear()
{
    m_base = nullptr;
    m_cursor = nullptr;
    m_end = nullptr;
    m_size = 0;
}
