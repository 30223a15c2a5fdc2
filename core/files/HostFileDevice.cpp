#include "core/files/HostFileDevice.h"

#include "core/time/EventDispatcher.h"
#include "core/files/FileSystem.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "platform/files/AsyncReadFile.h"
#include "platform/host/HostClock.h"
#include "platform/files/HostFileSystem.h"
#include "platform/PlatformBackends.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint64_t kBlockMask = FileSystem::kBlockSize - 1;

uint64_t RoundUpToBlock(uint64_t bytes)
{
    return (bytes + kBlockMask) & ~kBlockMask;
}

uint32_t RoundDownToBlock(uint32_t bytes)
{
    return bytes & ~static_cast<uint32_t>(kBlockMask);
}

void YieldToOtherThreads()
{
    if (PlatformBackends* const platform = GetPlatform())
        platform->GetClock().YieldThread();
}

/// Holds the file system's lock for a scope.
class LockHold
{
public:
    explicit LockHold(CriticalLock& lock) : m_lock(lock) { m_lock.Enter(); }
    ~LockHold() { m_lock.Leave(); }
    LockHold(const LockHold&) = delete;
    LockHold& operator=(const LockHold&) = delete;

private:
    CriticalLock& m_lock;
};
} // namespace

HostFileDevice::HostFileDevice() : m_fileSystem(GetService<FileSystem>(EService_FileSystem))
{
}

HostFileDevice::~HostFileDevice()
{
    Close();
    m_fileSystem = nullptr;
}

bool HostFileDevice::Open(const char* path, int /*mode*/)
{
    if (m_open)
        Close();
    PlatformBackends* const platform = GetPlatform();
    if (m_fileSystem == nullptr || platform == nullptr || path == nullptr)
        return false;
    std::unique_ptr<AsyncReadFile> file = platform->GetFileSystem().CreateAsyncReadFile();
    if (file == nullptr)
        return false;

    FileSystem::PathBuffer resolved;
    bool opened = m_fileSystem->ResolvePath(path, resolved) != nullptr && file->Open(resolved);
    // A prefixed file missing from its territory or language folder is taken from under the
    // root; a "LIVE:" path that is not a host path is taken from there too.
    const char* const colon = std::strchr(path, ':');
    if (!opened && colon != nullptr)
        opened = m_fileSystem->ResolveUnderRoot(colon + 1, resolved) != nullptr && file->Open(resolved);
    if (!opened)
        return false;
    if (file->GetSize() > kLargestFileBytes)
    {
        file->Close();
        return false;
    }

    LockHold hold(m_fileSystem->Lock());
    m_file = std::move(file);
    m_fileSize = m_file->GetSize();
    m_paddedSize = static_cast<uint32_t>(RoundUpToBlock(m_fileSize));
    m_position = 0;
    m_pending = false;
    m_issueNeeded = false;
    m_failed = false;
    m_open = true;
    return true;
}

bool HostFileDevice::Close()
{
    if (!m_open)
        return false;
    while (!IsComplete())
        YieldToOtherThreads();
    LockHold hold(m_fileSystem->Lock());
    m_file->Close();
    m_file.reset();
    m_open = false;
    return true;
}

bool HostFileDevice::Read(void* destination, uint32_t length, uint32_t capacity)
{
    if (!m_open)
    {
        m_failed = true;
        return false;
    }
    LockHold hold(m_fileSystem->Lock());
    const uint64_t wholeLength = RoundUpToBlock(length);
    const bool refused = m_pending || (destination == nullptr && length > 0) || capacity < wholeLength ||
                         m_position + wholeLength > m_paddedSize;
    m_failed = refused;
    if (refused)
        return false;
    if (length == 0)
        return true;

    m_destination = static_cast<uint8_t*>(destination);
    m_chunkLength = static_cast<uint32_t>(wholeLength);
    m_remaining = m_chunkLength;
    // Callers seek to whole blocks; a read always starts at the block holding the position.
    m_chunkOffset = RoundDownToBlock(m_position);
    ClearFailedAttempts();
    if (!m_fileSystem->QueueRequest(this))
    {
        m_failed = true;
        return false;
    }
    // Moved now rather than when the read completes, so that a seek made while the read is
    // under way (for the next read) is not undone by it.
    m_position += m_chunkLength;
    m_issueNeeded = true;
    m_pending = true;
    return true;
}

int32_t HostFileDevice::Seek(int32_t offset, uint32_t origin)
{
    if (!m_open)
        return -1;
    int64_t position = 0;
    switch (origin & ~kSeekMovesHostPointer)
    {
    case ESeekOrigin_Start:
        position = offset;
        break;
    case ESeekOrigin_Current:
        position = int64_t{m_position} + offset;
        break;
    case ESeekOrigin_End:
        position = int64_t{m_paddedSize} - offset;
        break;
    default:
        return -1;
    }
    m_position = static_cast<uint32_t>(std::clamp<int64_t>(position, 0, m_paddedSize));
    if ((origin & kSeekMovesHostPointer) != 0)
        m_file->SetHostPosition(m_position);
    return static_cast<int32_t>(m_position);
}

int32_t HostFileDevice::Size() const
{
    return m_open ? static_cast<int32_t>(m_paddedSize) : -1;
}

bool HostFileDevice::IsComplete()
{
    if (!m_open)
        return true;
    LockHold hold(m_fileSystem->Lock());
    m_fileSystem->ProcessQueue();
    return !m_pending;
}

bool HostFileDevice::HasFailed()
{
    if (m_fileSystem == nullptr)
        return m_failed;
    LockHold hold(m_fileSystem->Lock());
    return m_failed;
}

bool HostFileDevice::StepRead()
{
    if (!m_open || !m_pending)
        return true;
    if (m_issueNeeded)
    {
        m_fileSystem->SetReading(true);
        if (!IssueChunk())
            return !m_pending;
    }

    const ReadResult result = m_file->GetReadResult();
    switch (result.m_result)
    {
    case EReadResult_Pending:
        return false;
    case EReadResult_Complete:
    case EReadResult_EndOfFile:
    {
        const uint32_t delivered = std::min(result.m_bytesTransferred, m_chunkLength);
        const bool reachedEnd = uint64_t{m_chunkOffset} + delivered >= m_fileSize;
        if (delivered < m_chunkLength && reachedEnd)
        {
            // The file ends inside this read: whatever lies past its end reads as zero.
            std::memset(m_destination + delivered, 0, m_remaining - delivered);
            FinishRead(false);
            return true;
        }
        if (delivered > 0)
            return AcceptDelivered(delivered);
        // Nothing delivered before the end the file had when it was opened: it was cut short
        // since, and asking again is all that can be done.
        break;
    }
    case EReadResult_Failed:
        break;
    }

    if (EventDispatcher* const events = GetService<EventDispatcher>(EService_EventDispatcher))
        events->Post("filesys_error");
    CountFailedAttempt();
    if (!m_pending)
        return true;
    IssueChunk();
    return !m_pending;
}

bool HostFileDevice::IssueChunk()
{
    switch (m_file->IssueRead(m_chunkOffset, m_destination, m_chunkLength))
    {
    case EIssueResult_Issued:
        m_issueNeeded = false;
        return true;
    case EIssueResult_NoResources:
        // The host cannot take it whole: ask for it in pieces. A piece that is already that
        // small and still refused counts as a failure.
        if (m_chunkLength > kLargestChunkBytes)
            m_chunkLength = kLargestChunkBytes;
        else
            CountFailedAttempt();
        break;
    case EIssueResult_Failed:
        CountFailedAttempt();
        break;
    }
    m_issueNeeded = m_pending;
    return false;
}

void HostFileDevice::CountFailedAttempt()
{
    if (m_failedAttempts++ == 0)
        m_fileSystem->CountRetrying(1);
    if (m_failedAttempts >= kFailedAttemptLimit)
        FinishRead(true);
}

void HostFileDevice::ClearFailedAttempts()
{
    if (m_failedAttempts > 0)
        m_fileSystem->CountRetrying(-1);
    m_failedAttempts = 0;
}

void HostFileDevice::FinishRead(bool failed)
{
    ClearFailedAttempts();
    m_pending = false;
    m_issueNeeded = false;
    m_failed = failed;
    m_fileSystem->SetReading(false);
}

bool HostFileDevice::AcceptDelivered(uint32_t bytes)
{
    m_destination += bytes;
    m_chunkOffset += bytes;
    m_remaining -= bytes;
    ClearFailedAttempts();
    if (m_remaining == 0)
    {
        FinishRead(false);
        return true;
    }
    // Later pieces: after a split, or after the host delivered part of a piece.
    m_chunkLength = std::min(m_remaining, kLargestChunkBytes);
    IssueChunk();
    return !m_pending;
}

static const StaticRegistration s_registration{[] {
    RegisterObjectType(&CreateInPool<HostFileDevice, EObjectPool_FileDevices>, EObjectType_Win32FileDevice);
    DeclarePooledType<HostFileDevice>(EObjectPool_FileDevices);
}};
