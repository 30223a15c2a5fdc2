#pragma once

#include "tests/support/TempFolder.h"

#include "platform/PlatformBackends.h"
#include "platform/files/HostFileSystem.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "platform/posix/PosixHostFileSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

/// One file system of either backend over the same folder: for the POSIX backend a fresh
/// temporary folder, for the memory backend the same path in memory. Drive paths lie under
/// "<root>/state/tamsol-pelorand" in both.
class FileSystemTest : public ::testing::TestWithParam<EPlatformBackend>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.IsMade());
        m_root = m_temp.Path();
        m_stateHome = std::make_unique<EnvironmentScope>("XDG_STATE_HOME", (m_root + "/state").c_str());
        if (GetParam() == EPlatformBackend_Real)
        {
            m_fileSystem = std::make_unique<PosixHostFileSystem>();
        }
        else
        {
            auto memory = std::make_unique<MemoryHostFileSystem>();
            memory->SetDriveFolder(m_root + "/state/tamsol-pelorand");
            ASSERT_TRUE(memory->AddFolder(m_root));
            m_memory = memory.get();
            m_fileSystem = std::move(memory);
        }
    }

    HostFileSystem& Files() { return *m_fileSystem; }
    bool IsPosix() const { return GetParam() == EPlatformBackend_Real; }

    /// Puts a file below the root behind the file system's back (relative path with '/').
    void Put(const std::string& relative, const std::string& bytes)
    {
        if (m_memory != nullptr)
            ASSERT_TRUE(m_memory->AddFile(Host(relative), std::vector<uint8_t>(bytes.begin(), bytes.end())));
        else
            m_temp.WriteFile(relative, bytes);
    }
    std::string Contents(const std::string& relative)
    {
        if (m_memory == nullptr)
            return m_temp.ReadFile(relative);
        std::vector<uint8_t> bytes;
        m_memory->GetFileBytes(Host(relative), bytes);
        return std::string(bytes.begin(), bytes.end());
    }
    bool Exists(const std::string& relative)
    {
        return m_memory != nullptr ? m_memory->HasEntry(Host(relative)) : m_temp.Exists(relative);
    }
    /// The host path of a path below the root.
    std::string Host(const std::string& relative) const { return relative.empty() ? m_root : m_root + "/" + relative; }
    /// The root as the game names it: upper case with backslashes, then the given tail.
    std::string Game(const std::string& tail) const
    {
        std::string path = m_root;
        for (char& c : path)
        {
            if (c == '/')
                c = '\\';
            else if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        }
        return tail.empty() ? path : path + "\\" + tail;
    }

    TempFolder m_temp;
    std::string m_root;
    std::unique_ptr<EnvironmentScope> m_stateHome;
    std::unique_ptr<HostFileSystem> m_fileSystem;
    MemoryHostFileSystem* m_memory = nullptr;
};

inline std::string BackendName(const ::testing::TestParamInfo<EPlatformBackend>& info)
{
    return info.param == EPlatformBackend_Real ? "Posix" : "Memory";
}
