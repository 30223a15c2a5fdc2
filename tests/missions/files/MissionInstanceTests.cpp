// A mission archive attaches into its tables; damaged archives are refused whole with one report
// line; the run state finishes on time; the node and actor type vocabularies.
#include "core/files/ChunkArchiveWriter.h"
#include "missions/files/MissionInstance.h"
#include "missions/files/MissionNodeTypes.h"
#include "core/registry/ServiceTable.h"
#include "sound/SoundBank.h"
#include "core/text/TextRenderer.h"
#include "world/Spooling/TextTableChunkManager.h"
#include "tests/missions/files/MissionFixtures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace MissionFileLayout;

namespace
{
// Takes missions from written bytes through attaching, activation, ending and drawing, and checks
// what is kept, refused or reported on the way. AttachedMission wraps mission data in an asset,
// opens it as an archive and attaches chunk 0; its members are destroyed in reverse, so the
// mission goes before the archive and the bytes. Damage tests build the chunk tree, alter it and
// only then write it. Run tests put a recording host in the static host pointer before attaching,
// because attaching may already activate the mission. Sound and text tests swap their own services
// into ServiceTable and put the previous ones back.
struct AttachedMission
{
    std::vector<uint8_t> m_asset;
    ChunkArchive m_archive;
    MissionInstance m_mission;

    explicit AttachedMission(const std::vector<uint8_t>& missionData) : m_asset(AssetOf(missionData))
    {
        EXPECT_TRUE(m_archive.AttachImage(m_asset.data(), m_asset.size()));
        m_mission.AttachChunk(m_archive, 0);
    }
};

// Writes a chunk tree as it stands, which lets a test alter chunks between BuildChunks and
// writing.
std::vector<uint8_t> Written(const std::vector<MissionChunkBytes>& chunks)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(MissionFileWriter::WriteImage(chunks, bytes, error)) << error;
    return bytes;
}

// Searches depth first, a chunk's children before its next sibling, and returns the first match or
// null. The pointer leads into the vectors, so inserting or removing chunks can make it invalid.
MissionChunkBytes* FindChunk(std::vector<MissionChunkBytes>& chunks, uint32_t tag)
{
    for (MissionChunkBytes& chunk : chunks)
    {
        if (chunk.m_tag == tag)
            return &chunk;
        if (MissionChunkBytes* inner = FindChunk(chunk.m_children, tag))
            return inner;
    }
    return nullptr;
}
} // namespace

TEST(MissionInstanceAttach, TheWrittenMissionAttachesWithItsCounts)
{
    std::vector<uint8_t> data;
    std::string error;
    ASSERT_TRUE(MissionFileWriter::Write(SmallMission(11), data, error)) << error;
    // The counter is set up before attaching so that lines reported during the attach are heard.
    ReportCounter reports;
    AttachedMission attached(data);
    MissionInstance& mission = attached.m_mission;
    EXPECT_TRUE(mission.IsLoaded());
    EXPECT_FALSE(mission.IsActive());
    EXPECT_EQ(mission.GetFault(), EMissionFileFault_None);
    EXPECT_EQ(mission.GetMissionId(), 11u);
    EXPECT_EQ(mission.GetCurrentMissionId(), 11);
    EXPECT_EQ(mission.Actors().Count(), 2u);
    EXPECT_EQ(mission.Actors().GetType(1), 2);
    EXPECT_EQ(mission.Actors().GetWordA(1), 11u);
    EXPECT_EQ(mission.Actors().GetWordB(1), 1u);
    EXPECT_EQ(mission.Nodes().Count(), 3u);
    EXPECT_EQ(mission.Nodes().GetType(2), 5);
    EXPECT_EQ(mission.Nodes().GetWordB(2), 2u);
    EXPECT_EQ(mission.Counters().Count(), 2u);
    EXPECT_EQ(mission.Counters().GetCounter(1).GetId(), 8);
    // Attaching keeps the value from the file; it is activation that sets counters to 0.
    EXPECT_EQ(mission.Counters().GetCounter(1).GetValue(), -2);
    EXPECT_EQ(mission.NodeEntries().Count(), 2u);
    EXPECT_EQ(mission.NodeEntries().GetNodeIndex(1), 2);
    EXPECT_EQ(mission.WireCollections().Count(), 2u);
    WireCollection wires;
    ASSERT_TRUE(mission.WireCollections().GetCollection(1, wires));
    EXPECT_EQ(wires.m_count, 1u);
    EXPECT_EQ(wires.WireKind(0), 11);
    // Two collections were written, so index 2 is one past the end. The lookup answers false, as
    // it does for the negative set index below.
    EXPECT_FALSE(mission.WireCollections().GetCollection(2, wires));
    ActorSetView set;
    ASSERT_TRUE(mission.ActorSets().GetSet(0, set));
    EXPECT_EQ(set.m_count, 2u);
    EXPECT_EQ(set.MemberIndex(1), 1);
    EXPECT_FALSE(mission.ActorSets().GetSet(-1, set));
    EXPECT_EQ(mission.ActorProperties().GetBlockCount(), 2u);
    // The third node was written without properties and still has a block, so blocks and records
    // match one to one.
    EXPECT_EQ(mission.NodeProperties().GetBlockCount(), 3u);
    EXPECT_EQ(mission.Strings().FindString("PWIRECOLLECTION"), mission.Strings().FindString("pWireCollection"));
    EXPECT_EQ(mission.Strings().GetString(int32_t(mission.Strings().Count())), nullptr);
    // No streamed bank: -1 and ready.
    EXPECT_EQ(mission.StreamedBank().GetBankId(), -1);
    EXPECT_TRUE(mission.IsStreamedBankReady());
    EXPECT_TRUE(reports.Lines().empty());

    mission.DetachChunk();
    EXPECT_FALSE(mission.IsLoaded());
    EXPECT_EQ(mission.GetMissionId(), uint32_t(kNoMissionId));
    // An empty mission gives kNoMissionId from one getter and -1 from the other, so callers must
    // compare each with its own value.
    EXPECT_EQ(mission.GetCurrentMissionId(), -1);
    EXPECT_EQ(mission.Nodes().Count(), 0u);
}

TEST(MissionInstanceAttach, UnknownTagsAreSkippedAndAStreamedBankIsKept)
{
    MissionSpec spec = SmallMission(12);
    spec.m_streamedBank = 21;
    spec.m_animation = 3;
    std::vector<MissionChunkBytes> chunks = MissionFileWriter::BuildChunks(spec);
    // One unknown chunk goes in front at the top level and another inside the actor chunk, so
    // skipping is tested at both depths. The insert comes before FindChunk because it moves the
    // elements that the pointer would lead to.
    chunks.insert(chunks.begin(), MissionChunkBytes{fourCC("ZZZZ"), {1, 2, 3}, {}});
    FindChunk(chunks, kActorChunkTag)->m_children.push_back(MissionChunkBytes{fourCC("LESC"), {9}, {}});
    ReportCounter reports;
    AttachedMission attached(Written(chunks));
    EXPECT_EQ(attached.m_mission.GetFault(), EMissionFileFault_None);
    EXPECT_EQ(attached.m_mission.GetMissionId(), 12u);
    EXPECT_EQ(attached.m_mission.Nodes().Count(), 3u);
    EXPECT_EQ(attached.m_mission.StreamedBank().GetBankId(), 21);
    EXPECT_EQ(attached.m_mission.GetAnimationCount(), 1);
    EXPECT_EQ(attached.m_mission.GetAnimationId(), 3);
    EXPECT_TRUE(reports.Lines().empty());
}

namespace
{
// One way to spoil a good mission, with the fault it must give. The function works on a fresh
// chunk tree, so cases do not affect each other.
struct DamageCase
{
    const char* m_name;
    EMissionFileFault m_fault;
    std::function<void(std::vector<MissionChunkBytes>&)> m_damage;
};

// Children are cleared so that the given bytes are the chunk's whole content. A failed ASSERT
// leaves only this helper, not the test that called it.
void SetBytes(std::vector<MissionChunkBytes>& chunks, uint32_t tag, std::vector<uint8_t> bytes)
{
    MissionChunkBytes* const chunk = FindChunk(chunks, tag);
    ASSERT_NE(chunk, nullptr);
    chunk->m_bytes = std::move(bytes);
    chunk->m_children.clear();
}

// Overwrites four bytes at a byte offset and leaves the chunk's size alone, so a raised count
// claims more than the chunk holds.
void PutWord(std::vector<MissionChunkBytes>& chunks, uint32_t tag, uint32_t at, uint32_t value)
{
    MissionChunkBytes* const chunk = FindChunk(chunks, tag);
    ASSERT_NE(chunk, nullptr);
    ASSERT_LE(at + 4, chunk->m_bytes.size());
    std::memcpy(chunk->m_bytes.data() + at, &value, 4);
}

// Most cases raise a count past what SmallMission writes, such as 3 sound banks where 2 ids
// follow, or 4 node records where there are 3. A count of 0x40000000 times an entry size divisible
// by four is 0 in 32 bits, so the size check must not wrap. Counts of 1025 nodes and 5000 actors
// also exceed the data, yet must give the "too many" faults, so the limit has to be tested before
// the room for the records.
const DamageCase kDamageCases[] = {
    {"actor image", EMissionFileFault_ActorImage,
     [](auto& c) {
         SetBytes(c, kActorChunkTag, {1, 2, 3, 4});
     }},
    {"node image", EMissionFileFault_NodeImage, [](auto& c) { SetBytes(c, kNodeChunkTag, {}); }},
    {"short count", EMissionFileFault_CountMissing,
     [](auto& c) {
         // Two bytes are too short to hold the four-byte count.
         SetBytes(c, kCountersTag, {1, 0});
     }},
    {"string offsets", EMissionFileFault_StringOffsets, [](auto& c) { PutWord(c, kStringsTag, 0, 1000); }},
    {"string outside", EMissionFileFault_StringOutside, [](auto& c) { PutWord(c, kStringsTag, 4, 0xFFFF); }},
    {"unterminated", EMissionFileFault_StringUnterminated,
     [](auto& c) {
         // One string is announced at offset 8, just after the count and the offset itself. The
         // chunk ends after "ab" with no zero byte, so reading it as a C string would run off the
         // end.
         SetBytes(c, kStringsTag, {1, 0, 0, 0, 8, 0, 0, 0, 'a', 'b'});
     }},
    {"streamed bank", EMissionFileFault_StreamedBank,
     [](auto& c) {
         SetBytes(c, kStreamedBankTag, {1, 0, 0, 0});
     }},
    {"sound banks", EMissionFileFault_SoundBanks, [](auto& c) { PutWord(c, kSoundBanksTag, 0, 3); }},
    {"wires", EMissionFileFault_WireCollections, [](auto& c) { PutWord(c, kWireCollectionsTag, 4, 40); }},
    {"wire lists", EMissionFileFault_WireCollections, [](auto& c) { PutWord(c, kWireCollectionsTag, 0, 3); }},
    {"counters", EMissionFileFault_Counters, [](auto& c) { PutWord(c, kCountersTag, 0, 0x40000000); }},
    {"node entries", EMissionFileFault_NodeEntries, [](auto& c) { PutWord(c, kNodeEntriesTag, 0, 5); }},
    {"actor sets", EMissionFileFault_ActorSets, [](auto& c) { PutWord(c, kActorSetsTag, 4, 0xFFFFFFFF); }},
    {"node records", EMissionFileFault_NodeRecords, [](auto& c) { PutWord(c, kNodeRecordsTag, 0, 4); }},
    {"actor records", EMissionFileFault_ActorRecords, [](auto& c) { PutWord(c, kActorRecordsTag, 0, 3); }},
    {"too many nodes", EMissionFileFault_TooManyNodes, [](auto& c) { PutWord(c, kNodeRecordsTag, 0, 1025); }},
    {"too many actors", EMissionFileFault_TooManyActors, [](auto& c) { PutWord(c, kActorRecordsTag, 0, 5000); }},
    {"property blocks", EMissionFileFault_PropertyBlocks, [](auto& c) { PutWord(c, kPropertiesTag, 0, 9); }},
    {"property entry", EMissionFileFault_PropertyEntries, [](auto& c) { PutWord(c, kPropertiesTag, 12, 0x7FFFFFF0); }},
    {"short info", EMissionFileFault_Info, [](auto& c) { FindChunk(c, kInfoTag)->m_bytes.resize(49); }},
    {"animation", EMissionFileFault_Animation,
     [](auto& c) {
         SetBytes(c, kAnimationTag, {1, 0, 0, 0, 7});
     }},
};
} // namespace

TEST(MissionInstanceAttach, EachDamagedArchiveGivesAnEmptyMissionAndOneReportLine)
{
    for (const DamageCase& damage : kDamageCases)
    {
        SCOPED_TRACE(damage.m_name);
        std::vector<MissionChunkBytes> chunks = MissionFileWriter::BuildChunks(SmallMission(13));
        damage.m_damage(chunks);
        const std::vector<uint8_t> data = Written(chunks);
        // The check without a mission and the attach below must agree on the fault. The counter is
        // created after this call, so the single line expected comes from attaching.
        EXPECT_EQ(CheckMissionImage(data.data(), data.size()), damage.m_fault);
        ReportCounter reports;
        AttachedMission attached(data);
        MissionInstance& mission = attached.m_mission;
        EXPECT_EQ(mission.GetFault(), damage.m_fault);
        // A refused mission still counts as loaded; it is GetFault and the empty tables that tell
        // it from a good one.
        EXPECT_TRUE(mission.IsLoaded());
        EXPECT_EQ(mission.GetMissionId(), uint32_t(kNoMissionId));
        // The counts are unsigned, so one sum of 0 shows that each table is empty and that nothing
        // read before the fault was kept.
        EXPECT_EQ(mission.Nodes().Count() + mission.Actors().Count() + mission.Strings().Count() +
                      mission.Counters().Count() + mission.WireCollections().Count(),
                  0u);
        EXPECT_FALSE(mission.NodeProperties().HasBlock());
        ASSERT_EQ(reports.Lines().size(), 1u);
        EXPECT_NE(reports.Lines()[0].find(MissionFileFaultText(damage.m_fault)), std::string::npos)
            << reports.Lines()[0];
    }
}

TEST(MissionInstanceAttach, ImagesThatDoNotOpenAreRefused)
{
    // The bytes begin like an archive but do not open as one. Given directly they fail as the
    // outer archive; wrapped below as the mission entry of a valid archive, they get past that and
    // fail as the mission image.
    const std::vector<uint8_t> junk = {'C', 'H', 'N', 'K', 9, 9, 9};
    EXPECT_EQ(CheckMissionImage(junk.data(), junk.size()), EMissionFileFault_Archive);
    ChunkArchiveWriter outer(EChunkLayout_Image);
    ASSERT_TRUE(outer.AddEntry(kMissionDataTag, 1, junk.data(), uint32_t(junk.size())));
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(outer.Write(image, error)) << error;
    EXPECT_EQ(CheckMissionImage(image.data(), image.size()), EMissionFileFault_MissionImage);
    // A well-formed archive without "LELD" is an empty mission, not a refusal.
    ChunkArchiveWriter empty(EChunkLayout_Image);
    ASSERT_TRUE(empty.Write(image, error)) << error;
    EXPECT_EQ(CheckMissionImage(image.data(), image.size()), EMissionFileFault_None);
}

namespace
{
/// Records what the mission asks of its system.
struct RecordingHost : MissionHost
{
    bool m_activated = false;
    bool m_startResult = true;
    std::vector<std::pair<int32_t, int32_t>> m_statuses;
    int m_ends = 0;
    int m_closes = 0;

    bool AreMissionsActivated() const override { return m_activated; }
    bool StartFirstNode(MissionInstance&) override { return m_startResult; }
    bool SetMissionStatus(int32_t mission, int32_t status) override
    {
        m_statuses.emplace_back(mission, status);
        // The answer is the opposite of the start result, so a mission that returned this one from
        // Activate by mistake would be noticed.
        return !m_startResult;
    }
    void OnMissionEnd(MissionInstance&) override { ++m_ends; }
    void CloseMission(MissionInstance&) override { ++m_closes; }
};

struct HostScope
{
    // The host is a static pointer shared by all missions, so it is cleared at the end of the
    // scope and does not outlast the host object.
    explicit HostScope(MissionHost& host) { MissionInstance::SetHost(&host); }
    ~HostScope() { MissionInstance::SetHost(nullptr); }
};

std::vector<uint8_t> WrittenMission(uint16_t id)
{
    std::vector<uint8_t> data;
    std::string error;
    EXPECT_TRUE(MissionFileWriter::Write(SmallMission(id), data, error)) << error;
    return data;
}

/// A mission 11 attached under a recording host.
class MissionRunTest : public ::testing::Test
{
protected:
    // Member order matters: the host is set before the mission attaches, and since destruction
    // runs in reverse it is still set when the mission goes.
    RecordingHost host;
    HostScope scope{host};
    AttachedMission attached{WrittenMission(11)};
    MissionInstance& mission = attached.m_mission;
};
} // namespace

TEST(MissionInstanceRun, MissionFiveAnswersItsStartResultAndStillTellsTheTree)
{
    RecordingHost host;
    HostScope scope(host);
    host.m_activated = true;
    host.m_startResult = true;
    AttachedMission attached(WrittenMission(5));
    // Attached while the system's missions run: activated at once.
    EXPECT_TRUE(attached.m_mission.IsActive());
    ASSERT_EQ(host.m_statuses.size(), 1u);
    // Mission 5 sends status 1 for mission 15, not for its own id. Mission 6, attached at the end,
    // sends nothing.
    EXPECT_EQ(host.m_statuses[0], std::make_pair(15, 1));
    attached.m_mission.Deactivate(false);
    // The start now fails while SetMissionStatus answers true. Activate must return false and
    // still send its status, which makes the second entry.
    host.m_startResult = false;
    EXPECT_FALSE(attached.m_mission.Activate());
    EXPECT_EQ(host.m_statuses.size(), 2u);

    AttachedMission other(WrittenMission(6));
    EXPECT_EQ(host.m_statuses.size(), 2u);
}

TEST_F(MissionRunTest, ActivationResetsCountersAndRunState)
{
    EXPECT_FALSE(mission.IsActive());
    mission.Activate();
    // The file gives this counter 3, so reading 0 shows that activation reset it.
    EXPECT_EQ(mission.Counters().GetCounter(0).GetValue(), 0);
    mission.Counters().GetCounter(0).Add(4);
    // This leaves a pending result behind, which the second activation has to clear along with the
    // counter.
    mission.SetEnd(EMissionResult_Completed, TextRef{}, 0.0f);
    mission.Deactivate(false);
    mission.Activate();
    EXPECT_EQ(mission.Counters().GetCounter(0).GetValue(), 0);
    EXPECT_EQ(mission.GetRunState().m_result, EMissionResult_None);
    EXPECT_EQ(mission.GetRunState().m_missionId, 11);
}

TEST_F(MissionRunTest, APendingFinishWithoutCountdownFinishesInTheSameStep)
{
    mission.Activate();
    mission.SetEnd(EMissionResult_Completed, TextRef{}, 0.0f);
    mission.Update();
    EXPECT_TRUE(mission.GetRunState().m_finished);
    EXPECT_EQ(host.m_ends, 1);
    EXPECT_EQ(host.m_closes, 1);
    EXPECT_FALSE(mission.IsActive());
}

TEST_F(MissionRunTest, ACountdownOfOneAndAHalfSecondsFinishesAfter180Steps)
{
    mission.Activate();
    mission.SetEnd(EMissionResult_Restart, TextRef{}, 1.5f);
    // 1.5 seconds at 120 steps a second are 180 steps. The first 179 must not finish the mission;
    // the update after the loop is the 180th.
    for (int step = 1; step < 180; ++step)
    {
        mission.Update();
        ASSERT_FALSE(mission.GetRunState().m_finished) << step;
    }
    mission.Update();
    EXPECT_EQ(host.m_ends, 1);
    // A restart deactivates and activates again, without closing the mission.
    EXPECT_EQ(host.m_closes, 0);
    EXPECT_TRUE(mission.IsActive());
    // Activating again resets the run state, so the finished flag is already down when Update
    // returns.
    EXPECT_FALSE(mission.GetRunState().m_finished);
}

TEST(MissionFileVocabulary, NodeTypeNamesAndActorClasses)
{
    EXPECT_STREQ(MissionNodeTypeName(50), "Oh bugger!");
    EXPECT_STREQ(MissionNodeTypeName(133), "MNTYPE_TESSIKO_TAMPERED_VEHICLE");
    EXPECT_STREQ(MissionNodeTypeName(1), "MNTYPE_LOGIC_START");
    EXPECT_STREQ(MissionNodeTypeName(12), "MNTYPE_AREA_WATCH");
    EXPECT_STREQ(MissionNodeTypeName(32), "MNTYPE_VOLUME_WATCH");
    EXPECT_STREQ(MissionNodeTypeName(219), "MNTYPE_COP_DIFFICULTY_CONTROL");
    EXPECT_STREQ(MissionNodeTypeName(255), "MNTYPE_INVALID");
    int unnamed = 0;
    // Goes through all 256 values. A named type must be found again under its own number, which
    // also shows that no two types share a name. The other 97 give the placeholder text, leaving
    // 159 named.
    for (int type = 0; type < 256; ++type)
    {
        const char* const name = MissionNodeTypeName(uint8_t(type));
        if (std::string(name) == "Oh bugger!")
            ++unnamed;
        else
            EXPECT_EQ(FindMissionNodeType(name), type) << name;
    }
    EXPECT_EQ(unnamed, 62 + 1 + 34);
    EXPECT_EQ(MissionActorTypeToClass(3).m_objectType, 112);
    EXPECT_STREQ(MissionActorTypeToClass(3).m_className, "VehicleInstance");
    // Type 120 has an object type but no class name, so the name can be null even when the type is
    // known. Type 7 has neither an object type nor a place in that scheme and gives
    // kNoClassObjectType.
    EXPECT_EQ(MissionActorTypeToClass(120).m_objectType, 133);
    EXPECT_EQ(MissionActorTypeToClass(120).m_className, nullptr);
    EXPECT_EQ(MissionActorTypeToClass(7).m_objectType, kNoClassObjectType);
    EXPECT_EQ(FindMissionActorType("CharacterInstance"), 2);
    EXPECT_EQ(FindMissionActorType("Nothing"), -1);
}

namespace
{
/// Answers every reference but one, and records what was taken and given back.
class CountingBanks : public SoundBank
{
public:
    bool AddBankRef(int slot) override
    {
        m_added.push_back(slot);
        // Slot 9 is refused but still recorded in m_added, so the list shows what was asked for
        // and not what was granted.
        return slot != 9;
    }
    void ReleaseBankRef(int slot) override { m_released.push_back(slot); }
    void Update() override { ++m_updates; }

    std::vector<int> m_added;
    std::vector<int> m_released;
    int m_updates = 0;
};
} // namespace

TEST(MissionInstanceAttach, SoundBanksOutsideTheSlotsAreSkippedAndNoMoreThan48Kept)
{
    MissionSpec spec = SmallMission(11);
    // Slots 352 and 0xFFFFFFFF are out of range and 9 is refused, so 4 and 351 are kept. The 60
    // ids from 100 on then fill the other 46 places: index 2 holds 100 and index 47 holds 145.
    spec.m_soundBanks = {4, 352, 9, 351, 0xFFFFFFFFu};
    for (uint32_t id = 100; id < 160; ++id)
        spec.m_soundBanks.push_back(id);
    std::vector<uint8_t> data;
    std::string error;
    ASSERT_TRUE(MissionFileWriter::Write(spec, data, error)) << error;
    CountingBanks banks;
    void* const previous = ServiceTable[EService_SoundBank];
    ServiceTable[EService_SoundBank] = &banks;
    {
        // The inner scope destroys the mission while the counting banks are still in the service
        // table, since its destructor gives the references back through them.
        MissionInstance mission;
        ASSERT_EQ(mission.Attach(data.data(), data.size()), EMissionFileFault_None);
        EXPECT_EQ(banks.m_updates, 1);
        ASSERT_EQ(mission.SoundBanks().Count(), 48u);
        EXPECT_EQ(mission.SoundBanks().GetBankId(0), 4);
        EXPECT_EQ(mission.SoundBanks().GetBankId(1), 351) << "352 is no slot; 9 was not taken";
        EXPECT_EQ(mission.SoundBanks().GetBankId(47), 100 + 45);
        for (const int slot : banks.m_added)
            EXPECT_LE(slot, 351);
        // Detaching keeps the references; the instance gives them back when it goes.
        mission.DetachChunk();
        EXPECT_TRUE(banks.m_released.empty());
    }
    // Exactly the 48 references held are released; the refused slot 9 and the ids beyond the limit
    // are not.
    EXPECT_EQ(banks.m_released.size(), 48u);
    ServiceTable[EService_SoundBank] = previous;
}

namespace
{
/// Keeps the style and id of each text drawn by id.
class StyleRecorder final : public TextRenderer
{
public:
    TextExtent DrawStringIdText(TextQuadTarget*, const TextStyle& style, uint32_t stringId,
                                std::span<const TextFormatArg>) override
    {
        m_styles.push_back(style);
        m_ids.push_back(stringId);
        return {};
    }
    std::vector<TextStyle> m_styles;
    std::vector<uint32_t> m_ids;
};

/// The table of key 14 is string table 6.
class OneTable final : public TextTableChunkManager
{
public:
    // Only key 14 has a table, so a message with key 15 finds none.
    int32_t FindTable(int32_t key) const override { return key == 14 ? 6 : kNoTable; }
};
} // namespace

TEST(MissionInstanceRun, TheEndMessageIsDrawnWhileTheMissionEndsInItsOwnStyle)
{
    StyleRecorder text;
    OneTable tables;
    void* const previousText = ServiceTable[EService_TextRenderer];
    void* const previousTables = ServiceTable[EWorldService_TextTableChunkManager];
    // The table stores void pointers, so each object is first cast to the interface its users will
    // cast back to.
    ServiceTable[EService_TextRenderer] = static_cast<TextRenderer*>(&text);
    ServiceTable[EWorldService_TextTableChunkManager] = static_cast<TextTableChunkManager*>(&tables);
    RecordingHost host;
    HostScope scope(host);
    AttachedMission attached(WrittenMission(14));
    MissionInstance& mission = attached.m_mission;
    mission.Activate();
    TextRef message;
    message.SetTextId(2);
    message.SetTableKey(14);
    mission.Draw(nullptr);
    EXPECT_TRUE(text.m_ids.empty()) << "no result yet";
    mission.SetEnd(EMissionResult_Completed, message, 2.0f);
    mission.Draw(nullptr);
    ASSERT_EQ(text.m_ids.size(), 1u);
    // The message's text id 2 is drawn from table 6, which OneTable gives for the message's key
    // 14.
    EXPECT_EQ(text.m_ids[0], 2u);
    const TextStyle& style = text.m_styles[0];
    EXPECT_EQ(style.m_stringTable, 6);
    EXPECT_FLOAT_EQ(style.m_x, 0.1f);
    EXPECT_FLOAT_EQ(style.m_y, 0.25f);
    // Starting at 0.1 with a wrap width of 0.8 leaves 0.1 free on the right as well, so the
    // centred text sits in the middle of the screen.
    EXPECT_FLOAT_EQ(style.m_wrapWidth, 0.8f);
    EXPECT_EQ(style.m_justify, TextStyle::EJustify_Centre);
    // A message of another table, and a finished mission, draw nothing.
    message.SetTableKey(15);
    mission.SetEnd(EMissionResult_Completed, message, 2.0f);
    mission.Draw(nullptr);
    message.SetTableKey(14);
    mission.SetEnd(EMissionResult_Completed, message, 0.0f);
    // With no countdown this one update finishes the mission, so the draw after it adds nothing
    // although the message and its table are valid.
    mission.Update();
    mission.Draw(nullptr);
    EXPECT_EQ(text.m_ids.size(), 1u);
    ServiceTable[EService_TextRenderer] = previousText;
    ServiceTable[EWorldService_TextTableChunkManager] = previousTables;
}
