/*
 * Moves a bounds-checked position forward through a menu layout; ReadU8 and ReadU32 go through
 * ReadClamped, and one failure makes each later read or skip fail.
 */
#include "ui/MenuLayoutFormat.h"

#include <algorithm>

bool MenuLayoutCursor::Skip(uint32_t bytes)
{
    // The position stays at or below m_size, so this subtraction cannot wrap as a sum could.
    if (m_failed || bytes > m_size - m_position)
    {
        m_failed = true;
        return false;
    }
    m_position += bytes;
    return true;
}

bool MenuLayoutCursor::ReadClamped(void* destination, uint32_t fileSize, uint32_t destinationSize)
{
    if (m_failed || fileSize > m_size - m_position)
    {
        m_failed = true;
        return false;
    }
    std::memcpy(destination, m_data + m_position, std::min(fileSize, destinationSize));
    m_position += fileSize;
    return true;
}

bool MenuLayoutCursor::ReadU8(uint8_t& value)
{
    value = 0;
    return ReadClamped(&value, 1, 1);
}

bool MenuLayoutCursor::ReadU32(uint32_t& value)
{
    value = 0;
    return ReadClamped(&value, 4, 4);
}
