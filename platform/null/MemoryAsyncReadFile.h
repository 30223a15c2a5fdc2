#pragma once

#include "platform/files/AsyncReadFile.h"

#include <memory>
#include <string>

class MemoryHostFileSystem;
struct MemoryFileNode;

/// AsyncReadFile over a file of the MemoryHostFileSystem. A read does its work when a poll
/// finds it due, following the file's MemoryReadScript; the destination is untouched before.
class MemoryAsyncReadFile final : public AsyncReadFile
{
public:
    explicit MemoryAsyncReadFile(MemoryHostFileSystem& fileSystem);

    [[nodiscard]] bool Open(std::string_view path) override;
    void Close() override;
    bool IsOpen() const override { return m_node != nullptr; }
    uint32_t GetSize() const override { return m_size; }
    bool SetHostPosition(uint32_t offset) override;
    EIssueResult IssueRead(uint32_t offset, void* destination, uint32_t length) override;
    ReadResult GetReadResult() override;

    /// Where SetHostPosition last put the host's file pointer.
    uint32_t GetHostPosition() const { return m_hostPosition; }

private:
    MemoryHostFileSystem& m_fileSystem;
    std::shared_ptr<MemoryFileNode> m_node;   ///< null while closed
    std::string m_hostPath;
    uint32_t m_size = 0;
    uint32_t m_hostPosition = 0;

    bool m_issued = false;        ///< a read was issued since opening
    bool m_inFlight = false;      ///< that read has not finished yet
    uint32_t m_pollsLeft = 0;     ///< Pending answers still due
    uint32_t m_offset = 0;
    uint8_t* m_destination = nullptr;
    uint32_t m_length = 0;
    ReadResult m_result;          ///< the finished read's result
};
