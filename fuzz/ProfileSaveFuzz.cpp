// Fuzz target: one whole save file, read by the header reader, loaded into a profile through the
// save storage over a memory file system, then handed to the counters, the pickup and the mission
// calls, and listed and described as the save screens do. A refused save must leave every live
// block as it was; a loaded one must hold only values the checks allow, and no call may read or
// write outside the blocks.
#include "fuzz/FuzzCheck.h"
#include "core/files/SaveHeader.h"
#include "core/files/SaveStorage.h"
#include "game/codec/ProfileBlocks.h"
#include "game/codec/ProfileLayout.h"
#include "game/codec/SavePayloadCheck.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/ProfileSaves.h"
#include "game/profile/SaveAccess.h"
#include "game/profile/SaveDescription.h"
#include "game/profile/SaveList.h"
#include "platform/null/MemoryHostFileSystem.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr const char* kSaveFile = "/home/player/Documents/My Games/Tamsol Pelorand/Fuzz.QVRSave";
constexpr int kFuzzLevelCount = 2;

std::vector<uint8_t> LiveBlocks(PlayerProfile& profile)
{
    uint32_t size = 0;
    const uint8_t* a = profile.GetProgressBlock(size);
    std::vector<uint8_t> bytes(a, a + size);
    const uint8_t* b = profile.GetGarageBlock(size);
    bytes.insert(bytes.end(), b, b + size);
    const uint8_t* s = profile.GetSettingsBlock(size);
    bytes.insert(bytes.end(), s, s + size);
    return bytes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SaveHeader header;
    SavePayloadSpan span;
    const bool isSave = CheckSaveFile(data, size, size, header, span) == ESaveHeaderResult_Ok;

    MemoryHostFileSystem files;
    Check(files.AddFile(kSaveFile, std::vector<uint8_t>(data, data + size)));
    SaveStorage storage(&files);
    Check(storage.Initialise(1));
    PlayerProfile profile(&files);
    const std::vector<uint8_t> before = LiveBlocks(profile);
    const EProfileLoad loaded = LoadProfileSave(profile, storage, u"Fuzz", kFuzzLevelCount);
    if (loaded == EProfileLoad_Loaded)
    {
        Check(isSave && span.m_size == SavePayloadLayout::kSize);
        Check(CheckSavePayload(data + span.m_offset, size_t(span.m_size), kFuzzLevelCount) == ESavePayloadCheck_Ok);
        uint32_t blockSize = 0;
        Check(std::memcmp(profile.GetProgressBlock(blockSize), data + span.m_offset, ProgressLayout::kSize) == 0);
    }
    else
    {
        // Earned rewards may only come from a load; nothing else may change.
        Check(LiveBlocks(profile) == before);
    }

    uint32_t blockSize = 0;
    const uint8_t* const progress = profile.GetProgressBlock(blockSize);
    Check(ProgressBlock::CountCompletedMissions(progress) <= 256);
    Check(ProgressBlock::CountCompletedStoryMissions(progress) <= 256);
    Check(ProgressBlock::CountCollectedVehicles(progress) <= 224);
    Check(ProgressBlock::CountUnlockedWeapons(progress) <= 32);
    if (isSave && span.m_size >= ProgressLayout::kSize)
    {
        const uint8_t* const raw = data + span.m_offset;
        Check(ProgressBlock::CountCompletedMissions(raw) <= 256);
        Check(ProgressBlock::CountCompletedStoryMissions(raw) <= 256);
        (void)ProgressBlock::GetMoney(raw);
    }

    for (int i = 0; i < 3; ++i)
    {
        (void)profile.AddCollectedPickup(1000 + i, i);
        Check(profile.GetCollectedCount(0) <= 50 && profile.GetCollectedCount(1) <= 50);
        Check(profile.HasCollectedPickup(1000 + i, i) || profile.GetCollectedCount(0) == 50);
    }
    for (int reward = -1; reward <= 18; ++reward)
        (void)profile.IsRewardUnlocked(reward);
    uint32_t record = 0;
    (void)profile.GetMissionRecord(359, record);
    profile.SetMissionGrade(359, 7);
    Check(profile.GetMissionGrade(359) == 3);
    Check(profile.GetMoney() >= 0 && profile.GetMoney() <= 999999);

    // The screens' listing and description: one entry at most, described only when it loads.
    SaveList list;
    list.ListSaves(storage, false);
    Check(list.GetCount() <= 1);
    if (const SaveListEntry* entry = list.At(0))
    {
        std::vector<uint8_t> payload(SavePayloadLayout::kSize);
        SaveAccess reader(&storage);
        reader.SetLevelCount(kFuzzLevelCount);
        const ESaveRun read = SaveAccess::RunToEnd(
            [&] { return reader.RunLoad(entry->m_saveName, payload.data(), uint32_t(payload.size())); }, "the save");
        Check(read != ESaveRun_Running);
        Check((read == ESaveRun_Done) == (loaded == EProfileLoad_Loaded));
        if (read == ESaveRun_Done)
        {
            const std::u16string description = BuildSaveDescription(payload.data());
            Check(!description.empty() && description.size() <= kSaveDescriptionUnits);
            const SaveDescriptionValues values = DescribeSavePayload(payload.data());
            Check(values.m_percent >= 0 && values.m_percent <= 100 && values.m_tenths >= 0 && values.m_tenths <= 9);
            Check(values.m_vehicles >= 1 && values.m_vehicles <= 76);
        }
    }
    return 0;
}
