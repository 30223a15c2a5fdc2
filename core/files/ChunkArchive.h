#pragma once

#include "core/files/ChunkArchiveError.h"
#include "core/files/ChunkArchiveFormat.h"
#include "core/maths/FixedVector.h"
#include "core/memory/OffsetPointer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Where a read of a chunk archive stands.
enum EChunkRead
{
    EChunkRead_Done = 0,     ///< finished and delivered (or no read was started)
    EChunkRead_Busy = 1,     ///< waiting for the file slot, or under way
    EChunkRead_Failed = 2,   ///< refused or given up by the file system: the buffer holds no entry
};

/// A chunk archive (see ChunkArchiveFormat.h), read either whole from memory (an attached image,
/// used in place) or streamed one entry at a time through an open-file slot into the caller's
/// buffers, expanding packed entries in place. The header and every table entry are checked when
/// the archive is opened, so that no entry can reach outside the file, its buffer or the image.
/// Embedded in its users; main thread only (the slot's reads advance from any thread that polls).
class ChunkArchive
{
public:
    /// A streamed file must report at least this many bytes (its size padded to whole blocks).
    static constexpr uint32_t kMinStreamedFileBytes = 32;
    /// Reads that may wait on one archive at once, one per buffer (several loaders may share it);
    /// results nobody has asked for are dropped, oldest first, to make room.
    static constexpr uint32_t kMaxPendingReads = 32;

    ChunkArchive() = default;
    /// Closes.
    virtual ~ChunkArchive();
    ChunkArchive(const ChunkArchive&) = delete;
    ChunkArchive& operator=(const ChunkArchive&) = delete;

    /// The version word of the header at `header` (top bit = packed), or -1 when the `size` bytes
    /// hold no "CHNK" magic or a version other than 1-3.
    static int64_t ChunkHeaderVersion(const uint8_t* header, uint64_t size);

    /// Opens a game path to read its entries one at a time; only version 3, packed or not, whose
    /// table is sound. False (archive closed, LastError set) otherwise.
    [[nodiscard]] bool OpenStreamed(const char* path);
    /// Uses the whole unpacked version-3 archive image of `size` bytes at `image` in place: every
    /// entry's data points into it. The caller keeps the image alive and unchanged. False (archive
    /// closed, LastError set) for any other image, or one whose entries reach past `size`.
    bool AttachImage(const void* image, uint64_t size);
    /// Forgets the entries (an image is not freed); a streamed archive waits for its slot's read
    /// and closes the slot.
    void Close();

    bool IsOpen() const { return m_open; }
    bool IsStreamed() const { return m_fileSlot >= 0; }
    bool IsPacked() const { return m_packed; }

    // Entries by index; an index out of range answers 0 (null, empty).
    uint32_t EntryCount() const { return uint32_t(m_entries.size()); }
    uint32_t EntryTag(uint32_t index) const;
    uint8_t EntryVersion(uint32_t index) const;
    /// Data bytes, without the name.
    uint32_t EntrySize(uint32_t index) const;
    /// Data, name and filler up to the entry's alignment (bytes).
    uint32_t EntryStoredSize(uint32_t index) const;
    /// The stored size rounded up to whole blocks of `blockSize` bytes (0: the FileSystem block
    /// size): what LoadEntry needs. 0 as well when it would not fit 32 bits.
    uint32_t EntryBufferSize(uint32_t index, uint32_t blockSize = 0) const;
    /// The entry's data in memory, or null while it is not loaded.
    const uint8_t* EntryData(uint32_t index) const;
    /// The entry's name (its bytes after the data), empty while the entry is not loaded.
    std::string_view EntryName(uint32_t index) const;
    /// The entry's data as the bounds through which its offsets are resolved; empty while the entry
    /// is not loaded.
    DataBounds EntryBounds(uint32_t index) const;
    /// The table entry as the file has it (reserved byte 1 in an attached image), or null.
    const ChunkEntryRecord* Entry(uint32_t index) const;

    /// Starts reading one entry of a streamed archive into `buffer`, which holds `capacity` bytes
    /// (at least EntryBufferSize). An unpacked entry arrives later (PollRead); a packed entry has
    /// been read and expanded when the call returns. With keep the entry's data pointer becomes the
    /// buffer once the entry is there. Answers the buffer, or null (LastError set) when nothing can
    /// be read: a bad index, a short buffer, a refused read, a packed entry that fails to expand.
    uint8_t* LoadEntry(uint32_t index, uint8_t* buffer, uint32_t capacity, bool keep);
    /// Advances the archive's reads; answers the state of the read most recently started.
    EChunkRead PollRead();
    /// Advances the archive's reads; answers the state of the read into `buffer`. A finished read's
    /// result is handed over once and then forgotten; with no read into the buffer the answer is
    /// Done, or Failed once the archive is closed (Close drops the reads that were waiting).
    EChunkRead PollRead(const void* buffer);
    /// Forgets the read into `buffer`: one not yet issued is dropped, one under way is waited for,
    /// so that the buffer may be freed.
    void AbandonRead(const void* buffer);

    /// The game path a streamed archive was opened from; empty for an image.
    const std::string& GamePath() const { return m_gamePath; }

    EChunkArchiveError LastError() const { return m_lastError; }
    /// The entry LastError concerns, or -1.
    int64_t LastErrorEntry() const { return m_lastErrorEntry; }

private:
    enum EReadState
    {
        EReadState_Waiting = 1,   ///< to be issued once the slot is free
        EReadState_Issued,        ///< handed to the slot
        EReadState_Done,
        EReadState_Failed,
    };

    /// One read of an entry into a caller's buffer.
    struct PendingRead
    {
        EReadState m_state = EReadState_Waiting;
        const void* m_key = nullptr;         ///< the caller's buffer
        uint8_t* m_destination = nullptr;    ///< where the bytes go (the buffer's tail for a packed entry)
        uint32_t m_offset = 0;               ///< bytes from the file start
        uint32_t m_length = 0;               ///< bytes, whole blocks
        uint32_t m_entryIndex = 0;
        bool m_keep = false;
    };

    bool Fail(EChunkArchiveError error, int64_t entry = -1);
    /// Tells the data report that the file, or one of its entries, could not be read or was refused.
    void ReportFailure(EChunkArchiveError error, int64_t entry) const;
    uint8_t* FailLoad(EChunkArchiveError error, int64_t entry);
    /// Takes the header and table at `bytes` (`available` readable bytes); the data they describe
    /// has `dataBytes` bytes. False (LastError set) when they are damaged.
    bool TakeTable(const uint8_t* bytes, uint64_t available, uint64_t dataBytes, bool streamed);
    bool CheckEntries(uint64_t dataBytes, bool streamed);
    /// False (LastError set) when two unpacked blocks share bytes.
    bool CheckBlocksApart();
    /// Bytes of a packed entry: from its offset to the next entry's, or to the padded end.
    uint64_t PackedSpan(uint32_t index) const;
    /// Reads `length` bytes at the slot's position into `destination` and waits; false on failure.
    [[nodiscard]] bool ReadNow(uint8_t* destination, uint32_t length);
    void AdvanceReads();
    void FinishRead(PendingRead& read, bool failed);
    PendingRead* FindRead(const void* key);
    void ForgetDataIn(const void* buffer);
    bool ExpandPacked(uint32_t index, uint8_t* buffer, uint32_t bufferSize, uint32_t span);

    std::string m_gamePath;                    ///< of a streamed archive
    std::vector<ChunkEntryRecord> m_entries;
    std::vector<const uint8_t*> m_data;        ///< one per entry, null while not loaded
    int m_fileSlot = -1;                       ///< -1 for an archive in memory
    bool m_packed = false;
    bool m_open = false;
    uint64_t m_dataBytes = 0;                  ///< the image's size, or the file's size padded to blocks
    FixedVector<PendingRead, kMaxPendingReads> m_reads;   ///< oldest first
    const void* m_lastReadKey = nullptr;       ///< the buffer of the read most recently started
    EChunkArchiveError m_lastError = EChunkArchiveError_None;
    int64_t m_lastErrorEntry = -1;
};
