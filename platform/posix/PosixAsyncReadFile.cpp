/*
 * Reads a regular file in the background, one read at a time. Open takes a descriptor, IssueRead
 * fills m_request and hands it to the worker, and GetReadResult polls the request's state. Close
 * takes the request back from the worker before the descriptor goes, and both Open and the
 * destructor begin with it.
 */
#include "platform/posix/PosixAsyncReadFile.h"

#include "platform/files/HostFileSystem.h"

#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

PosixAsyncReadFile::PosixAsyncReadFile(HostFileSystem& fileSystem, FileReadWorker& worker)
    : m_fileSystem(fileSystem), m_worker(worker)
{
}

PosixAsyncReadFile::~PosixAsyncReadFile()
{
    Close();
}

bool PosixAsyncReadFile::Open(std::string_view path)
{
    Close();
    std::string hostPath;
    if (!m_fileSystem.ToHostPath(path, hostPath))
        return false;
    // Non-blocking so that a named pipe in the way cannot hang the open; regular files ignore it.
    const int descriptor = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    struct stat status{};
    // Sizes above UINT32_MAX are refused because m_size and the read offsets are 32 bits wide.
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0 ||
        static_cast<uint64_t>(status.st_size) > UINT32_MAX)
    {
        close(descriptor);
        return false;
    }
    m_descriptor = descriptor;
    m_size = static_cast<uint32_t>(status.st_size);
    m_request.m_state.store(EFileReadState_Idle, std::memory_order_relaxed);
    return true;
}

void PosixAsyncReadFile::Close()
{
    if (m_descriptor < 0)
        return;
    // Withdraw comes before close, or the worker could still pread from a descriptor number that
    // is closed or already reused.
    m_worker.Withdraw(m_request);
    close(m_descriptor);
    m_descriptor = -1;
    m_size = 0;
    m_request.m_state.store(EFileReadState_Idle, std::memory_order_relaxed);
}

bool PosixAsyncReadFile::SetHostPosition(uint32_t offset)
{
    // This moves only the descriptor's own position; pread in the worker takes its offset from the
    // request and ignores it.
    return m_descriptor >= 0 && lseek(m_descriptor, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

EIssueResult PosixAsyncReadFile::IssueRead(uint32_t offset, void* destination, uint32_t length)
{
    if (m_descriptor < 0 || (destination == nullptr && length > 0))
        return EIssueResult_Failed;
    // The worker reads the request's fields without a lock, so they may be rewritten only when no
    // read is queued or running.
    const uint32_t state = m_request.m_state.load(std::memory_order_acquire);
    if (state == EFileReadState_Queued || state == EFileReadState_Running)
        return EIssueResult_Failed;

    m_request.m_descriptor = m_descriptor;
    m_request.m_offset = offset;
    m_request.m_destination = static_cast<uint8_t*>(destination);
    m_request.m_length = length;
    return m_worker.Submit(m_request) ? EIssueResult_Issued : EIssueResult_Failed;
}

ReadResult PosixAsyncReadFile::GetReadResult()
{
    ReadResult result;
    switch (m_request.m_state.load(std::memory_order_acquire))
    {
    case EFileReadState_Queued:
    case EFileReadState_Running:
        result.m_result = EReadResult_Pending;
        return result;
    case EFileReadState_Done:
        break;
    default:
        result.m_result = EReadResult_Failed;
        result.m_errorCode = kNoReadIssued;
        return result;
    }

    result.m_bytesTransferred = m_request.m_bytesTransferred.load(std::memory_order_relaxed);
    result.m_errorCode = m_request.m_errorCode.load(std::memory_order_relaxed);
    // Without an error, fewer bytes than asked for mean the file ended: 1000 of 4096 gives
    // EndOfFile, 4096 of 4096 Complete, and a zero-length read is Complete too.
    if (result.m_errorCode != 0)
        result.m_result = EReadResult_Failed;
    else if (result.m_bytesTransferred == m_request.m_length)
        result.m_result = EReadResult_Complete;
    else
        result.m_result = EReadResult_EndOfFile;
    return result;
}
