#pragma once

#include "platform/files/HostFileSystem.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "platform/posix/PosixHostFileSystem.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

/// The file system of a save benchmark: memory (disk false) or the host's disk with the Documents
/// folder in a temporary folder, removed at the end.
struct BenchSaveFolder
{
    explicit BenchSaveFolder(bool disk)
    {
        if (!disk)
        {
            m_files = std::make_unique<MemoryHostFileSystem>();
            return;
        }
        m_folder = std::filesystem::temp_directory_path() / ("tamsol-save-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        setenv("XDG_DOCUMENTS_DIR", m_folder.c_str(), 1);
        m_files = std::make_unique<PosixHostFileSystem>();
    }
    ~BenchSaveFolder()
    {
        if (!m_folder.empty())
        {
            unsetenv("XDG_DOCUMENTS_DIR");
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }
    }
    BenchSaveFolder(const BenchSaveFolder&) = delete;
    BenchSaveFolder& operator=(const BenchSaveFolder&) = delete;

    std::unique_ptr<HostFileSystem> m_files;
    std::filesystem::path m_folder;
};
