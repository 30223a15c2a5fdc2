#pragma once

#include "platform/host/HostSync.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

/// Where a FileReadRequest stands.
enum EFileReadState : uint32_t
{
    EFileReadState_Idle,      ///< never submitted, or withdrawn before it ran
    EFileReadState_Queued,    ///< waiting for the worker
    EFileReadState_Running,   ///< the worker is reading it
    EFileReadState_Done,      ///< finished; bytes and error code are final
};

/// One read handed to the FileReadWorker. It lives inside the file that issues it, so that
/// issuing a read allocates nothing. The worker publishes the outcome through the atomics:
/// the bytes and the code are stored before the state becomes Done.
struct FileReadRequest
{
    int m_descriptor = -1;
    uint64_t m_offset = 0;
    uint8_t* m_destination = nullptr;
    uint32_t m_length = 0;

    std::atomic<uint32_t> m_state{EFileReadState_Idle};
    std::atomic<uint32_t> m_bytesTransferred{0};
    std::atomic<int32_t> m_errorCode{0};   ///< errno of a failed read, else 0

    FileReadRequest* m_next = nullptr;     ///< queue link, guarded by the worker
};

/// The thread that performs overlapped reads: requests are served one after another in the
/// order submitted, each with pread until its whole length is read, the file ends or an error
/// occurs. The worker never calls back into its callers; they poll the request.
class FileReadWorker
{
public:
    /// Stack of the worker thread; it only calls pread.
    static constexpr uint32_t kStackBytes = 64 * 1024;

    FileReadWorker() = default;
    /// Fails every request still queued and stops the thread.
    ~FileReadWorker();
    FileReadWorker(const FileReadWorker&) = delete;
    FileReadWorker& operator=(const FileReadWorker&) = delete;

    /// Queues a request that is not queued or running; the thread is started on first use.
    /// False when the thread could not be started.
    bool Submit(FileReadRequest& request);
    /// Makes sure the worker is done with a request: a queued one is taken back (Idle), a
    /// running one is waited for. Afterwards the worker no longer touches it.
    void Withdraw(FileReadRequest& request);

private:
    static void Run(void* self);
    void Serve();
    static void Perform(FileReadRequest& request);

    std::mutex m_mutex;
    std::condition_variable m_wake;       ///< a request was queued, or the worker must stop
    std::condition_variable m_finished;   ///< the running request is done
    FileReadRequest* m_head = nullptr;
    FileReadRequest* m_tail = nullptr;
    FileReadRequest* m_running = nullptr;
    bool m_stopping = false;
    HostThread m_thread;
};
