// The seeds of the mission fuzz targets are the builder's: each demo mission's entry data (Now
// era) for the archive target, and its node and actor property chunks for the chunk target. Run
// this test with TAMSOL_WRITE_MISSION_SEEDS=<corpus folder>/mission_archive and
// TAMSOL_WRITE_PROPERTY_SEEDS=<corpus folder>/property_chunk to (re)write them there; the stop
// loops go to the mission system target's corpus (TAMSOL_WRITE_MISSION_SYSTEM_SEEDS).
#include "missions/files/MissionInstance.h"
#include "tests/content/CorpusSeedCheck.h"
#include "tools/content/DemoMissionData.h"
#include "tools/content/MissionSourceReader.h"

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

// Wirings whose stops would never end by themselves: a group broadcast whose failure wire stops
// itself (stopped by the converter it starts), and two converters whose wires stop each other.
TEST(MissionSeeds, TheMissionSystemCorpusHoldsTheStopLoops)
{
    struct Loop
    {
        const char* m_seed;
        const char* m_text;
    };
    const Loop loops[] = {
        {"loop-broadcast.em", "MISSION 90 \"Broadcast loop\"\n"
                              "NODE loop MNTYPE_GROUP_BROADCAST\n"
                              "  WIRE 4 loop\n"
                              "  WIRE 1 stopper\n"
                              "NODE stopper MNTYPE_CONVERTER\n"
                              "  WIRE 2 loop\n"},
        {"loop-converters.em", "MISSION 91 \"Converter loop\"\n"
                               "NODE first MNTYPE_CONVERTER\n"
                               "  WIRE 6 second\n"
                               "NODE second MNTYPE_CONVERTER\n"
                               "  WIRE 6 first\n"},
    };
    const MissionModelResolver noModels = [](const std::string&, uint32_t&) { return false; };
    for (const Loop& loop : loops)
    {
        MissionSource source;
        std::string error;
        ASSERT_TRUE(MissionSourceReader::Read(loop.m_text, loop.m_seed, noModels, source, error)) << error;
        std::vector<uint8_t> data;
        ASSERT_TRUE(MissionFileWriter::Write(source.m_spec, data, error)) << error;
        WriteOrCheckSeed("TAMSOL_WRITE_MISSION_SYSTEM_SEEDS", "mission_system", loop.m_seed, data);
    }
}
