#pragma once

#include <cstdint>
#include <memory>

class AsyncReadFile;
class FileSystem;

/// One data file open for reading in whole blocks of FileSystem::kBlockSize bytes. Its size
/// is reported rounded up to whole blocks, and the bytes past the file's end read as zero. A
/// read is queued on the FileSystem and advances only while some thread polls (IsComplete);
/// reads of all devices complete strictly in the order they were started.
///
/// Read contract: the destination must hold the read's length rounded up to whole blocks,
/// because the whole last block is written, zeros past the end of the file included. The
/// caller names that capacity; a read into less is refused.
///
/// A block the host fails to deliver is asked for again (posting "filesys_error" each time it
/// comes back failed) up to kFailedAttemptLimit times; then the read is given up, IsComplete
/// answers true and HasFailed tells the caller. Object type 0, made in object pool 0.
class HostFileDevice
{
public:
    /// Size of the pieces a read is cut into when the host cannot take it whole (bytes).
    static constexpr uint32_t kLargestChunkBytes = 256 * 1024;
    /// Failed attempts at one piece of a read (refused, or completed with an error or with no
    /// data before the file's end) after which the read is given up.
    static constexpr uint32_t kFailedAttemptLimit = 4;
    /// Largest file that opens (bytes): its rounded-up size must fit a non-negative int32.
    static constexpr uint32_t kLargestFileBytes = 0x7FFFF800u;
    /// Seek origin bit that also moves the host's own file pointer.
    static constexpr uint32_t kSeekMovesHostPointer = 0x80000000u;
    /// Seek origins (the low 31 bits of the origin).
    enum ESeekOrigin : uint32_t
    {
        ESeekOrigin_Start = 0,     ///< the position becomes the offset
        ESeekOrigin_Current = 1,   ///< the offset is added to the position
        ESeekOrigin_End = 2,       ///< the position becomes the rounded-up size minus the offset
    };

    /// Takes the FileSystem from the service table.
    HostFileDevice();
    /// Closes the file (waiting for its read), then forgets the FileSystem.
    virtual ~HostFileDevice();
    HostFileDevice(const HostFileDevice&) = delete;
    HostFileDevice& operator=(const HostFileDevice&) = delete;

    /// Opens the file the game path names (see FileSystem::ResolvePath). When that fails and
    /// the path holds a colon, what follows the first colon is tried under the root folder. An
    /// open device is closed first. The mode is not used: devices only read.
    [[nodiscard]] virtual bool Open(const char* path, int mode);
    /// Waits for the device's read, then closes the file; false when it was not open.
    virtual bool Close();
    /// Starts reading `length` bytes, from the block holding the position, into `destination`,
    /// which holds `capacity` bytes; the position moves on by the rounded-up length. False
    /// (nothing read, destination untouched, device idle, HasFailed true) when not open, when a
    /// read is already under way, when the capacity is short of the rounded-up length, or when
    /// the read would pass the rounded-up size. A read of 0 bytes succeeds at once.
    [[nodiscard]] virtual bool Read(void* destination, uint32_t length, uint32_t capacity);
    /// Moves the position (see ESeekOrigin), clamped to [0, Size()]; answers it, or -1 when not
    /// open or the origin is unknown.
    virtual int32_t Seek(int32_t offset, uint32_t origin);
    /// The file's size rounded up to whole blocks; -1 when not open.
    virtual int32_t Size() const;
    /// Advances the queued reads, then answers whether this device's read is over (true
    /// when not open or idle).
    virtual bool IsComplete();
    /// Whether the last read asked of the device was refused or given up; false while it is
    /// under way and after it succeeded.
    virtual bool HasFailed();

    /// One step of the device's read, by FileSystem::ProcessQueue under its lock: issues what
    /// is due and looks at the host's result without waiting. True when the read is over.
    bool StepRead();

    bool IsOpen() const { return m_open; }
    /// The file's true size in bytes.
    uint32_t FileSize() const { return m_fileSize; }

private:
    /// Hands the current piece to the host; false when it was not taken (then it is asked
    /// for again at a later step, or the read has been given up).
    bool IssueChunk();
    /// Counts a failed attempt at the current piece; gives the read up at the limit.
    void CountFailedAttempt();
    /// The current piece has come, or the read is over: no longer asking again.
    void ClearFailedAttempts();
    /// Ends the read; `failed` when its bytes were not all delivered.
    void FinishRead(bool failed);
    /// Takes `bytes` delivered of the current piece and starts the next; true when the read
    /// is over.
    bool AcceptDelivered(uint32_t bytes);

    FileSystem* m_fileSystem = nullptr;
    std::unique_ptr<AsyncReadFile> m_file;   ///< the host's file while open
    uint8_t* m_destination = nullptr;        ///< where the current piece is read to
    uint32_t m_chunkOffset = 0;              ///< file offset of the current piece
    uint32_t m_chunkLength = 0;              ///< bytes of the current piece
    uint32_t m_remaining = 0;                ///< bytes of the read not yet delivered, the current piece included
    uint32_t m_fileSize = 0;                 ///< bytes
    uint32_t m_paddedSize = 0;               ///< bytes, the size rounded up to whole blocks
    uint32_t m_position = 0;                 ///< bytes
    uint32_t m_failedAttempts = 0;           ///< at the current piece
    bool m_open = false;
    bool m_issueNeeded = false;   ///< the current piece still has to be handed to the host
    bool m_pending = false;       ///< a read is queued or under way
    bool m_failed = false;        ///< the last read was refused or given up
};
