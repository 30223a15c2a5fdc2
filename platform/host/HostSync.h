#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <pthread.h>

/// A lock that the thread holding it may take again; each Enter needs its own Leave.
class CriticalLock
{
public:
    CriticalLock() = default;
    CriticalLock(const CriticalLock&) = delete;
    CriticalLock& operator=(const CriticalLock&) = delete;

    /// Waits until the lock is free or already this thread's, then takes it.
    void Enter() { m_mutex.lock(); }
    /// Takes the lock only when that needs no wait; true when taken.
    bool TryEnter() { return m_mutex.try_lock(); }
    void Leave() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

/// How a SignalEvent behaves once a wait has seen it set.
enum ESignalReset
{
    ESignalReset_Manual,   ///< stays set until Reset, releasing every waiter
    ESignalReset_Auto,     ///< one successful wait resets it, so each Set releases one waiter
};

class SignalEventGroup;

/// A flag that threads can wait on.
class SignalEvent
{
public:
    static constexpr uint32_t kWaitForever = 0xFFFFFFFFu;   ///< timeout that never expires

    explicit SignalEvent(ESignalReset reset, bool initiallySet = false);
    SignalEvent(const SignalEvent&) = delete;
    SignalEvent& operator=(const SignalEvent&) = delete;

    void Set();
    void Reset();
    /// Whether the event is set; looking does not reset an auto-reset event.
    bool IsSet() const;
    /// Waits until the event is set or the timeout (milliseconds; 0 only looks) runs out.
    /// True when it was set; an auto-reset event is reset by the wait that sees it.
    bool Wait(uint32_t timeoutMilliseconds);
    /// Wakes the group's waiter whenever the event is set from now on (null: no group).
    void JoinGroup(SignalEventGroup* group) { m_group = group; }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    ESignalReset m_reset;
    bool m_set;
    SignalEventGroup* m_group = nullptr;
};

/// One thread's wait on several events at once, with a quit message that others can post.
class SignalEventGroup
{
public:
    SignalEventGroup() = default;
    SignalEventGroup(const SignalEventGroup&) = delete;
    SignalEventGroup& operator=(const SignalEventGroup&) = delete;

    /// Wakes the waiter to look at its events again (called by a member event's Set).
    void Notify();
    /// Asks the waiter to end; the next wait answers -1.
    void PostQuit();
    /// Waits without timeout until one of the events is set (its index, the lowest set) or quit
    /// was posted (-1). Quit is seen first. Events are left as they are.
    int WaitAny(SignalEvent* const* events, int count);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_quit = false;
};

/// The function a HostThread runs, with the argument given to Start.
using HostThreadEntry = void (*)(void* argument);

/// One thread of the process, started once and joined once.
class HostThread
{
public:
    /// Smallest stack given to a thread: sanitizer builds make frames several times larger,
    /// so a stack sized for the game's own frames would overflow there.
    static constexpr uint32_t kMinimumStackBytes = 1024 * 1024;

    HostThread() = default;
    /// Joins a thread that is still running.
    ~HostThread();
    HostThread(const HostThread&) = delete;
    HostThread& operator=(const HostThread&) = delete;

    /// Runs entry(argument) on a new thread with at least the given stack; false when the
    /// thread could not be made or this one was started and not yet joined.
    bool Start(HostThreadEntry entry, void* argument, uint32_t stackBytes);
    /// Waits for the thread's entry to return; false when no thread was started.
    bool Join();
    bool IsStarted() const { return m_started; }

private:
    static void* Run(void* self);

    pthread_t m_thread{};
    HostThreadEntry m_entry = nullptr;
    void* m_argument = nullptr;
    bool m_started = false;
};
