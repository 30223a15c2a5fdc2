// The seeds of the projected sprites' fuzz target are the builder's: the PRJT chunk of the start's
// region with the lengths word before it, followed by a tree, a street light and a signal as the
// region block places them. Run this test with TAMSOL_WRITE_PROJECTION_SEEDS=<corpus folder> to
// (re)write them there.
#include "tests/content/CorpusSeedCheck.h"
#include "tools/content/DemoProjectionData.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/static/PackedEntityRecord.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(DemoProjectionSeeds, TheCorpusHoldsTheBuildersChunkAndPlacements)
{
    using namespace DemoProjectionData;
    const std::vector<uint8_t> chunk = RegionChunk(RegionKeyWord(1, 2));
    ASSERT_TRUE(LevelChunkKinds::CheckPrjt(DataBounds(chunk.data(), chunk.size())));
    std::vector<uint8_t> seed(4);
    const uint32_t length = uint32_t(chunk.size());
    std::memcpy(seed.data(), &length, 4);
    seed.insert(seed.end(), chunk.begin(), chunk.end());

    std::vector<uint8_t> tree = TreeRecord({303, 5.0f, 0.0f, -400.0f});
    std::vector<uint8_t> light(PackedEntityRecord::GetSize(4), 0);
    auto* const header = reinterpret_cast<PackedEntityRecord*>(light.data());
    header->SetEntityClass(4);
    header->SetTypeId(401);
    header->SetPosition(Vector4(-24.0f, 6.0f, -417.0f, 1.0f), false);
    AddLightPool(light);
    std::vector<uint8_t> signal = SignalRecord({-10.0f, 4.5f, -414.0f, 1.0f, 0.0f, 0, 0});
    for (std::vector<uint8_t>* record : {&tree, &light, &signal})
    {
        SetRegionKey(*record, RegionKeyBytes(1, 2));
        record->resize(18, 0);
        seed.insert(seed.end(), record->begin(), record->end());
    }
    WriteOrCheckSeed("TAMSOL_WRITE_PROJECTION_SEEDS", "projected_sprites", "demo-start-region.bin", seed);
}
