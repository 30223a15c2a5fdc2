// The spooler's time slice: Update with 256 pinned requests outstanding over a package of 256
// assets and 16 loaders, as a fraction of the 0.0084 s slice it runs inside (the "fraction"
// counter). The package is builder-made and read from files in memory.
#include "core/app/application/DevReport.h"
#include "core/files/ChunkArchiveWriter.h"
#include "bench/BenchMemoryFiles.h"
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
    BenchMemoryFiles files;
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
