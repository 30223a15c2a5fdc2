// The seeds of the progress tree's fuzz target: the progress block of a save the builder writes
// (fresh, holding a story's statuses with a duplicated id and an unknown status, and holding a
// count past its 256 pairs), each followed by a script of the target's 8-byte operations that plays
// a mission through its start, failure, retry and completion; and one such played mission for every
// demo mission of both eras, with a dictionary of each demo mission's operations. Run this test
// with TAMSOL_WRITE_PROGRESS_SEEDS=<corpus folder>/mission_progress and
// TAMSOL_WRITE_MISSION_DICTIONARY=<fuzz folder>/dictionaries to (re)write them there.
#include "game/codec/ProfileLayout.h"
#include "tests/content/CorpusSeedCheck.h"
#include "tools/content/DemoMissionData.h"
#include "tools/content/ProfileFileWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

namespace
{
using Operation = std::array<uint8_t, 8>;

/// The target's operations, by their first byte.
enum EOperation : uint8_t
{
    EOperation_Register = 0,
    EOperation_SetStatus = 1,
    EOperation_SetMatrix = 2,
    EOperation_End = 3,
    EOperation_Close = 4,
    EOperation_Step = 5,
    EOperation_Flow = 6,
    EOperation_First = 7,
};

std::vector<uint8_t> ProgressBlock(const std::vector<std::pair<int32_t, int32_t>>& pairs, uint32_t count)
{
    const std::vector<uint8_t> payload = ProfileFileWriter::FreshSavePayload();
    std::vector<uint8_t> block(payload.begin(), payload.begin() + ProgressLayout::kSize);
    StoreU32(block.data(), ProgressLayout::kProgressCount, count);
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        const size_t offset = ProgressLayout::kProgressEntries + i * ProgressLayout::kProgressEntryBytes;
        StoreI32(block.data(), offset, pairs[i].first);
        StoreI32(block.data(), offset + 4, pairs[i].second);
    }
    return block;
}

/// Mission `id` offered by mission 10 beside the start, played through: started, failed, retried
/// from its checkpoint and completed, then its follow-up `next` offered and the tree built again.
std::vector<Operation> PlayedMissionScript(uint8_t id, uint8_t next)
{
    return {
        Operation{EOperation_Register, 10, id, 2, 0x09, 3, 0, uint8_t(-42)},
        Operation{EOperation_Register, id, next, 2, 0x01, 3, 0, 42},
        Operation{EOperation_Register, 10, 30, 4, 0x01, 1, 40, 0},
        Operation{EOperation_SetStatus, id, 1, 1, 0, 0, 0, 0},
        Operation{EOperation_Step, 0, 0, uint8_t(-41), 0, 0, 0, 0},
        Operation{EOperation_SetMatrix, id, 4, uint8_t(-116), 0, 0, 0, 0},
        Operation{EOperation_SetStatus, id, 5, 1, 0, 0, 0, 0},
        Operation{EOperation_SetStatus, id, 4, 0, 0, 0, 0, 0},
        Operation{EOperation_Flow, 0, 1, 0, 0, 0, 0, 0},
        Operation{EOperation_End, id, 0, 0, 0, 0, 0, 0},
        Operation{EOperation_SetStatus, id, 5, 1, 0, 0, 0, 0},
        Operation{EOperation_SetStatus, next, 1, 1, 0, 0, 0, 0},
        Operation{EOperation_SetStatus, id, 3, 1, 0, 0, 0, 0},
        Operation{EOperation_End, id, 0, 0, 0, 0, 0, 0},
        Operation{EOperation_Step, 0, 0, 100, 0, 0, 0, 0},
        Operation{EOperation_SetStatus, 30, 5, 0, 0, 0, 0, 0},
        Operation{EOperation_SetStatus, 30, 4, 1, 0, 0, 0, 0},
        Operation{EOperation_Close, next, 0, 0, 0, 0, 0, 0},
        Operation{EOperation_Flow, 0, 0x0E, 0, 0, 0, 0, 0},
        Operation{EOperation_First, next, 0, 0, 0, 0, 0, 0},
        Operation{EOperation_First, 0, 0xFF, 0, 0, 0, 0, 0},
    };
}

/// The delivery (11), its follow-up 12.
std::vector<Operation> DeliveryScript()
{
    return PlayedMissionScript(11, 12);
}

/// The ids of the demo's missions in both eras, in order.
std::set<uint16_t> DemoMissionIds()
{
    std::set<uint16_t> ids;
    for (const bool then : {false, true})
    {
        std::vector<MissionSource> sources;
        std::string error;
        EXPECT_TRUE(DemoMissionData::ReadMissions(TAMSOL_DATA_SRC_DIR, then, sources, error)) << error;
        for (const MissionSource& source : sources)
            ids.insert(source.m_id);
    }
    return ids;
}

std::vector<uint8_t> Seed(std::vector<uint8_t> block, const std::vector<Operation>& script)
{
    for (const Operation& operation : script)
        block.insert(block.end(), operation.begin(), operation.end());
    return block;
}
} // namespace

TEST(MissionProgressSeeds, TheCorpusHoldsTheBuildersProgressBlocksWithAPlayedMission)
{
    WriteOrCheckSeed("TAMSOL_WRITE_PROGRESS_SEEDS", "mission_progress", "fresh.bin",
                     Seed(ProgressBlock({}, 0), DeliveryScript()));
    WriteOrCheckSeed("TAMSOL_WRITE_PROGRESS_SEEDS", "mission_progress", "story.bin",
                     Seed(ProgressBlock({{-1, 5}, {11, 3}, {12, 1}, {11, 7}, {13, 42}}, 5), DeliveryScript()));
    std::vector<std::pair<int32_t, int32_t>> full;
    for (int32_t i = 0; i < int32_t(ProgressLayout::kMaxProgressEntries); ++i)
        full.push_back({i == 0 ? -1 : 100 + i, i == 0 ? 5 : 1 + i % 8});
    WriteOrCheckSeed("TAMSOL_WRITE_PROGRESS_SEEDS", "mission_progress", "past-256.bin",
                     Seed(ProgressBlock(full, 300), DeliveryScript()));
}

TEST(MissionProgressSeeds, EveryDemoMissionIsPlayedInASeedAndItsOperationsAreInTheDictionary)
{
    const std::set<uint16_t> ids = DemoMissionIds();
    ASSERT_FALSE(ids.empty());
    std::string dictionary = "# The progress target's operations on each demo mission.\n";
    for (auto id = ids.begin(); id != ids.end(); ++id)
    {
        const auto next = std::next(id);
        const auto mission = uint8_t(*id);
        WriteOrCheckSeed(
            "TAMSOL_WRITE_PROGRESS_SEEDS", "mission_progress", "demo-" + std::to_string(*id) + ".bin",
            Seed(ProgressBlock({}, 0), PlayedMissionScript(mission, next != ids.end() ? uint8_t(*next) : 0)));
        for (uint8_t operation = EOperation_Register; operation <= EOperation_First; ++operation)
        {
            const Operation bytes{operation, mission, 1, 1, 0, 0, 0, 0};
            dictionary += FuzzDictionaryLine(std::string(bytes.begin(), bytes.end()));
        }
    }
    WriteOrCheckSeed("TAMSOL_WRITE_MISSION_DICTIONARY", "../dictionaries", "mission_progress.dict",
                     std::vector<uint8_t>(dictionary.begin(), dictionary.end()));
}
