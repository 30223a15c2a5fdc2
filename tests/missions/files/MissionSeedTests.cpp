// The seeds of the mission fuzz targets are the builder's: each demo mission's entry data (Now
// era) for the archive target, and its node and actor property chunks for the chunk target. Run
// this test with TAMSOL_WRITE_MISSION_SEEDS=<corpus folder>/mission_archive and
// TAMSOL_WRITE_PROPERTY_SEEDS=<corpus folder>/property_chunk to (re)write them there.
#include "missions/files/MissionInstance.h"
#include "tests/content/CorpusSeedCheck.h"
#include "tools/content/DemoMissionData.h"

#include <gtest/gtest.h>

TEST(MissionSeeds, TheCorporaHoldTheBuildersMissionsAndPropertyChunks)
{
    std::vector<MissionSource> missions;
    std::string error;
    ASSERT_TRUE(DemoMissionData::ReadMissions(TAMSOL_DATA_SRC_DIR, false, missions, error)) << error;
    for (const MissionSource& source : missions)
    {
        const std::string id = std::to_string(source.m_id);
        std::vector<uint8_t> data;
        ASSERT_TRUE(MissionFileWriter::Write(source.m_spec, data, error)) << error;
        WriteOrCheckSeed("TAMSOL_WRITE_MISSION_SEEDS", "mission_archive", "demo-" + id + ".em", data);
        for (const MissionChunkBytes& chunk : MissionFileWriter::BuildChunks(source.m_spec))
        {
            const bool actors = chunk.m_tag == MissionFileLayout::kActorChunkTag;
            if (!actors && chunk.m_tag != MissionFileLayout::kNodeChunkTag)
                continue;
            const std::vector<uint8_t>& properties = chunk.m_children.at(1).m_bytes;
            EXPECT_EQ(CheckPropertyChunk(properties.data(), properties.size()), EMissionFileFault_None);
            WriteOrCheckSeed("TAMSOL_WRITE_PROPERTY_SEEDS", "property_chunk",
                             "demo-" + id + (actors ? "-actors" : "-nodes") + ".lepr", properties);
        }
    }
}
