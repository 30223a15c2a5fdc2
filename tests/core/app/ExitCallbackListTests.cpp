/*
 * Checks that exit callbacks run newest first, on a local ExitCallbackList and on the process-wide
 * list behind RegisterExitCallback. The callbacks append to a shared string or write to stderr, so
 * the text shows the order.
 */
#include "core/app/application/ExitCallbackList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

std::string s_calls;

void CallFirst()
{
    s_calls += "first ";
}

void CallSecond()
{
    s_calls += "second ";
}

// Callbacks take no arguments, so the one that registers another finds its list through this
// pointer.
ExitCallbackList* s_listBeingRun = nullptr;

void CallThirdAndRegisterLate()
{
    s_calls += "third ";
    s_listBeingRun->Register(&CallSecond);
}

TEST(ExitCallbackList, RunsTheNewestFirstAndEmptiesTheList)
{
    s_calls.clear();
    ExitCallbackList list;
    EXPECT_TRUE(list.Register(&CallFirst));
    EXPECT_TRUE(list.Register(&CallSecond));
    EXPECT_FALSE(list.Register(nullptr));
    list.RunAll();
    EXPECT_EQ(s_calls, "second first ");
    list.RunAll();
    EXPECT_EQ(s_calls, "second first ");
}

TEST(ExitCallbackList, ACallbackRegisteredWhileRunningRunsBeforeTheOlderOnes)
{
    s_calls.clear();
    ExitCallbackList list;
    s_listBeingRun = &list;
    list.Register(&CallFirst);
    list.Register(&CallThirdAndRegisterLate);
    // The third callback runs first and adds CallSecond, which is now the newest and so runs ahead
    // of CallFirst.
    list.RunAll();
    EXPECT_EQ(s_calls, "third second first ");
}

void WriteA()
{
    // Written to stderr because that is the output EXPECT_EXIT matches.
    std::fputs("<a>", stderr);
}

void WriteB()
{
    std::fputs("<b>", stderr);
}

void WriteC()
{
    std::fputs("<c>", stderr);
}

TEST(ExitCallbackListDeathTest, TheProcessListRunsAtExitNewestFirst)
{
    // The statement runs in a child process, so neither the exit nor the callbacks touch the test
    // program itself.
    EXPECT_EXIT(
        {
            RegisterExitCallback(&WriteA);
            RegisterExitCallback(&WriteB);
            RegisterExitCallback(&WriteC);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "<c><b><a>");
}

} // namespace
