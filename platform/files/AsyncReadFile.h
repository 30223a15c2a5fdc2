#pragma once

#include <cstdint>
#include <string_view>

/// What became of asking for a read.
enum EIssueResult
{
    EIssueResult_Issued,        ///< the read is under way; ask GetReadResult
    EIssueResult_NoResources,   ///< the host cannot take a read this long now; ask again for less
    EIssueResult_Failed,        ///< not issued (file closed, a read already in flight, a bad request)
};

/// State of the read issued last.
enum EReadResult
{
    EReadResult_Pending,     ///< still under way
    EReadResult_Complete,    ///< every requested byte was transferred
    EReadResult_EndOfFile,   ///< the file ended first: fewer bytes than requested (possibly none)
    EReadResult_Failed,      ///< the host reported an error; the code says which
};

/// The answer of AsyncReadFile::GetReadResult.
struct ReadResult
{
    EReadResult m_result = EReadResult_Failed;
    uint32_t m_bytesTransferred = 0;   ///< bytes written to the destination so far
    int32_t m_errorCode = 0;           ///< errno-style code when Failed, else 0
};

/// One file open for reads that run while the caller does other work: a read is issued,
/// then its result is asked for without waiting. One read at a time per file.
///
/// The destination of an issued read belongs to the file until a result other than
/// Pending has been seen (or the file is closed); the caller must not touch or free it.
class AsyncReadFile
{
public:
    /// Error code of a result asked for when no read was issued since opening.
    static constexpr int32_t kNoReadIssued = -1;

    virtual ~AsyncReadFile() = default;

    /// Opens an existing file (a game path, see HostFileSystem) for reading. A file already
    /// open is closed first. False when the path is refused, is missing, is a folder, or the
    /// file is 4 GiB or more (its size would not fit the 32-bit size the game uses).
    [[nodiscard]] virtual bool Open(std::string_view path) = 0;
    /// Closes the file; a read still in flight is cancelled or waited for first, so its
    /// destination is never written afterwards.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    /// Size in bytes of the open file as found at Open; 0 when closed.
    virtual uint32_t GetSize() const = 0;
    /// Moves the host's own file pointer (reads name their offset and do not use it).
    virtual bool SetHostPosition(uint32_t offset) = 0;
    /// Starts reading length bytes from offset into destination.
    virtual EIssueResult IssueRead(uint32_t offset, void* destination, uint32_t length) = 0;
    /// The state of the last issued read, without waiting. A finished result keeps being
    /// answered until the next IssueRead.
    virtual ReadResult GetReadResult() = 0;
};
