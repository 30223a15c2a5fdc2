#pragma once

#include <cstdint>

class DeviceQuery;
class GraphicsResourceFactory;

/// The device's three occlusion queries, which count the pixels the sun's sprite draws so that
/// the sky can dim its glare. Results are read without waiting, one or more frames late; the
/// latest is published as the visible fraction. Any query may be missing (the device could not
/// make it); without the first one nothing is measured.
class OcclusionQueries
{
public:
    static constexpr uint32_t kQueryCount = 3;
    static constexpr int32_t kNoQuery = -1;

    OcclusionQueries() = default;
    OcclusionQueries(const OcclusionQueries&) = delete;
    OcclusionQueries& operator=(const OcclusionQueries&) = delete;

    /// Makes the three queries; a query the factory cannot make stays missing. No query is in flight.
    void Create(GraphicsResourceFactory& factory);
    /// Releases every query (before a device reset or shutdown).
    void Release();
    /// Whether any query has been made and not released.
    bool HasQueries() const;

    /// Collects the results of the queries in flight, publishing each as the visible fraction
    /// (samples over `backBufferArea` pixels), then begins the first idle query unless all
    /// three are still pending.
    void Begin(uint32_t backBufferArea);
    /// Ends the query Begin began, if any.
    void End();

    DeviceQuery* GetQuery(uint32_t index) const { return index < kQueryCount ? m_queries[index] : nullptr; }
    bool IsInFlight(uint32_t index) const { return index < kQueryCount && m_inFlight[index]; }
    /// The query between its begin and end; kNoQuery when none.
    int32_t GetIssuingQuery() const { return m_issuingQuery; }
    /// Results read so far.
    uint32_t GetCompletedCount() const { return m_completedQueries; }

private:
    DeviceQuery* m_queries[kQueryCount] = {};
    bool m_inFlight[kQueryCount] = {};
    uint32_t m_queryResult = 0;     ///< samples of the last result read
    int32_t m_issuingQuery = kNoQuery;
    uint32_t m_completedQueries = 0;
};

/// The visible fraction of the last completed occlusion query: pixels that passed over the back
/// buffer's pixels, from 0. The sky reads it as the visibility of the sun.
float GetPublishedVisibleFraction();
/// Sets the published fraction (the queries do; tests and a new session may reset it).
void PublishVisibleFraction(float fraction);
