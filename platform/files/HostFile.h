#pragma once

#include "platform/host/HostClock.h"

#include <cstdint>

/// A moment of a file's life broken down in UTC, in the fields of the clock's local time;
/// no local-time conversion is applied.
using FileTimeRecord = LocalTimeRecord;

/// The record of a time given in seconds and nanoseconds since 1970-01-01 00:00 UTC.
FileTimeRecord FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds);

/// When a file was made and last written.
struct HostFileTimes
{
    FileTimeRecord m_creation;    ///< the host's birth time, else the last write
    FileTimeRecord m_lastWrite;
};

/// One file opened for synchronous reading or writing (HostFileSystem::OpenFile).
/// Each transfer moves the file position by the bytes it moved.
class HostFile
{
public:
    virtual ~HostFile() = default;

    /// Reads up to length bytes; fewer only at the end of the file. False on a host error
    /// (or on a file opened for writing); `transferred` always tells what was read.
    [[nodiscard]] virtual bool Read(void* destination, uint32_t length, uint32_t& transferred) = 0;
    /// Writes length bytes; false when fewer could be written (a full disk) or on an error.
    [[nodiscard]] virtual bool Write(const void* source, uint32_t length, uint32_t& transferred) = 0;
    /// Moves the file position to an offset from the start; past the end is allowed.
    virtual bool SetPosition(uint64_t offset) = 0;
    virtual uint64_t GetPosition() const = 0;
    /// Size in bytes; 0 when it cannot be known.
    virtual uint64_t GetSize() const = 0;
    /// Makes the file end at the current position.
    virtual bool SetEndOfFile() = 0;
    virtual bool GetTimes(HostFileTimes& out) const = 0;
    /// Pushes what was written through to the storage device.
    virtual bool Flush() = 0;
    /// Closes the file; later calls fail. The destructor closes too.
    virtual bool Close() = 0;
};
