/*
 * Checks a re-entrant lock, auto-reset and manual-reset events and a joinable thread by running
 * small entry functions on real threads. A test packs pointers into a struct, passes it as the
 * void argument and joins the thread before it reads plain results such as m_taken. Those structs
 * and events live on the test's stack, so a thread must end before its test returns.
 */
#include "platform/host/HostSync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sched.h>

namespace
{
struct LockProbe
{
    CriticalLock* m_lock = nullptr;
    bool m_taken = false;
};

// Has to run on a thread other than the owner's, where TryEnter would succeed by re-entry.
void TryTakeAndRelease(void* argument)
{
    LockProbe& probe = *static_cast<LockProbe*>(argument);
    probe.m_taken = probe.m_lock->TryEnter();
    if (probe.m_taken)
        probe.m_lock->Leave();
}

/// Waits for `m_start`, counts itself and signals `m_done`, `m_rounds` times.
struct WaiterWork
{
    SignalEvent* m_start = nullptr;
    SignalEvent* m_done = nullptr;
    std::atomic<int>* m_released = nullptr;
    std::atomic<int>* m_ready = nullptr;   ///< counts waiters about to wait
};

// The count goes up before m_done is set, so whoever wakes on m_done already sees this waiter
// counted. m_ready rises before the wait, so it proves that a waiter is near Wait, not that it is
// blocked there.
void WaitCountAndSignal(void* argument)
{
    WaiterWork& work = *static_cast<WaiterWork*>(argument);
    if (work.m_ready != nullptr)
        work.m_ready->fetch_add(1);
    work.m_start->Wait(SignalEvent::kWaitForever);
    work.m_released->fetch_add(1);
    work.m_done->Set();
}
}

TEST(CriticalLock, IsHeldUntilEveryEnterOfItsOwnerIsLeft)
{
    CriticalLock lock;
    lock.Enter();
    ASSERT_TRUE(lock.TryEnter());   // the owner takes it again
    lock.Enter();

    // m_taken starts true, so an entry that never ran would fail the first check.
    LockProbe probe{&lock, true};
    // Enter, TryEnter and Enter make three holds, and the probe runs after 0, 1 and 2 leaves.
    for (int leaves = 0; leaves < 3; ++leaves)
    {
        HostThread other;
        ASSERT_TRUE(other.Start(&TryTakeAndRelease, &probe, 0));
        ASSERT_TRUE(other.Join());
        EXPECT_FALSE(probe.m_taken) << "another thread took the lock after " << leaves << " of 3 leaves";
        lock.Leave();
    }

    HostThread other;
    ASSERT_TRUE(other.Start(&TryTakeAndRelease, &probe, 0));
    ASSERT_TRUE(other.Join());
    EXPECT_TRUE(probe.m_taken);
}

TEST(SignalEvent, AutoResetReleasesOneWaiterPerSet)
{
    SignalEvent start(ESignalReset_Auto);
    SignalEvent done(ESignalReset_Auto);
    std::atomic<int> released{0};
    WaiterWork work{&start, &done, &released};
    HostThread first;
    HostThread second;
    ASSERT_TRUE(first.Start(&WaitCountAndSignal, &work, 0));
    ASSERT_TRUE(second.Start(&WaitCountAndSignal, &work, 0));

    // It does not matter whether a waiter is blocked yet, since the event stays set until one Wait
    // takes it. The other thread stays blocked, so the count is exactly 1.
    start.Set();
    ASSERT_TRUE(done.Wait(SignalEvent::kWaitForever));
    EXPECT_EQ(released.load(), 1);
    EXPECT_FALSE(start.IsSet());

    start.Set();
    ASSERT_TRUE(done.Wait(SignalEvent::kWaitForever));
    EXPECT_EQ(released.load(), 2);
    first.Join();
    second.Join();
    EXPECT_FALSE(start.IsSet());
}

TEST(SignalEvent, ManualResetReleasesEveryWaiterAndStaysSet)
{
    SignalEvent start(ESignalReset_Manual);
    SignalEvent done(ESignalReset_Manual);
    std::atomic<int> released{0};
    std::atomic<int> ready{0};
    WaiterWork work{&start, &done, &released, &ready};
    HostThread waiters[3];
    for (HostThread& waiter : waiters)
        ASSERT_TRUE(waiter.Start(&WaitCountAndSignal, &work, 0));
    // Most likely every waiter is blocked by now, so one Set has to wake them all.
    while (ready.load() < 3)
        sched_yield();

    start.Set();
    for (HostThread& waiter : waiters)
        ASSERT_TRUE(waiter.Join());
    EXPECT_EQ(released.load(), 3);
    EXPECT_TRUE(start.IsSet());
    // Two waits with a zero timeout succeed in a row, since a wait does not reset a manual event.
    EXPECT_TRUE(start.Wait(0));
    EXPECT_TRUE(start.Wait(0));

    start.Reset();
    EXPECT_FALSE(start.IsSet());
    EXPECT_FALSE(start.Wait(0));
}

TEST(SignalEvent, WaitOnAnUnsetEventTimesOutAndLookingDoesNotReset)
{
    SignalEvent event(ESignalReset_Auto);
    EXPECT_FALSE(event.Wait(0));
    EXPECT_FALSE(event.Wait(1));

    SignalEvent preset(ESignalReset_Auto, true);
    EXPECT_TRUE(preset.IsSet());
    EXPECT_TRUE(preset.IsSet());
    // IsSet left the event set; this Wait consumes it, so the next one fails.
    EXPECT_TRUE(preset.Wait(0));
    EXPECT_FALSE(preset.IsSet());
    EXPECT_FALSE(preset.Wait(0));
}

namespace
{
void StoreArgument(void* argument)
{
    *static_cast<int*>(argument) = 42;
}

void WaitForRelease(void* argument)
{
    static_cast<SignalEvent*>(argument)->Wait(SignalEvent::kWaitForever);
}
}

TEST(HostThread, RunsTheEntryWithItsArgumentAndStartsOnceUntilJoined)
{
    HostThread thread;
    EXPECT_FALSE(thread.Join());   // nothing started

    int value = 0;
    // A 64 KB request is raised to the minimum stack.
    ASSERT_TRUE(thread.Start(&StoreArgument, &value, 64 * 1024));
    ASSERT_TRUE(thread.Join());
    EXPECT_EQ(value, 42);

    SignalEvent release(ESignalReset_Manual);
    ASSERT_TRUE(thread.Start(&WaitForRelease, &release, 0));
    EXPECT_TRUE(thread.IsStarted());
    // Refused because the started thread has not been joined; the unset event keeps it running, so
    // the outcome does not depend on timing.
    EXPECT_FALSE(thread.Start(&StoreArgument, &value, 0));
    release.Set();
    EXPECT_TRUE(thread.Join());
    EXPECT_FALSE(thread.IsStarted());
    EXPECT_FALSE(thread.Start(nullptr, &value, 0));
}
