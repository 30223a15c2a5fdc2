#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

/// Ends the test program with a message naming what hung when its scope lasts longer than the
/// limit: a wait that never ends fails at once instead of holding the run until its time-out.
class HangGuard
{
public:
    explicit HangGuard(const char* what, std::chrono::seconds limit = std::chrono::seconds(60))
        : m_what(what), m_watcher([this, limit] { Watch(limit); })
    {
    }
    ~HangGuard()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_changed.notify_all();
        m_watcher.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    void Watch(std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_changed.wait_for(lock, limit, [this] { return m_finished; }))
            return;
        std::fprintf(stderr, "HANG: %s did not finish within %lld s\n", m_what, static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }

    const char* m_what;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_finished = false;
    std::thread m_watcher;   ///< last: it starts once the rest is made
};
