/*
 * Swaps process-wide state for the lifetime of one object: the constructor installs the platform
 * and locale, registers the two services and reserves the device pool, and the destructor undoes
 * it. A failed set-up is told only by m_ready, so read that before relying on the files. The
 * service slots go back to null and not to their earlier content, so two of these objects must not
 * overlap.
 */
#pragma once

// Files in memory for the benchmarks that read the game's data: the null platform's file system
// under "/game", the game's FileSystem with its slots, and an event dispatcher.
#include "core/files/FileSlots.h"
#include "core/files/FileSystem.h"
#include "core/files/FileSystemLocale.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "platform/PlatformBackends.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "platform/null/NullParts.h"

#include <string>
#include <vector>

class BenchLocale final : public FileSystemLocale
{
public:
    const char* TerritoryName() const override { return "EUROPE"; }
    const char* TextLanguageName() const override { return "ENGLISH"; }
    const char* AudioLanguageName() const override { return "ENGLISH"; }
};

/// Files in memory under /game, the file system and its slots.
class BenchMemoryFiles
{
public:
    // m_backends is declared before m_previous, so the parts are complete when their address is
    // installed.
    BenchMemoryFiles() : m_backends(MakeNullParts()), m_previous(InstallPlatform(&m_backends))
    {
        m_previousLocale = InstallFileSystemLocale(&m_locale);
        // Borrowed from m_backends, which must hold the memory file system, as the pointer is used
        // unchecked from here on.
        m_memory = dynamic_cast<MemoryHostFileSystem*>(&m_backends.GetFileSystem());
        m_memory->AddFolder("/game");
        SetService<FileSystem>(EService_FileSystem, &m_files);
        SetService<EventDispatcher>(EService_EventDispatcher, &m_events);
        // The pool is reserved only if Init succeeded.
        m_ready = m_files.Init("/game/") && ObjectPool::Reserve(EObjectPool_FileDevices, 35) != nullptr;
    }
    ~BenchMemoryFiles()
    {
        // Slots are closed first, while the file system and the platform are still installed.
        for (int slot = 0; slot < kFileSlotCount; ++slot)
            FileSlotClose(slot);
        ObjectPool::Release(EObjectPool_FileDevices);
        SetService<FileSystem>(EService_FileSystem, nullptr);
        SetService<EventDispatcher>(EService_EventDispatcher, nullptr);
        InstallFileSystemLocale(m_previousLocale);
        InstallPlatform(m_previous);
    }
    void Put(const std::string& relative, const std::vector<uint8_t>& bytes)
    {
        // The path is given without a leading slash: "a/b" is stored as "/game/a/b".
        m_memory->AddFile("/game/" + relative, bytes);
    }
    bool m_ready = false;

private:
    PlatformBackends m_backends;
    PlatformBackends* m_previous;
    BenchLocale m_locale;
    const FileSystemLocale* m_previousLocale = nullptr;
    MemoryHostFileSystem* m_memory = nullptr;
    FileSystem m_files;
    EventDispatcher m_events;
};

