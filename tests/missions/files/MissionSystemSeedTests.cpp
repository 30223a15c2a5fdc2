// The mission system fuzz target's seeds and dictionary are the builder's: every demo mission of
// both eras as its "EM__" entry data, and a dictionary of the archive's chunk tags and of every
// property name and text the demo missions hold, so that mutations keep reaching wires and node
// classes. Run this test with TAMSOL_WRITE_MISSION_SYSTEM_SEEDS=<corpus folder>/mission_system and
// TAMSOL_WRITE_MISSION_DICTIONARY=<fuzz folder>/dictionaries to (re)write them there.
#include "missions/files/MissionFileLayout.h"
#include "tests/content/CorpusSeedCheck.h"
#include "tools/content/DemoMissionData.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
std::string TagText(uint32_t tag)
{
    return std::string{char(tag & 0xFF), char((tag >> 8) & 0xFF), char((tag >> 16) & 0xFF), char(tag >> 24)};
}

void AddRecordWords(const std::vector<MissionRecordSpec>& records, std::set<std::string>& words)
{
    for (const MissionRecordSpec& record : records)
        for (const MissionPropertySpec& property : record.m_properties)
        {
            words.insert(property.m_name);
            if (!property.m_text.empty())
                words.insert(property.m_text);
        }
}
} // namespace

TEST(MissionSystemSeeds, TheCorpusAndDictionaryHoldEveryDemoMissionOfBothEras)
{
    using namespace MissionFileLayout;
    std::set<std::string> words;
    for (const uint32_t tag : {kMissionTag, kMissionDataTag, kStreamedBankTag, kActorChunkTag, kNodeChunkTag,
                               kActorRecordsTag, kNodeRecordsTag, kPropertiesTag, kStringsTag, kWireCollectionsTag,
                               kNodeEntriesTag, kInfoTag, kCountersTag, kActorSetsTag, kSoundBanksTag, kAnimationTag})
        words.insert(TagText(tag));
    size_t missions = 0;
    for (const bool then : {false, true})
    {
        std::vector<MissionSource> sources;
        std::string error;
        ASSERT_TRUE(DemoMissionData::ReadMissions(TAMSOL_DATA_SRC_DIR, then, sources, error)) << error;
        for (const MissionSource& source : sources)
        {
            std::vector<uint8_t> data;
            ASSERT_TRUE(MissionFileWriter::Write(source.m_spec, data, error)) << error;
            WriteOrCheckSeed("TAMSOL_WRITE_MISSION_SYSTEM_SEEDS", "mission_system",
                             std::string(then ? "demo-then-" : "demo-now-") + std::to_string(source.m_id) + ".em",
                             data);
            AddRecordWords(source.m_spec.m_actors, words);
            AddRecordWords(source.m_spec.m_nodes, words);
            ++missions;
        }
    }
    EXPECT_GE(missions, 2u) << "the demo holds missions in both eras";

    std::string dictionary = "# The mission archive's chunk tags and the demo missions' property names and texts.\n";
    for (const std::string& word : words)
        dictionary += FuzzDictionaryLine(word);
    WriteOrCheckSeed("TAMSOL_WRITE_MISSION_DICTIONARY", "../dictionaries", "mission_system.dict",
                     std::vector<uint8_t>(dictionary.begin(), dictionary.end()));
}
