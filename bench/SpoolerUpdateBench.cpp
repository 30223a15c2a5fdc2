// The spooler's time slice: Update with 256 pinned requests outstanding over a package of 256
// assets and 16 loaders, as a fraction of the 0.0084 s slice it runs inside (the "fraction"
// counter). The package is builder-made and read from files in memory.
#include "core/app/DevReport.h"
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
#include "core/files/ChunkArchiveWriter.h"
#include "tools/content/DemoSpoolData.h"
#include "world/Spooling/SpoolKindOwner.h"
#include "world/Spooling/SpoolableResourceManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint16_t kRequests = 256;
constexpr uint8_t kLoaders = 16;
constexpr double kSlice = 0.0084;
constexpr const char* kPackage = "Cities\\Bench\\Vehicles.sp";

class BenchLocale final : public FileSystemLocale
{
public:
    const char* TerritoryName() const override { return "EUROPE"; }
    const char* TextLanguageName() const override { return "ENGLISH"; }
    const char* AudioLanguageName() const override { return "ENGLISH"; }
};

/// Files in memory under /game, the file system and its slots.
class MemoryFiles
{
public:
    MemoryFiles() : m_backends(MakeNullParts()), m_previous(InstallPlatform(&m_backends))
    {
        m_previousLocale = InstallFileSystemLocale(&m_locale);
        m_memory = dynamic_cast<MemoryHostFileSystem*>(&m_backends.GetFileSystem());
        m_memory->AddFolder("/game");
        SetService<FileSystem>(EService_FileSystem, &m_files);
        SetService<EventDispatcher>(EService_EventDispatcher, &m_events);
        m_ready = m_files.Init("/game/") && ObjectPool::Reserve(EObjectPool_FileDevices, 35) != nullptr;
    }
    ~MemoryFiles()
    {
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

std::vector<uint8_t> Package()
{
    DemoSpoolData::PackageSpec spec;
    ChunkArchiveWriter empty(EChunkLayout_Image);
    std::vector<uint8_t> image;
    std::string error;
    if (!empty.Write(image, error))
        return {};
    for (uint16_t id = 1; id <= kRequests; ++id)
        spec.m_assets.push_back(DemoSpoolData::Asset{id, 0, image});
    spec.m_loaderCount[0] = kLoaders;
    std::vector<uint8_t> bytes;
    return DemoSpoolData::BuildPackage(spec, bytes, error) ? bytes : std::vector<uint8_t>{};
}

void QuietReport(const char*, const char*, const char*, int)
{
}

void BM_SpoolerUpdateWith256PinnedRecords(benchmark::State& state)
{
    // The kinds without a package say so once per set-up; the measurement does not need it.
    const DevReportHook previous = SetDevReportHook(&QuietReport);
    MemoryFiles files;
    files.Put("Cities/Bench/Vehicles.sp", Package());
    SpoolKindOwner owner;
    auto spooler = std::make_unique<SpoolableResourceManager>();
    spooler->Initialise();
    spooler->SetPackageFile(EResourceKind_Vehicle, kPackage);
    spooler->SetKindOwner(EResourceKind_Vehicle, &owner);
    for (int update = 0; update < 1000 && spooler->State() != ESpoolManagerState_Running; ++update)
        spooler->Update(false);
    if (!files.m_ready || spooler->State() != ESpoolManagerState_Running)
    {
        state.SkipWithError("the package did not open");
        SetDevReportHook(previous);
        return;
    }
    for (uint16_t id = 1; id <= kRequests; ++id)
        spooler->RequestEntity(EResourceKind_Vehicle, id, ERequestMode_Pinned);
    // The first loads take the 16 loaders; the other requests then ask for slots on every slice.
    for (int update = 0; update < 2000; ++update)
        spooler->Update(false);
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        spooler->Update(false);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["fraction"] = seconds / double(state.iterations()) / kSlice;
    state.counters["records"] = double(spooler->ActiveRecordCount());
    spooler.reset();
    SetDevReportHook(previous);
}
BENCHMARK(BM_SpoolerUpdateWith256PinnedRecords);
} // namespace
