/*
 * Wraps an owned descriptor for blocking file access. Read, Write and the position calls share the
 * descriptor's kernel offset, so their order matters, and SetEndOfFile works at that same offset.
 * Once Close has set m_descriptor to -1, the other calls fail or return 0.
 */
#include "platform/posix/PosixHostFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

PosixHostFile::PosixHostFile(int descriptor) : m_descriptor(descriptor)
{
}

PosixHostFile::~PosixHostFile()
{
    // The result is lost here, so a caller that must know of a failing close calls Close itself.
    Close();
}

bool PosixHostFile::Read(void* destination, uint32_t length, uint32_t& transferred)
{
    transferred = 0;
    if (m_descriptor < 0 || (destination == nullptr && length > 0))
        return false;
    uint8_t* bytes = static_cast<uint8_t*>(destination);
    while (transferred < length)
    {
        // Short reads are continued. The end of the file is a success with transferred below
        // length, so the caller must compare the two.
        const ssize_t got = read(m_descriptor, bytes + transferred, length - transferred);
        if (got > 0)
            transferred += static_cast<uint32_t>(got);
        else if (got == 0)
            return true;   // the end of the file
        else if (errno != EINTR)
            return false;
    }
    return true;
}

bool PosixHostFile::Write(const void* source, uint32_t length, uint32_t& transferred)
{
    transferred = 0;
    if (m_descriptor < 0 || (source == nullptr && length > 0))
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    while (transferred < length)
    {
        // Unlike in Read, a result of 0 counts as a failure, or the loop might never end;
        // transferred keeps what was written before it.
        const ssize_t put = write(m_descriptor, bytes + transferred, length - transferred);
        if (put > 0)
            transferred += static_cast<uint32_t>(put);
        else if (put < 0 && errno == EINTR)
            continue;
        else
            return false;
    }
    return true;
}

bool PosixHostFile::SetPosition(uint64_t offset)
{
    return m_descriptor >= 0 && lseek(m_descriptor, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

uint64_t PosixHostFile::GetPosition() const
{
    if (m_descriptor < 0)
        return 0;
    const off_t position = lseek(m_descriptor, 0, SEEK_CUR);
    return position < 0 ? 0 : static_cast<uint64_t>(position);
}

uint64_t PosixHostFile::GetSize() const
{
    struct stat status{};
    if (m_descriptor < 0 || fstat(m_descriptor, &status) != 0 || status.st_size < 0)
        return 0;
    return static_cast<uint64_t>(status.st_size);
}

bool PosixHostFile::SetEndOfFile()
{
    if (m_descriptor < 0)
        return false;
    // The file is cut at the current position, or extended with zeros when the position lies past
    // its end.
    const off_t position = lseek(m_descriptor, 0, SEEK_CUR);
    return position >= 0 && ftruncate(m_descriptor, position) == 0;
}

bool PosixHostFile::GetTimes(HostFileTimes& out) const
{
    return m_descriptor >= 0 && ReadTimes(m_descriptor, "", out);
}

bool PosixHostFile::Flush()
{
    return m_descriptor >= 0 && fsync(m_descriptor) == 0;
}

bool PosixHostFile::Close()
{
    if (m_descriptor < 0)
        return false;
    const int result = close(m_descriptor);
    // Cleared even when close failed, because Linux frees the number anyway and a second close
    // could hit another file.
    m_descriptor = -1;
    return result == 0;
}

bool PosixHostFile::ReadTimes(int folder, const char* path, HostFileTimes& out)
{
    struct statx status{};
    const int flags = (path[0] == '\0' ? AT_EMPTY_PATH : 0) | AT_STATX_SYNC_AS_STAT;
    if (statx(folder, path, flags, STATX_BTIME | STATX_MTIME, &status) != 0)
        return false;
    const statx_timestamp& lastWrite = status.stx_mtime;
    // A file system without birth times leaves STATX_BTIME out of the returned mask; the last
    // write time is then used for both.
    const statx_timestamp& creation = (status.stx_mask & STATX_BTIME) != 0 ? status.stx_btime : lastWrite;
    out.m_creation = FileTimeFromUnix(creation.tv_sec, creation.tv_nsec);
    out.m_lastWrite = FileTimeFromUnix(lastWrite.tv_sec, lastWrite.tv_nsec);
    return true;
}
