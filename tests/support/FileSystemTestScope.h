#pragma once

// What the file system's tests run in: platform backends over a game folder (in memory, or a
// fresh temporary folder on disk), an initialised FileSystem and an EventDispatcher in the
// service table, object pool 0 reserved for the file devices, and a locale of our choosing.
#include "core/time/EventDispatcher.h"
#include "core/time/EventListener.h"
#include "core/files/FileSlots.h"
#include "core/files/FileSystem.h"
#include "core/files/FileSystemLocale.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "platform/PlatformBackends.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "tests/support/HeadlessParts.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

/// Territory and language folder names as the platform service would answer them.
class FakeFileSystemLocale final : public FileSystemLocale
{
public:
    std::string m_territory = "EUROPE";
    std::string m_textLanguage = "FRENCH";
    std::string m_audioLanguage = "GERMAN";

    const char* TerritoryName() const override { return m_territory.c_str(); }
    const char* TextLanguageName() const override { return m_textLanguage.c_str(); }
    const char* AudioLanguageName() const override { return m_audioLanguage.c_str(); }
};

/// Counts the "filesys_error" events (they may come from any thread that polls).
class FileErrorCounter final : public EventListener
{
public:
    void OnEvent(const char* name, const char*) override
    {
        if (std::string(name) == "filesys_error")
            ++m_count;
    }
    int Count() const { return m_count.load(); }

private:
    std::atomic<int> m_count{0};
};

class FileSystemTestScope
{
public:
    /// Devices the application reserves in pool 0: the slot table's 32 and a few more.
    static constexpr int kReservedDevices = 35;

    /// Without window, graphics or input; the game folder in memory (null host) or on disk (real host).
    explicit FileSystemTestScope(EPlatformBackend host) : FileSystemTestScope(HeadlessParts(host)) {}
    /// Over the given backends: the game folder is in memory when the file system is the memory one.
    explicit FileSystemTestScope(PlatformParts parts)
        : m_backends(std::move(parts)), m_previousPlatform(InstallPlatform(&m_backends)),
          m_previousLocale(InstallFileSystemLocale(&m_locale))
    {
        m_memory = dynamic_cast<MemoryHostFileSystem*>(&m_backends.GetFileSystem());
        if (m_memory != nullptr)
        {
            m_hostRoot = "/game";
            m_memory->AddFolder(m_hostRoot);
        }
        else
        {
            m_hostRoot = m_temp.Path();
        }
        m_previousFileSystem = GetService<FileSystem>(EService_FileSystem);
        m_previousEvents = GetService<EventDispatcher>(EService_EventDispatcher);
        SetService<FileSystem>(EService_FileSystem, &m_fileSystem);
        SetService<EventDispatcher>(EService_EventDispatcher, &m_events);
        m_events.Subscribe(&m_errors);
        m_ready = m_temp.IsMade() && m_fileSystem.Init((m_hostRoot + "/").c_str()) &&
                  ObjectPool::Reserve(EObjectPool_FileDevices, kReservedDevices) != nullptr;
    }

    ~FileSystemTestScope()
    {
        // A test that stopped early may leave slots open; their devices must go before the pool.
        for (int slot = 0; slot < kFileSlotCount; ++slot)
            FileSlotClose(slot);
        ObjectPool::Release(EObjectPool_FileDevices);
        SetService<FileSystem>(EService_FileSystem, m_previousFileSystem);
        SetService<EventDispatcher>(EService_EventDispatcher, m_previousEvents);
        InstallFileSystemLocale(m_previousLocale);
        InstallPlatform(m_previousPlatform);
    }

    FileSystemTestScope(const FileSystemTestScope&) = delete;
    FileSystemTestScope& operator=(const FileSystemTestScope&) = delete;

    bool IsReady() const { return m_ready; }
    FileSystem& Files() { return m_fileSystem; }
    FakeFileSystemLocale& Locale() { return m_locale; }
    int FileErrors() const { return m_errors.Count(); }
    /// The memory backend, or null for the POSIX one.
    MemoryHostFileSystem* Memory() { return m_memory; }
    /// The host path of the game folder, without a trailing separator.
    const std::string& HostRoot() const { return m_hostRoot; }
    std::string HostPath(const std::string& relative) const { return m_hostRoot + "/" + relative; }

    /// Puts a file below the game folder (relative path with '/', in the case given).
    void Put(const std::string& relative, const std::vector<uint8_t>& bytes)
    {
        if (m_memory != nullptr)
            m_memory->AddFile(HostPath(relative), bytes);
        else
            m_temp.WriteFile(relative, std::string(bytes.begin(), bytes.end()));
    }
    void Put(const std::string& relative, const std::string& text)
    {
        Put(relative, std::vector<uint8_t>(text.begin(), text.end()));
    }
    /// Scripts the reads of a file below the game folder (memory backend only).
    void Script(const std::string& relative, const MemoryReadScript& script)
    {
        ASSERT_NE(m_memory, nullptr);
        ASSERT_TRUE(m_memory->SetReadScript(HostPath(relative), script));
    }

private:
    TempFolder m_temp;
    PlatformBackends m_backends;
    PlatformBackends* m_previousPlatform;
    FakeFileSystemLocale m_locale;
    const FileSystemLocale* m_previousLocale;
    std::string m_hostRoot;
    MemoryHostFileSystem* m_memory = nullptr;
    FileSystem m_fileSystem;
    EventDispatcher m_events;
    FileErrorCounter m_errors;
    FileSystem* m_previousFileSystem = nullptr;
    EventDispatcher* m_previousEvents = nullptr;
    bool m_ready = false;
};

/// Bytes 0, 1, 2 ... 250, 0, 1 ...: a prime period, so a block read from the wrong place shows.
inline std::vector<uint8_t> PatternBytes(size_t count, uint8_t seed = 0)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>((i + seed) % 251);
    return bytes;
}
