/*
 * Stores the addresses of requests, not copies, so each request must stay alive until a full list
 * or Finish hands it to the sink.
 */
#include "render/services/DrawRequestBatch.h"

void DrawRequestBatch::Keep(const DrawRequest& request)
{
    if (m_count == kCapacity)
        Flush();
    m_kept[m_count++] = &request;
}

uint32_t DrawRequestBatch::Finish()
{
    Flush();
    const uint32_t handedOn = m_handedOn;
    m_handedOn = 0;
    return handedOn;
}

void DrawRequestBatch::Flush()
{
    if (m_count == 0)
        return;
    m_sink.HandOn(m_kept, m_count);
    m_handedOn += m_count;
    m_count = 0;
}
