/*
 * Declares a file handle that shares its node with the file system, so the bytes outlive deletion
 * of the path while the handle is open.
 */
#pragma once

#include "platform/files/HostFile.h"

#include <memory>

class MemoryHostFileSystem;
struct MemoryFileNode;

/// HostFile over a file of the MemoryHostFileSystem; writes obey its write limit.
class MemoryHostFile final : public HostFile
{
public:
    MemoryHostFile(MemoryHostFileSystem& fileSystem, std::shared_ptr<MemoryFileNode> node, bool writable);

    [[nodiscard]] bool Read(void* destination, uint32_t length, uint32_t& transferred) override;
    [[nodiscard]] bool Write(const void* source, uint32_t length, uint32_t& transferred) override;
    bool SetPosition(uint64_t offset) override;
    uint64_t GetPosition() const override { return m_position; }
    uint64_t GetSize() const override;
    bool SetEndOfFile() override;
    bool GetTimes(HostFileTimes& out) const override;
    bool Flush() override { return m_node != nullptr; }
    bool Close() override;

private:
    // Held by reference, so the file system must outlive the handle.
    MemoryHostFileSystem& m_fileSystem;
    std::shared_ptr<MemoryFileNode> m_node;   ///< null once closed
    // Not bounded by the file size; Close leaves it unchanged.
    uint64_t m_position = 0;
    // Chosen at opening: true allows Write and SetEndOfFile and makes Read fail.
    bool m_writable;
};
