/*
 * Cycles a small set of occlusion queries so that results can be read without stalling. Begin
 * first polls the queries in flight and publishes what has arrived, then starts an idle one; End
 * closes it. The published fraction is a single value shared by the whole process, and it outlives
 * the queries.
 */
#include "render/device/OcclusionQueries.h"

#include "platform/graphics/DeviceQuery.h"
#include "platform/graphics/GraphicsResourceFactory.h"

namespace
{
constinit float s_visibleFraction = 0.0f;
}

float GetPublishedVisibleFraction()
{
    return s_visibleFraction;
}

void PublishVisibleFraction(float fraction)
{
    s_visibleFraction = fraction;
}

void OcclusionQueries::Create(GraphicsResourceFactory& factory)
{
    Release();
    for (DeviceQuery*& query : m_queries)
    {
        // A failed creation is forced to null, the mark by which the other methods recognise a
        // missing query.
        if (DeviceFailed(factory.CreateOcclusionQuery(query)))
            query = nullptr;
    }
}

void OcclusionQueries::Release()
{
    for (uint32_t index = 0; index < kQueryCount; ++index)
    {
        if (m_queries[index] != nullptr)
            m_queries[index]->Release();
        m_queries[index] = nullptr;
        m_inFlight[index] = false;
    }
    m_issuingQuery = kNoQuery;
}

bool OcclusionQueries::HasQueries() const
{
    for (const DeviceQuery* query : m_queries)
    {
        if (query != nullptr)
            return true;
    }
    return false;
}

void OcclusionQueries::Begin(uint32_t backBufferArea)
{
    // The first query stands for the whole feature: without it Begin and End do nothing.
    if (m_queries[0] == nullptr)
        return;

    uint32_t pending = 0;
    for (uint32_t index = 0; index < kQueryCount; ++index)
    {
        if (!m_inFlight[index])
            continue;
        // Flags are raised only for queries that exist, so the pointer needs no check. As an
        // example, 230400 samples over a 1280 by 720 back buffer (921600 pixels) publish 0.25.
        if (m_queries[index]->GetData(m_queryResult) == kDeviceOk)
        {
            // An empty back buffer (none yet) would divide by zero; the last fraction stands.
            if (backBufferArea != 0)
                PublishVisibleFraction(float(m_queryResult) / float(backBufferArea));
            m_inFlight[index] = false;
            ++m_completedQueries;
        }
        else
        {
            ++pending;
        }
    }
    if (pending >= kQueryCount)
        return;

    // If a query is missing, the pending count cannot reach the limit; this search then simply
    // finds nothing idle and starts none.
    for (uint32_t index = 0; index < kQueryCount; ++index)
    {
        if (m_queries[index] == nullptr || m_inFlight[index])
            continue;
        m_queries[index]->Issue(EQueryIssue_Begin);
        m_inFlight[index] = true;
        m_issuingQuery = int32_t(index);
        return;
    }
}

void OcclusionQueries::End()
{
    if (m_queries[0] == nullptr || m_issuingQuery == kNoQuery)
        return;
    m_queries[m_issuingQuery]->Issue(EQueryIssue_End);
    m_issuingQuery = kNoQuery;
}
