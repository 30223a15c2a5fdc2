/*
 * Declares an asynchronous file that allows one read in flight, kept in its own m_request and
 * served by a worker passed in from outside.
 */
#pragma once

#include "platform/files/AsyncReadFile.h"
#include "platform/posix/FileReadWorker.h"

class HostFileSystem;

/// AsyncReadFile over a POSIX descriptor; its reads are performed by the file system's
/// FileReadWorker with pread.
class PosixAsyncReadFile final : public AsyncReadFile
{
public:
    PosixAsyncReadFile(HostFileSystem& fileSystem, FileReadWorker& worker);
    ~PosixAsyncReadFile() override;
    PosixAsyncReadFile(const PosixAsyncReadFile&) = delete;
    PosixAsyncReadFile& operator=(const PosixAsyncReadFile&) = delete;

    [[nodiscard]] bool Open(std::string_view path) override;
    void Close() override;
    bool IsOpen() const override { return m_descriptor >= 0; }
    uint32_t GetSize() const override { return m_size; }
    bool SetHostPosition(uint32_t offset) override;
    EIssueResult IssueRead(uint32_t offset, void* destination, uint32_t length) override;
    ReadResult GetReadResult() override;

private:
    // Both references are borrowed and must outlive this object, whose destructor may still call
    // Withdraw on the worker.
    HostFileSystem& m_fileSystem;
    FileReadWorker& m_worker;
    int m_descriptor = -1;
    // Taken once by Open, so later growth of the file does not show; 0 while closed.
    uint32_t m_size = 0;
    FileReadRequest m_request;
};
