/*
 * Implements waitable events, a group wait over several of them, and a joinable thread on top of
 * pthreads. An event's flag changes under its own mutex; Set then wakes the event's own waiters
 * and, if it joined a group, the group's waiter, which looks at the flags again. WaitAny takes an
 * event's mutex while holding the group's, so Set must let go of its own mutex before it calls
 * Notify, or the two could deadlock.
 */
#include "platform/host/HostSync.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <unistd.h>

SignalEvent::SignalEvent(ESignalReset reset, bool initiallySet) : m_reset(reset), m_set(initiallySet)
{
}

void SignalEvent::Set()
{
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_set = true;
    }
    if (m_reset == ESignalReset_Auto)
        m_changed.notify_one();
    else
        m_changed.notify_all();
    if (m_group != nullptr)
        m_group->Notify();
}

void SignalEventGroup::Notify()
{
    {
        // The empty lock makes Notify wait until a waiter that is testing its events has gone to
        // sleep; without it the wake could fall between test and sleep and be lost.
        std::lock_guard<std::mutex> hold(m_mutex);
    }
    m_changed.notify_all();
}

void SignalEventGroup::PostQuit()
{
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
}

int SignalEventGroup::WaitAny(SignalEvent* const* events, int count)
{
    std::unique_lock<std::mutex> hold(m_mutex);
    int found = -1;
    m_changed.wait(hold, [&] {
        if (m_quit)
            return true;
        for (int n = 0; n < count; ++n)
            if (events[n] != nullptr && events[n]->IsSet())
            {
                found = n;
                return true;
            }
        return false;
    });
    // Nothing clears m_quit, so once quit is posted later waits also return -1 at once.
    return m_quit ? -1 : found;
}

void SignalEvent::Reset()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    m_set = false;
}

bool SignalEvent::IsSet() const
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_set;
}

bool SignalEvent::Wait(uint32_t timeoutMilliseconds)
{
    std::unique_lock<std::mutex> hold(m_mutex);
    const auto isSet = [this] { return m_set; };
    bool seen;
    if (timeoutMilliseconds == kWaitForever)
    {
        m_changed.wait(hold, isSet);
        seen = true;
    }
    else
    {
        seen = m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMilliseconds), isSet);
    }
    // The reset happens under the same hold as the test, so two waiters cannot both use up one
    // Set.
    if (seen && m_reset == ESignalReset_Auto)
        m_set = false;
    return seen;
}

HostThread::~HostThread()
{
    Join();
}

bool HostThread::Start(HostThreadEntry entry, void* argument, uint32_t stackBytes)
{
    if (m_started || entry == nullptr)
        return false;

    const long pageBytes = sysconf(_SC_PAGESIZE);
    const size_t page = pageBytes > 0 ? static_cast<size_t>(pageBytes) : 4096u;
    size_t stack = std::max<size_t>({stackBytes, kMinimumStackBytes, static_cast<size_t>(PTHREAD_STACK_MIN)});
    // Rounds up to whole pages: with 4096-byte pages, 1048577 becomes 1052672.
    stack = (stack + page - 1) / page * page;

    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    bool made = pthread_attr_setstacksize(&attributes, stack) == 0;
    // Both fields must be set before pthread_create, since Run may read them before that call
    // returns.
    m_entry = entry;
    m_argument = argument;
    made = made && pthread_create(&m_thread, &attributes, &HostThread::Run, this) == 0;
    pthread_attr_destroy(&attributes);
    m_started = made;
    return made;
}

bool HostThread::Join()
{
    if (!m_started)
        return false;
    pthread_join(m_thread, nullptr);
    m_started = false;
    return true;
}

void* HostThread::Run(void* self)
{
    HostThread* thread = static_cast<HostThread*>(self);
    thread->m_entry(thread->m_argument);
    return nullptr;
}
