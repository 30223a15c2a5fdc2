/*
 * Serves file reads on one background thread from a linked queue of caller-owned requests. Submit
 * appends at the tail and wakes Serve, which unlinks the head, runs Perform without the lock and
 * then clears m_running. m_mutex guards the links, m_running and m_stopping, while results travel
 * through the request's atomics. An owner must call Withdraw before it frees a submitted request,
 * its buffer or its descriptor.
 */
#include "platform/posix/FileReadWorker.h"

#include <cerrno>
#include <unistd.h>

// Queued requests end as Done with ECANCELED, while one already running is read to its end, since
// Serve sees m_stopping only after Perform returns.
FileReadWorker::~FileReadWorker()
{
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_stopping = true;
        for (FileReadRequest* request = m_head; request != nullptr;)
        {
            FileReadRequest* next = request->m_next;
            request->m_next = nullptr;
            request->m_errorCode.store(ECANCELED, std::memory_order_relaxed);
            request->m_state.store(EFileReadState_Done, std::memory_order_release);
            request = next;
        }
        m_head = m_tail = nullptr;
    }
    m_wake.notify_all();
    // Joined with the mutex released, because Serve must take it again to notice m_stopping.
    m_thread.Join();
}

bool FileReadWorker::Submit(FileReadRequest& request)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    const uint32_t state = request.m_state.load(std::memory_order_acquire);
    if (m_stopping || state == EFileReadState_Queued || state == EFileReadState_Running)
        return false;
    if (!m_thread.IsStarted() && !m_thread.Start(&FileReadWorker::Run, this, kStackBytes))
        return false;

    // Submit changes nothing in the request before this point, so a refusal leaves its state and
    // counts as they were.
    request.m_bytesTransferred.store(0, std::memory_order_relaxed);
    request.m_errorCode.store(0, std::memory_order_relaxed);
    request.m_state.store(EFileReadState_Queued, std::memory_order_release);
    request.m_next = nullptr;
    if (m_tail != nullptr)
        m_tail->m_next = &request;
    else
        m_head = &request;
    m_tail = &request;
    m_wake.notify_one();
    return true;
}

void FileReadWorker::Withdraw(FileReadRequest& request)
{
    std::unique_lock<std::mutex> hold(m_mutex);
    if (request.m_state.load(std::memory_order_acquire) == EFileReadState_Queued)
    {
        FileReadRequest* previous = nullptr;
        for (FileReadRequest* entry = m_head; entry != nullptr; previous = entry, entry = entry->m_next)
        {
            if (entry != &request)
                continue;
            (previous != nullptr ? previous->m_next : m_head) = entry->m_next;
            if (m_tail == entry)
                m_tail = previous;
            break;
        }
        request.m_next = nullptr;
        request.m_state.store(EFileReadState_Idle, std::memory_order_release);
    }
    // Waits on m_running rather than on the state: Perform stores Done before Serve has let go of
    // the request, and only the cleared pointer shows that it has.
    m_finished.wait(hold, [&] { return m_running != &request; });
}

void FileReadWorker::Run(void* self)
{
    static_cast<FileReadWorker*>(self)->Serve();
}

void FileReadWorker::Serve()
{
    std::unique_lock<std::mutex> hold(m_mutex);
    for (;;)
    {
        m_wake.wait(hold, [this] { return m_stopping || m_head != nullptr; });
        if (m_stopping)
            return;

        FileReadRequest* request = m_head;
        m_head = request->m_next;
        if (m_head == nullptr)
            m_tail = nullptr;
        request->m_next = nullptr;
        request->m_state.store(EFileReadState_Running, std::memory_order_release);
        m_running = request;

        // Reading without the lock lets Submit and Withdraw work on other requests meanwhile.
        hold.unlock();
        Perform(*request);
        hold.lock();

        m_running = nullptr;
        m_finished.notify_all();
    }
}

void FileReadWorker::Perform(FileReadRequest& request)
{
    uint32_t done = 0;
    int32_t error = 0;
    while (done < request.m_length)
    {
        // A short read moves both ends: if 60 of 100 bytes arrive, the next call asks for 40 at
        // m_offset + 60.
        const ssize_t got = pread(request.m_descriptor, request.m_destination + done, request.m_length - done,
                                  static_cast<off_t>(request.m_offset + done));
        if (got > 0)
        {
            done += static_cast<uint32_t>(got);
            continue;
        }
        if (got == 0)
            break;   // the file ended
        if (errno == EINTR)
            continue;
        error = errno;
        break;
    }
    request.m_bytesTransferred.store(done, std::memory_order_relaxed);
    request.m_errorCode.store(error, std::memory_order_relaxed);
    request.m_state.store(EFileReadState_Done, std::memory_order_release);
}
