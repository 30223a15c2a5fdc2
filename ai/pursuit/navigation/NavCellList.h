#pragma once

#include "ai/pursuit/navigation/NavCell.h"

#include <cstdint>

/// A list of at most 200 cells with a cursor: the goal list and the local path of a vehicle AI.
/// Appending to a full list does nothing. The local path also keeps whether it is nearly straight
/// and how far its cells stray from the line through its ends.
struct NavCellList
{
    static constexpr uint32_t kCapacity = 200;

    NavCell m_cells[kCapacity];
    uint32_t m_count = 0;
    uint32_t m_cursor = 0;
    uint8_t m_straight = 0;
    float m_deviation = 0.0f;

    bool IsEmpty() const { return m_count == 0; }
    void Clear()
    {
        m_count = 0;
        m_cursor = 0;
        m_straight = 0;
        m_deviation = 0.0f;
    }
    void Append(const NavCell& cell)
    {
        if (m_count < kCapacity)
            m_cells[m_count++] = cell;
    }
    NavCell& Last() { return m_cells[m_count - 1]; }
    const NavCell& Last() const { return m_cells[m_count - 1]; }
    /// The cell under the cursor (the last when the cursor ran past).
    const NavCell& Current() const { return m_cells[m_cursor < m_count ? m_cursor : m_count - 1]; }
    /// Drops the cells more than one before the cursor: the one just passed stays.
    void DropPassed()
    {
        if (m_cursor <= 1)
            return;
        const uint32_t drop = (m_cursor - 1) < m_count ? m_cursor - 1 : m_count;
        for (uint32_t i = drop; i < m_count; ++i)
            m_cells[i - drop] = m_cells[i];
        m_count -= drop;
        m_cursor -= drop;
    }
    /// Keeps the first `count` cells.
    void Truncate(uint32_t count)
    {
        if (count < m_count)
            m_count = count;
        if (m_cursor > m_count)
            m_cursor = m_count;
    }
};
