/*
 * Collects far static models into fixed-size batches for a draw output. Begin must name the output
 * first, Add fills the records, and a closing Flush is needed to hand over the last partly filled
 * batch.
 */
#include "world/static/StaticBatchList.h"

#include "world/static/StaticDrawOutput.h"

void StaticBatchList::Begin(StaticDrawOutput& output)
{
    m_output = &output;
    m_count = 0;
}

void StaticBatchList::Add(const Matrix44& world, uint32_t model, uint32_t roomBit, float distance, uint32_t flags)
{
    // Flushing before the write keeps the index below kCapacity: the 65th model goes into record
    // 0.
    if (m_count == kCapacity)
        Flush();
    StaticBatchRecord& record = m_records[m_count++];
    record.m_request = DrawRequest{};
    record.m_request.m_world = world;
    record.m_request.m_handle = model;
    record.m_request.m_occluderMask = roomBit;
    record.m_request.m_instanceDepth = distance;
    record.m_request.m_flags = flags;
    record.m_request.m_alpha = 1.0f;
    record.m_request.m_damage[0] = 0.0f;
    record.m_request.m_damage[1] = 0.0f;
    for (uint8_t& byte : record.m_request.m_extra)
        byte = 0;
    record.m_distance = distance;
    record.m_roomBit = roomBit;
}

void StaticBatchList::Flush()
{
    if (m_count != 0 && m_output != nullptr)
        m_output->DrawBatch(m_records, m_count);
    // The count is cleared even without an output, so records held then are dropped.
    m_count = 0;
}
