#pragma once

#include "platform/files/HostFile.h"

/// HostFile over a POSIX descriptor.
class PosixHostFile final : public HostFile
{
public:
    /// Takes ownership of an open descriptor.
    explicit PosixHostFile(int descriptor);
    ~PosixHostFile() override;
    PosixHostFile(const PosixHostFile&) = delete;
    PosixHostFile& operator=(const PosixHostFile&) = delete;

    [[nodiscard]] bool Read(void* destination, uint32_t length, uint32_t& transferred) override;
    [[nodiscard]] bool Write(const void* source, uint32_t length, uint32_t& transferred) override;
    bool SetPosition(uint64_t offset) override;
    uint64_t GetPosition() const override;
    uint64_t GetSize() const override;
    bool SetEndOfFile() override;
    bool GetTimes(HostFileTimes& out) const override;
    bool Flush() override;
    bool Close() override;

    /// The times of `path` relative to the folder descriptor (AT_FDCWD for the current one),
    /// or of `folder` itself when path is empty. Birth time when the host keeps one.
    [[nodiscard]] static bool ReadTimes(int folder, const char* path, HostFileTimes& out);

private:
    int m_descriptor;
};
