// The null graphics backend's call log: the calls kept in order, and a bounded log that keeps the
// latest calls while its counts stay whole.
#include "platform/null/RecordingCallLog.h"

#include <gtest/gtest.h>

TEST(RecordingCallLog, ABoundedLogKeepsTheLatestCallsAndCountsEveryOne)
{
    RecordingCallLog log;
    log.SetKeptCalls(8);
    for (int i = 0; i < 100; ++i)
        log.Record(i % 10 == 9 ? EGraphicsCall_Present : EGraphicsCall_Clear, 0, {double(i)});
    EXPECT_EQ(log.Count(EGraphicsCall_Present), 10u);
    EXPECT_EQ(log.Count(EGraphicsCall_Clear), 90u);
    ASSERT_FALSE(log.GetCalls().empty());
    EXPECT_LE(log.GetCalls().size(), 8u);
    EXPECT_EQ(log.GetCalls().back().m_arguments[0], 99.0) << "the latest call is kept";
    for (size_t i = 1; i < log.GetCalls().size(); ++i)
        EXPECT_EQ(log.GetCalls()[i].m_arguments[0], log.GetCalls()[i - 1].m_arguments[0] + 1.0) << "in order";
    log.Clear();
    EXPECT_EQ(log.Count(EGraphicsCall_Present), 0u);
    EXPECT_TRUE(log.GetCalls().empty());
}

TEST(RecordingCallLog, AnUnboundedLogKeepsEveryCall)
{
    RecordingCallLog log;
    for (int i = 0; i < 1000; ++i)
        log.Record(EGraphicsCall_Clear, 0, {});
    EXPECT_EQ(log.GetCalls().size(), 1000u);
    EXPECT_EQ(log.Count(EGraphicsCall_Clear), 1000u);
}
