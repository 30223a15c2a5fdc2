// The save screens' listing and the autosave, each as a share of the 16.7 ms frame: one listing
// tick with 100 saves (the folder listed, names checked, sorted newest first), one describing tick
// (a whole save read, checked and described), and SaveNow of the full save (the unchanged-file
// check, the write and the new file information), on a memory file system and on the host's disk.
#include "core/files/SaveStorage.h"
#include "core/registry/ServiceTable.h"
#include "game/codec/ProfileLayout.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/ProfileAutosaveState.h"
#include "game/profile/SaveAccess.h"
#include "game/profile/SaveDescription.h"
#include "game/profile/SaveList.h"
#include "bench/BenchSaveFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int kLevelCount = 2;

void ReportFrameShare(benchmark::State& state)
{
    // kIsRate divides by the measured time and kInvert flips the result, leaving time /
    // (iterations x frame). 60 iterations in 0.1 s give 0.1: each takes a tenth of a frame.
    state.counters["share_of_frame"] = benchmark::Counter(double(state.iterations()) * kFrameSeconds,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/// The storage with `count` saves of the profile's blocks, named S000...
bool FillSaves(SaveStorage& storage, PlayerProfile& profile, int count)
{
    // One access object serves all the writes: the payload is copied in once, and only the steps
    // are reset before each save.
    SaveAccess access(&storage);
    access.CopyPayloadFrom(profile);
    for (int i = 0; i < count; ++i)
    {
        // Adding 1000 and cutting the first digit pads to three places: 7 becomes "1007", then
        // "S007". This holds up to 999. The letters are ASCII, so widening them one by one to
        // char16_t is enough.
        const std::string name = "S" + std::to_string(1000 + i).substr(1);
        access.ResetSteps();
        if (SaveAccess::RunToEnd([&] { return access.RunWrite(std::u16string(name.begin(), name.end())); }, "a save") !=
            ESaveRun_Done)
            return false;
    }
    return true;
}

void BM_SaveListingTick(benchmark::State& state)
{
    BenchSaveFolder files(state.range(0) != 0);
    SaveStorage storage(files.m_files.get());
    PlayerProfile profile(files.m_files.get());
    if (!storage.Initialise(1) || !FillSaves(storage, profile, SaveList::kMaxEntries))
    {
        state.SkipWithError("the saves were not written");
        return;
    }
    SaveList list;
    for (auto _ : state)
    {
        list.ListSaves(storage, false);
        benchmark::DoNotOptimize(list.GetCount());
    }
    // As many saves were written as the list can hold, so a lower count means the timing covered
    // less work than intended.
    if (list.GetCount() != SaveList::kMaxEntries)
        state.SkipWithError("not every save was listed");
    ReportFrameShare(state);
}
BENCHMARK(BM_SaveListingTick)->Arg(0)->Arg(1)->ArgName("disk");

void BM_SaveDescribingTick(benchmark::State& state)
{
    BenchSaveFolder files(state.range(0) != 0);
    SaveStorage storage(files.m_files.get());
    PlayerProfile profile(files.m_files.get());
    if (!storage.Initialise(1) || !FillSaves(storage, profile, 1))
    {
        state.SkipWithError("the save was not written");
        return;
    }
    // Allocated once, outside the loop, so the figure leaves out the buffer's allocation.
    std::vector<uint8_t> payload(SavePayloadLayout::kSize);
    for (auto _ : state)
    {
        // A new reader for each iteration starts from its first step, so the load runs in full
        // each time and needs no ResetSteps.
        SaveAccess reader(&storage);
        reader.SetLevelCount(kLevelCount);
        if (SaveAccess::RunToEnd([&] { return reader.RunLoad(u"S000", payload.data(), uint32_t(payload.size())); },
                                 "a save") != ESaveRun_Done)
        {
            state.SkipWithError("the save was not read");
            // SkipWithError does not leave a running loop by itself, so the return is needed.
            return;
        }
        benchmark::DoNotOptimize(BuildSaveDescription(payload.data()));
    }
    ReportFrameShare(state);
}
BENCHMARK(BM_SaveDescribingTick)->Arg(0)->Arg(1)->ArgName("disk");

void BM_AutosaveSaveNow(benchmark::State& state)
{
    BenchSaveFolder files(state.range(0) != 0);
    SaveStorage storage(files.m_files.get());
    PlayerProfile profile(files.m_files.get());
    ProfileAutosaveState autosave;
    SaveInfo info;
    // The order matters: the folder must be ready before S000 is written, and the file must exist
    // before its information can be looked up by name.
    if (!storage.Initialise(1) || !FillSaves(storage, profile, 1) || !storage.SetSearchName(u"S000") ||
        storage.GetSaveInfo(info) != SaveStorage::kNamedSearch)
    {
        state.SkipWithError("the save was not written");
        return;
    }
    autosave.SetCurrentSave(u"S000", &info);
    // SaveNow takes no arguments, so the storage and profile are offered through the service
    // table. They are registered after the last early return, so no exit leaves the table pointing
    // at dead locals.
    SetService<SaveStorage>(EService_SaveStorage, &storage);
    SetService<PlayerProfile>(EService_PlayerProfile, &profile);
    for (auto _ : state)
    {
        if (!autosave.SaveNow())
        {
            state.SkipWithError("the autosave did not write");
            // A break, not a return, so that the two services are still cleared below.
            break;
        }
    }
    SetService<SaveStorage>(EService_SaveStorage, nullptr);
    SetService<PlayerProfile>(EService_PlayerProfile, nullptr);
    ReportFrameShare(state);
}
BENCHMARK(BM_AutosaveSaveNow)->Arg(0)->Arg(1)->ArgName("disk");
} // namespace
