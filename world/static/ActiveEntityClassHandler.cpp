/*
 * Hands out copies of records from a fixed array. Create takes the slot freed last, or else the
 * next one not yet used, and Destroy puts a slot back on the free list.
 */
#include "world/static/ActiveEntityClassHandler.h"

void RecordCopyClassHandler::Clear()
{
    for (bool& used : m_used)
        used = false;
    m_freeCount = 0;
    m_untouched = 0;
    m_inUse = 0;
}

void* RecordCopyClassHandler::Create(const PackedEntityRecord& record)
{
    if (m_inUse >= kCapacity)
        return nullptr;
    uint32_t index = 0;
    if (m_freeCount > 0)
        index = m_free[--m_freeCount];
    else
        index = m_untouched++;
    m_used[index] = true;
    m_copies[index] = record;
    ++m_inUse;
    return &m_copies[index];
}

void RecordCopyClassHandler::Destroy(void* instance)
{
    auto* const copy = static_cast<PackedEntityRecord*>(instance);
    if (copy < m_copies || copy >= m_copies + kCapacity)
        return;
    const auto index = uint32_t(copy - m_copies);
    // Without this a second Destroy would list the slot twice, and two instances would share it.
    if (!m_used[index])
        return;
    m_used[index] = false;
    m_free[m_freeCount++] = uint16_t(index);
    --m_inUse;
}
