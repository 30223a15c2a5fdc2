#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class HostFile;
class HostFileSystem;

/// Replaces a file so that a failure at any point (a full disk, a crash) leaves the previous
/// file whole: the bytes go to a temporary file in the same folder, which is flushed to the
/// disk and then renamed over the old file in one step.
class SafeFileWriter
{
public:
    /// Appended to the file's name to name the temporary file beside it.
    static constexpr const char* kTemporarySuffix = ".tmp";

    explicit SafeFileWriter(HostFileSystem& fileSystem);
    /// Abandons a write not committed.
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    /// Starts writing the new content of the file at `path` (a game path); false when the
    /// temporary file cannot be made. A write already begun is abandoned first.
    [[nodiscard]] bool Begin(std::string_view path);
    /// Appends bytes; false when not all of them were written. Once a write has failed the
    /// whole write is lost: later writes answer false and Commit refuses.
    [[nodiscard]] bool Write(const void* data, uint32_t length);
    /// Flushes the new content and puts it in place of the old file. False when anything
    /// failed; the old file is then untouched and the temporary file removed.
    bool Commit();
    /// Drops the new content and removes the temporary file; the old file is untouched.
    void Abandon();

private:
    HostFileSystem& m_fileSystem;
    std::unique_ptr<HostFile> m_file;
    std::string m_hostPath;
    std::string m_temporaryPath;
    bool m_failed = false;
};
