/*
 * Drives the render device's occlusion brackets on the null backend and checks which query each
 * one uses, what is issued and which visible fraction comes out. A test queues results or failures
 * first, since they are handed out as the calls arrive, then makes a device and calls
 * OcclusionQuery(true) and OcclusionQuery(false) as a frame would. Opening a bracket reads the
 * pending queries and then begins on an idle one; closing it issues the end.
 */
#include "RenderDeviceTestFixture.h"

namespace
{
/// Issue calls of one end of the bracket.
size_t CountIssues(RecordingCallLog& log, EQueryIssue issue)
{
    size_t count = 0;
    for (const RecordedCall& call : log.Filter(EGraphicsCall_Issue))
        count += call.Word(0) == uint32_t(issue) ? 1 : 0;
    return count;
}
}

TEST_F(RenderDeviceTest, QueryResultIsPublishedAsAFractionOfTheBackBuffer)
{
    CreateWindowedDevice();
    OcclusionQueries& queries = m_device.GetOcclusionQueries();
    Graphics().QueueOcclusionResult(30720);   // a tenth of 640 x 480

    m_device.OcclusionQuery(true);
    EXPECT_TRUE(queries.IsInFlight(0));
    EXPECT_EQ(queries.GetIssuingQuery(), 0);
    m_device.OcclusionQuery(false);
    EXPECT_EQ(queries.GetIssuingQuery(), OcclusionQueries::kNoQuery);
    EXPECT_EQ(GetPublishedVisibleFraction(), 0.0f);   // read a frame later

    // Opening the second bracket reads query 0 before choosing one, so its result is published and
    // it is free to begin again. This bracket stays open, hence two begins against one end.
    m_device.OcclusionQuery(true);
    EXPECT_FLOAT_EQ(GetPublishedVisibleFraction(), 0.1f);
    EXPECT_EQ(queries.GetCompletedCount(), 1u);
    // The query whose result came in is the first idle one again.
    EXPECT_EQ(queries.GetIssuingQuery(), 0);
    EXPECT_EQ(CountIssues(Log(), EQueryIssue_Begin), 2u);
    EXPECT_EQ(CountIssues(Log(), EQueryIssue_End), 1u);
}

TEST_F(RenderDeviceTest, AtMostThreeQueriesArePendingAndTheLatestResultWins)
{
    CreateWindowedDevice();
    OcclusionQueries& queries = m_device.GetOcclusionQueries();
    // The second number is how many reads answer not ready. Query 1 is read in frames 3 and 4 and
    // has its result in frame 5; query 2 is read in frame 4 and is ready in frame 5; query 0 still
    // waits then.
    Graphics().QueueOcclusionResult(3072, 10);   // slow: not ready for ten reads
    Graphics().QueueOcclusionResult(6144, 2);
    Graphics().QueueOcclusionResult(9216, 1);

    for (int frame = 0; frame < 3; ++frame)
    {
        m_device.OcclusionQuery(true);
        EXPECT_EQ(queries.GetIssuingQuery(), frame);
        m_device.OcclusionQuery(false);
    }
    // Frame 4: none of the three has its result yet: nothing more is begun.
    m_device.OcclusionQuery(true);
    EXPECT_EQ(queries.GetIssuingQuery(), OcclusionQueries::kNoQuery);
    m_device.OcclusionQuery(false);
    EXPECT_EQ(CountIssues(Log(), EQueryIssue_Begin), 3u);
    EXPECT_EQ(CountIssues(Log(), EQueryIssue_End), 3u);

    // Frame 5: the second and third results arrive; the third is published last.
    m_device.OcclusionQuery(true);
    EXPECT_EQ(queries.GetCompletedCount(), 2u);
    // Query 2 is published after query 1 and replaces it: 9216 / 307200 = 0.03, not 6144 / 307200
    // = 0.02.
    EXPECT_FLOAT_EQ(GetPublishedVisibleFraction(), 0.03f);
    EXPECT_EQ(queries.GetIssuingQuery(), 1);
    EXPECT_TRUE(queries.IsInFlight(0));
}

TEST_F(RenderDeviceTest, WithoutTheFirstQueryNothingIsMeasured)
{
    Graphics().QueueResult(EGraphicsCall_CreateOcclusionQuery, kDeviceNotAvailable);
    CreateWindowedDevice();
    OcclusionQueries& queries = m_device.GetOcclusionQueries();
    ASSERT_EQ(queries.GetQuery(0), nullptr);
    ASSERT_NE(queries.GetQuery(1), nullptr);

    // Query 1 exists, yet a missing query 0 turns the whole measurement off.
    m_device.OcclusionQuery(true);
    m_device.OcclusionQuery(false);
    EXPECT_EQ(Log().Count(EGraphicsCall_Issue), 0u);
    EXPECT_EQ(Log().Count(EGraphicsCall_GetData), 0u);
}

TEST_F(RenderDeviceTest, MissingLaterQueryIsSkipped)
{
    Graphics().QueueResult(EGraphicsCall_CreateOcclusionQuery, kDeviceOk);
    Graphics().QueueResult(EGraphicsCall_CreateOcclusionQuery, kDeviceNotAvailable);
    CreateWindowedDevice();
    OcclusionQueries& queries = m_device.GetOcclusionQueries();
    ASSERT_EQ(queries.GetQuery(1), nullptr);
    // Five unready reads keep query 0 in flight at the second bracket, which forces the choice
    // past the empty slot 1 to query 2.
    Graphics().QueueOcclusionResult(0, 5);

    m_device.OcclusionQuery(true);
    m_device.OcclusionQuery(false);
    m_device.OcclusionQuery(true);
    EXPECT_EQ(queries.GetIssuingQuery(), 2);
}

TEST_F(RenderDeviceTest, DeviceWithoutQueriesMeasuresNothing)
{
    Graphics().GetConfig().m_occlusionQueries = false;
    CreateWindowedDevice();
    EXPECT_FALSE(m_device.GetOcclusionQueries().HasQueries());
    m_device.OcclusionQuery(true);
    m_device.OcclusionQuery(false);
    EXPECT_TRUE(Log().GetCalls().empty());
}

TEST_F(RenderDeviceTest, QueriesInFlightAreDroppedAtAResetAndMadeAgain)
{
    CreateWindowedDevice();
    OcclusionQueries& queries = m_device.GetOcclusionQueries();
    m_device.OcclusionQuery(true);
    // Only asks for a reset; the Present below carries it out while query 0 is still open.
    m_device.SetVerticalSync(true);
    m_device.Present();

    EXPECT_TRUE(queries.HasQueries());
    EXPECT_FALSE(queries.IsInFlight(0));
    EXPECT_EQ(queries.GetIssuingQuery(), OcclusionQueries::kNoQuery);
    m_device.OcclusionQuery(false);   // the end of a bracket begun before the reset does nothing
    EXPECT_EQ(CountIssues(Log(), EQueryIssue_End), 0u);
}
