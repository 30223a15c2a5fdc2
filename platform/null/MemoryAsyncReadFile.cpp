/*
 * Plays back overlapped reads from memory, one at a time per object. Issuing a read only checks
 * it, logs it and notes its parameters; the bytes are copied by the later poll that finds no
 * Pending answers left. That poll stores its result, and further polls repeat it until another
 * read is issued. Script counts and file bytes belong to the file system and are used under its
 * mutex, while the object's own fields are not guarded by it.
 */
#include "platform/null/MemoryAsyncReadFile.h"

#include "platform/null/MemoryHostFileSystem.h"

#include <algorithm>
#include <cstring>

MemoryAsyncReadFile::MemoryAsyncReadFile(MemoryHostFileSystem& fileSystem) : m_fileSystem(fileSystem)
{
}

bool MemoryAsyncReadFile::Open(std::string_view path)
{
    // Closing first means that a failed Open leaves the object closed instead of still on the
    // previous file.
    Close();
    std::string hostPath;
    if (!m_fileSystem.ToHostPath(path, hostPath))
        return false;
    std::lock_guard<std::mutex> hold(m_fileSystem.m_mutex);
    std::shared_ptr<MemoryFileNode> node = m_fileSystem.FindNode(hostPath);
    // Sizes and offsets are 32-bit here, so a larger file is refused rather than having its size
    // cut off.
    if (node == nullptr || node->m_isFolder || node->m_bytes.size() > UINT32_MAX)
        return false;
    // Shared ownership keeps the bytes readable even if the file is deleted or renamed while open.
    m_node = std::move(node);
    m_hostPath = std::move(hostPath);
    m_size = static_cast<uint32_t>(m_node->m_bytes.size());
    return true;
}

void MemoryAsyncReadFile::Close()
{
    m_node.reset();
    m_hostPath.clear();
    m_size = 0;
    m_hostPosition = 0;
    m_issued = false;
    m_inFlight = false;
}

bool MemoryAsyncReadFile::SetHostPosition(uint32_t offset)
{
    if (m_node == nullptr)
        return false;
    m_hostPosition = offset;
    return true;
}

EIssueResult MemoryAsyncReadFile::IssueRead(uint32_t offset, void* destination, uint32_t length)
{
    if (m_node == nullptr || m_inFlight || (destination == nullptr && length > 0))
        return EIssueResult_Failed;
    std::lock_guard<std::mutex> hold(m_fileSystem.m_mutex);
    MemoryReadScript& script = m_fileSystem.ScriptFor(m_hostPath);
    if (script.m_failingIssues > 0)
    {
        // Refusals come before the read is logged or noted, so a refused issue leaves an earlier
        // result available to GetReadResult.
        --script.m_failingIssues;
        return EIssueResult_Failed;
    }
    if (script.m_noResourcesAbove != 0 && length > script.m_noResourcesAbove)
        return EIssueResult_NoResources;

    m_fileSystem.m_issuedReads.push_back({m_hostPath, offset, length});
    m_issued = true;
    m_inFlight = true;
    // With 2 pending polls, the first two calls of GetReadResult answer Pending and the third does
    // the copy.
    m_pollsLeft = script.m_pendingPolls;
    m_offset = offset;
    m_destination = static_cast<uint8_t*>(destination);
    m_length = length;
    return EIssueResult_Issued;
}

ReadResult MemoryAsyncReadFile::GetReadResult()
{
    if (!m_issued)
    {
        ReadResult none;
        none.m_result = EReadResult_Failed;
        none.m_errorCode = kNoReadIssued;
        return none;
    }
    if (!m_inFlight)
        return m_result;
    if (m_pollsLeft > 0)
    {
        --m_pollsLeft;
        ReadResult pending;
        pending.m_result = EReadResult_Pending;
        return pending;
    }

    std::lock_guard<std::mutex> hold(m_fileSystem.m_mutex);
    MemoryReadScript& script = m_fileSystem.ScriptFor(m_hostPath);
    m_inFlight = false;
    m_result = ReadResult();
    if (script.m_failingReads > 0)
    {
        --script.m_failingReads;
        m_result.m_result = EReadResult_Failed;
        m_result.m_errorCode = script.m_failureCode;
        return m_result;
    }
    // The file as it is now: it may have changed since the read was issued.
    const std::vector<uint8_t>& bytes = m_node->m_bytes;
    const uint64_t available = m_offset < bytes.size() ? bytes.size() - m_offset : 0;
    // The smallest of three limits wins: 20 bytes asked at offset 90 of a 100-byte file give 10
    // and EndOfFile. A zero-length read counts as Complete.
    const uint32_t count = static_cast<uint32_t>(
        std::min<uint64_t>({m_length, available, script.m_shortReadBytes}));
    if (count > 0)
        std::memcpy(m_destination, bytes.data() + m_offset, count);
    m_result.m_bytesTransferred = count;
    m_result.m_result = count == m_length ? EReadResult_Complete : EReadResult_EndOfFile;
    return m_result;
}
