// The builder's mission sources: the five demo missions attach with the counts their sources
// give, and bad sources are refused with their file and line.
#include "missions/files/MissionInstance.h"
#include "tests/missions/files/MissionFixtures.h"
#include "tools/content/DemoMissionData.h"
#include "tools/content/MissionSourceReader.h"

#include <gtest/gtest.h>

#include <iterator>

using namespace MissionFileLayout;

// Takes the demo sources of each era through the whole path of read, write to bytes and attach,
// then compares the attached tables with the spec they came from.
TEST(DemoMissionSources, TheFiveMissionsAttachWithTheirCountsInBothEras)
{
    for (const bool then : {false, true})
    {
        std::vector<MissionSource> missions;
        std::string error;
        ASSERT_TRUE(DemoMissionData::ReadMissions(TAMSOL_DATA_SRC_DIR, then, missions, error)) << error;
        // The ids the game and the runs name the missions by, in the sources' order.
        constexpr uint16_t kIds[] = {DemoMissionData::kBaseMissionId, DemoMissionData::kDeliveryId,
                                     DemoMissionData::kLapRaceId, DemoMissionData::kChaseId,
                                     DemoMissionData::kOnFootId};
        // This must stop the test on a mismatch, because the loop below indexes kIds with the
        // position in missions.
        ASSERT_EQ(missions.size(), std::size(kIds));
        for (size_t i = 0; i < missions.size(); ++i)
        {
            const MissionSource& source = missions[i];
            SCOPED_TRACE(source.m_name);
            EXPECT_EQ(source.m_id, kIds[i]);
            // The bytes are declared ahead of the instance, so they are destroyed after it and
            // stay valid for as long as the mission is attached.
            std::vector<uint8_t> data;
            ASSERT_TRUE(MissionFileWriter::Write(source.m_spec, data, error)) << error;
            MissionInstance mission;
            ASSERT_EQ(mission.Attach(data.data(), data.size()), EMissionFileFault_None);
            EXPECT_EQ(mission.GetMissionId(), source.m_id);
            EXPECT_EQ(mission.Actors().Count(), source.m_spec.m_actors.size());
            EXPECT_EQ(mission.Nodes().Count(), source.m_spec.m_nodes.size());
            // There is one property block per record, so block i belongs to node i and a node
            // without properties would still need its block. Walking nodes and blocks in step
            // depends on this.
            EXPECT_EQ(mission.NodeProperties().GetBlockCount(), source.m_spec.m_nodes.size());
            EXPECT_EQ(mission.ActorProperties().GetBlockCount(), source.m_spec.m_actors.size());
            EXPECT_EQ(mission.Counters().Count(), source.m_spec.m_counters.size());
            EXPECT_EQ(mission.WireCollections().Count(), source.m_spec.m_wireCollections.size());
            // Every mission waits for its actors or the player at its start (LOGIC_START).
            EXPECT_EQ(mission.Nodes().GetType(0), 1) << "node 0 starts the mission";
            // Word A of a node carries the id of its mission.
            EXPECT_EQ(mission.Nodes().GetWordA(0), source.m_id);
            EXPECT_FALSE(source.m_texts.empty());
            // Node 0's wires reach the nodes its source names.
            PropertyReader& nodes = mission.NodeProperties();
            // A freshly attached reader already stands on the first block, so this binds node 0's
            // wires without a Rewind or NextBlock.
            WireCollection wires;
            ASSERT_TRUE(nodes.BindWireCollection("pWireCollection", wires));
            EXPECT_GT(wires.m_count, 0u);
            EXPECT_LT(wires.WireTarget(0), mission.Nodes().Count());
        }
    }
}

TEST(DemoMissionSources, ModelsResolvePerEra)
{
    // These point into the vectors of eras, which live outside the loop and are not changed after
    // their one read. Moving the vectors into the loop would leave the pointers dangling.
    const MissionSource* freeRoam[2] = {};
    std::vector<MissionSource> eras[2];
    std::string error;
    for (int then = 0; then < 2; ++then)
    {
        ASSERT_TRUE(DemoMissionData::ReadMissions(TAMSOL_DATA_SRC_DIR, then == 1, eras[then], error)) << error;
        freeRoam[then] = &eras[then][0];
    }
    // The red car is each era's own player car; Delivery's car is the parked car's model.
    const auto model = [](const MissionSource& source, size_t actor) {
        // Walks the actor's properties for the exact spelling "Vehicle Type". This compares spec
        // names directly, so unlike the binders of the property reader it does not ignore case.
        for (const MissionPropertySpec& property : source.m_spec.m_actors[actor].m_properties)
        {
            if (property.m_name == "Vehicle Type")
            {
                uint32_t id = 0;
                // The value is a plain byte vector, so the id is copied out instead of being read
                // through a cast pointer.
                std::memcpy(&id, property.m_value.data(), 4);
                return id;
            }
        }
        // No expected id is 0, so an actor without the property fails the comparisons below.
        return uint32_t(0);
    };
    // The same first actor of the same first mission gives 11 in one era and 45 in the other,
    // which shows that the era passed to ReadMissions reaches the model lookup.
    EXPECT_EQ(model(*freeRoam[0], 0), 11u);
    EXPECT_EQ(model(*freeRoam[1], 0), 45u);
    EXPECT_EQ(model(eras[0][1], 0), 12u);
    // On foot's shooter holds the era's pistol: 7 now, 0 then, as an enum.
    for (int then = 0; then < 2; ++then)
    {
        const MissionSource& onFoot = eras[then][4];
        // The fixed index 4 relies on the order of the sources; the id check stops the test if
        // that order changes.
        ASSERT_EQ(onFoot.m_id, DemoMissionData::kOnFootId);
        // The checks inside the loops run only when a Weapon property is found. Counting them
        // makes a mission with no weapon, or with two, fail as well.
        int weapons = 0;
        for (const MissionRecordSpec& actor : onFoot.m_spec.m_actors)
            for (const MissionPropertySpec& property : actor.m_properties)
                if (property.m_name == "Weapon")
                {
                    ++weapons;
                    int32_t type = -1;
                    std::memcpy(&type, property.m_value.data(), 4);
                    EXPECT_EQ(property.m_type, uint8_t(EPropertyType_Enum));
                    // In the then era 0 is a real weapon value, not a sign of a missing one.
                    EXPECT_EQ(type, then == 1 ? 0 : 7);
                }
        EXPECT_EQ(weapons, 1);
    }
}

namespace
{
// One refused source with the complete message it must give. The message is compared as a whole,
// so rewording an error in the source reader means changing its row here.
struct BadSource
{
    const char* m_text;
    // Holds the file name, the line counted from 1 and the reason. FROB in the second line of its
    // text therefore gives "bad.txt:2:".
    const char* m_expected;
};

// The limits are tried from just outside: wire kinds 0, 7 and 15 around the ranges 1-6 and 11-14,
// and bank slots -1 and 352 around 0 to 351. An unknown label is reported at the line that uses
// it, a repeated one at its second use. Only the text without a MISSION has no line number, as no
// single line is at fault.
const BadSource kBadSources[] = {
    {"MISSION 1 \"A\"\nFROB 1\n", "bad.txt:2: unknown keyword \"FROB\""},
    {"MISSION 1 \"A\"\nMISSION 2 \"B\"\n", "bad.txt:2: a second MISSION"},
    {"MISSION 1 \"A\"\nACTOR a Spaceship\n", "bad.txt:2: unknown actor class \"Spaceship\""},
    {"MISSION 1 \"A\"\nNODE a MNTYPE_NOTHING\n", "bad.txt:2: unknown node type \"MNTYPE_NOTHING\""},
    {"MISSION 1 \"A\"\nNODE a MNTYPE_TIMER\n  \"Interval\" float 3\n", "bad.txt:3: unknown property type \"float\""},
    {"MISSION 1 \"A\"\nNODE a MNTYPE_TIMER\n  WIRE 7 a\n", "bad.txt:3: a wire kind must be 1-6 or 11-14"},
    {"MISSION 1 \"A\"\nNODE a MNTYPE_TIMER\n  WIRE 0 a\n", "bad.txt:3: a wire kind must be 1-6 or 11-14"},
    {"MISSION 1 \"A\"\nNODE a MNTYPE_TIMER\n  WIRE 15 a\n", "bad.txt:3: a wire kind must be 1-6 or 11-14"},
    {"MISSION 1 \"A\"\nNODE a MNTYPE_TIMER\n  WIRE 1 b\n", "bad.txt:3: unknown node label \"b\""},
    {"MISSION 1 \"A\"\nNODE a MNTYPE_TIMER\n  \"Who\" actor b\n", "bad.txt:3: unknown actor label \"b\""},
    {"MISSION 1 \"A\"\nNODE a MNTYPE_TIMER\n  \"C\" counter c\n", "bad.txt:3: unknown counter label \"c\""},
    {"MISSION 1 \"A\"\nSET s a\n", "bad.txt:2: unknown actor label \"a\""},
    {"MISSION 1 \"A\"\nACTOR a VehicleInstance\n  \"Vehicle Type\" model vehicle:Rocket\n",
     "bad.txt:3: unknown model \"vehicle:Rocket\""},
    {"MISSION 1 \"A\"\nACTOR a VehicleInstance\n  \"Matrix\" matrix 1 2\n",
     "bad.txt:3: a matrix needs x y z and an optional yaw=degrees"},
    {"MISSION 1 \"A\"\n\"Key\" integer 1\n", "bad.txt:2: a property outside an ACTOR or NODE"},
    {"TEXT 0 \"x\"\n", "bad.txt:1: the source does not start with MISSION"},
    {"# nothing\n", "bad.txt: no MISSION line"},
    {"MISSION 1 \"A\"\nNODE a MNTYPE_TIMER\nNODE a MNTYPE_TIMER\n", "bad.txt:3: the label \"a\" is used twice"},
    {"MISSION 1 \"A\"\nSOUNDBANK\n", "bad.txt:2: SOUNDBANK needs at least one bank slot from 0 to 351"},
    {"MISSION 1 \"A\"\nSOUNDBANK 6 352\n", "bad.txt:2: SOUNDBANK needs at least one bank slot from 0 to 351"},
    {"MISSION 1 \"A\"\nSOUNDBANK -1\n", "bad.txt:2: SOUNDBANK needs at least one bank slot from 0 to 351"},
};
} // namespace

TEST(MissionSourceReaderTest, BadSourcesAreRefusedWithTheirFileAndLine)
{
    for (const BadSource& bad : kBadSources)
    {
        // Source and error are new for each row, so a message left by one row cannot satisfy the
        // next.
        MissionSource source;
        std::string error;
        // A failed expectation does not end the loop, so the remaining rows still run; the printed
        // text tells which row failed.
        EXPECT_FALSE(
            MissionSourceReader::Read(bad.m_text, "bad.txt", DemoMissionData::ModelResolver(false), source, error))
            << bad.m_text;
        EXPECT_EQ(error, bad.m_expected);
    }
}

// Node a wires to b before b is declared, so labels can only be turned into indexes once the later
// nodes are known.
TEST(MissionSourceReaderTest, WiresMayNameLaterNodesAndMatricesTurnFromZTowardX)
{
    const char* const text = "MISSION 20 \"A\"\n"
                             "ACTOR p PointInstance\n"
                             "  \"Matrix\" matrix 1 2 3 yaw=90\n"
                             "NODE a MNTYPE_LOGIC_START\n"
                             "  WIRE 1 b\n"
                             "  WIRE 13 b\n"
                             "NODE b MNTYPE_TIMER\n"
                             "  \"Interval\" scalar 2.5\n";
    MissionSource source;
    std::string error;
    // An empty resolver is enough here because the text has no model value to look up.
    ASSERT_TRUE(MissionSourceReader::Read(text, "a.txt", {}, source, error)) << error;
    // Both WIRE lines of node a go into one collection, and node b, which has no wires, adds none.
    ASSERT_EQ(source.m_spec.m_wireCollections.size(), 1u);
    // A wire is stored as its kind and the index of its target node. "WIRE 13 b" becomes 13 and 1,
    // since b is the second node.
    EXPECT_EQ(source.m_spec.m_wireCollections[0][1], std::make_pair(uint8_t(13), uint16_t(1)));
    EXPECT_EQ(source.m_spec.m_nodes[1].m_wordB, 1u);
    EXPECT_EQ(source.m_spec.m_nodes[1].m_wordA, 20u);
    float matrix[16] = {};
    // The value must hold exactly sixteen floats, or the copy below would read past its end.
    ASSERT_EQ(source.m_spec.m_actors[0].m_properties[0].m_value.size(), sizeof matrix);
    std::memcpy(matrix, source.m_spec.m_actors[0].m_properties[0].m_value.data(), sizeof matrix);
    // Elements 8 to 10 are the forward axis. At yaw=90 it has turned from z to x, giving 1, 0, 0;
    // the tolerance covers the rounding of sine and cosine. Elements 12 to 14 hold the position 1
    // 2 3, which no rotation touches, so it is compared exactly.
    EXPECT_NEAR(matrix[8], 1.0f, 1e-6f) << "forward x";
    EXPECT_NEAR(matrix[10], 0.0f, 1e-6f) << "forward z";
    EXPECT_EQ(matrix[12], 1.0f);
    EXPECT_EQ(matrix[14], 3.0f);
    EXPECT_EQ(matrix[15], 1.0f);
}

TEST(MissionSourceReaderTest, SoundBankLinesListTheirSlotsInOrderAndTheLapRaceLoadsTheRaceSounds)
{
    MissionSource source;
    std::string error;
    // A second SOUNDBANK line adds to the list instead of replacing it, and the slots are not
    // sorted: "6 0" and then "351" give 6, 0, 351. Slots 0 and 351 are also the two ends of the
    // accepted range.
    ASSERT_TRUE(
        MissionSourceReader::Read("MISSION 20 \"A\"\nSOUNDBANK 6 0\nSOUNDBANK 351\n", "a.txt", {}, source, error))
        << error;
    EXPECT_EQ(source.m_spec.m_soundBanks, (std::vector<uint32_t>{6, 0, 351}));

    std::vector<MissionSource> missions;
    ASSERT_TRUE(DemoMissionData::ReadMissions(TAMSOL_DATA_SRC_DIR, false, missions, error)) << error;
    ASSERT_GT(missions.size(), 2u);
    // Confirms that index 2 is the lap race before its sound banks are judged.
    ASSERT_EQ(missions[2].m_id, 12);
    EXPECT_EQ(missions[2].m_spec.m_soundBanks, (std::vector<uint32_t>{6})) << "the count's beep and start tone";
}
