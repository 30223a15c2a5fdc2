#pragma once

#include "platform/host/HostSync.h"

#include <atomic>
#include <cstdint>

class HostFileDevice;

/// The game's view of its data files: the root folder, the path prefixes "TERR:", "LANG:",
/// "AUDIO:" and "LIVE:", and the queue of pending reads of the file devices. Reads are never
/// waited for here: a read is queued and advances whenever any thread polls a file, so the
/// queue is guarded by a lock that the main thread and the music thread both take. Service 2.
class FileSystem
{
public:
    /// Every read, position and reported size is a whole number of these (bytes).
    static constexpr uint32_t kBlockSize = 2048;
    /// Characters of a resolved path, its terminating zero included.
    static constexpr uint32_t kMaxPathChars = 260;
    /// Characters of the root folder, its terminating zero included.
    static constexpr uint32_t kMaxRootChars = 262;
    /// Reads that can wait at once: one per file device of the slot table.
    static constexpr uint32_t kMaxQueuedReads = 32;

    /// The buffer a path is resolved into.
    using PathBuffer = char[kMaxPathChars];

    FileSystem() = default;
    /// Shuts down.
    virtual ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    /// Takes the root folder (with its trailing separator), empties the queue. False when the
    /// root is missing or does not fit.
    [[nodiscard]] virtual bool Init(const char* root);
    virtual void Shutdown();
    /// kBlockSize.
    virtual uint32_t BlockSize() const;
    /// True from the moment a read is handed to the host until that read is over; the audio
    /// streaming asks it from its own thread.
    virtual bool IsReading() const;
    /// True while a read the host failed to deliver is being asked for again; readers that can
    /// wait hold back their own reads meanwhile.
    bool IsRetryingRead() const { return m_retrying.load(std::memory_order_relaxed) > 0; }
    /// A device's read starts or stops asking again for a piece the host failed to deliver.
    void CountRetrying(int change) { m_retrying.fetch_add(change, std::memory_order_relaxed); }
    /// The path the game names as a host-shaped path, into `out`; answers `out`, or null (with
    /// `out` empty) when the result would not fit or the prefix's names are unknown:
    /// - "TERR:rest"  → root "TERRITORY\" territory "\" rest
    /// - "LANG:rest"  → root "TERRITORY\" territory "\LOCALE\" text language "\" rest
    /// - "AUDIO:rest" → the same with the audio language
    /// - "LIVE:rest"  → the path itself, unchanged
    /// - any other    → root then path
    /// Prefixes match without regard to case; every result but a "LIVE:" one is upper-cased
    /// whole, root included.
    virtual const char* ResolvePath(const char* path, PathBuffer& out) const;

    /// Root then path, upper-cased: where a prefixed file is looked for when it is missing
    /// from its own folder. Null (with `out` empty) when it would not fit.
    const char* ResolveUnderRoot(const char* path, PathBuffer& out) const;

    /// Appends a device whose read has just been started. False when the queue is full,
    /// which cannot happen while each device has at most one read queued.
    bool QueueRequest(HostFileDevice* device);
    /// Advances the queued reads in the order they were started: the oldest is stepped, and
    /// removed when finished, until one is not finished. Runs under the lock; a call made from
    /// inside that run (a "filesys_error" listener polling a file) returns at once.
    void ProcessQueue();

    /// The lock of the queue and of every device's read state.
    CriticalLock& Lock() { return m_lock; }
    /// Set while a read is handed to the host; cleared when it is over.
    void SetReading(bool reading) { m_reading.store(reading, std::memory_order_relaxed); }
    bool IsInitialised() const { return m_initialised; }
    const char* Root() const { return m_root; }
    /// Reads waiting or under way.
    uint32_t QueuedCount();

private:
    /// Formats into `out` and upper-cases it when asked; null (with `out` empty) when the
    /// result does not fit.
    static const char* Compose(PathBuffer& out, bool upperCase, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    bool m_initialised = false;
    std::atomic<bool> m_reading{false};
    std::atomic<int> m_retrying{0};   ///< devices asking again for a failed piece
    char m_root[kMaxRootChars] = {};
    HostFileDevice* m_queue[kMaxQueuedReads] = {};   ///< oldest first
    uint32_t m_queueCount = 0;
    bool m_processing = false;   ///< ProcessQueue is running (on the thread holding the lock)
    CriticalLock m_lock;
};
