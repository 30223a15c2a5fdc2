// The progress tree: the table built from the profile, the markers the loaded missions register,
// what a start, completion or failure changes, which missions' data is asked for, the markers the
// map shows and the limits of its lists.
#include "tests/missions/progress/MissionProgressFixture.h"
#include "tests/support/TestNames.h"
#include "core/text/StringTableManager.h"
#include "ui/hud/HudScreen.h"
#include "world/seams/FilmStarter.h"
#include "world/Spooling/TextTableChunkManager.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace MissionProgressTesting;

namespace
{
using Node = MissionProgressNode;
using Tree = MissionProgressTreeService;

/// The markers the screen took this frame: its list holds the player's arrow besides.
std::vector<HudElementRecord> Markers(const HudScreen& screen)
{
    // An element is kept when its read succeeds and its kind is neither the player's nor empty. A
    // marker of kind EHudElementKind_Hidden therefore still counts, which the marker kind cases
    // below need for kind 5.
    std::vector<HudElementRecord> markers;
    for (int32_t n = 0; n < screen.GetElementCount(); ++n)
    {
        HudElementRecord element;
        if (screen.GetElementAt(n, element) && element.m_kind != EHudElementKind_Player &&
            element.m_kind != EHudElementKind_Empty)
            markers.push_back(element);
    }
    return markers;
}

// An unrotated place whose translation sits in row 3. Its z of -416 differs from the -424 at which
// Register puts markers and from the 5000 where SetUp puts the player, so a checkpoint's z tells
// which of the three it was taken from.
Matrix44 StartPlace()
{
    Matrix44 matrix = Matrix44::Identity();
    matrix.m_rows[3] = Vector4{4.0f, 0.0f, -416.0f, 1.0f};
    return matrix;
}
} // namespace

// ---- Building ------------------------------------------------------------------------------------

TEST_F(MissionProgressTest, AnEmptyProfileGivesTheBasePairInProgressAsTheRoot)
{
    // Tree() builds the service on its first call, here from a profile without pairs. The expected
    // table still holds one pair, id -1, and the path already counts the root. Depth 1 therefore
    // means that no mission runs.
    EXPECT_EQ(Tree().GetStatusTable().Count(), 1);
    EXPECT_EQ(Tree().GetMissionStatus(-1), Tree::EStatus_InProgress);
    EXPECT_EQ(Tree().GetDepth(), 1);
    EXPECT_EQ(Tree().GetMissionKind(-1), Node::EKind_Root);
    EXPECT_EQ(Tree().GetCurrentMissionValue(), -1);
    EXPECT_FALSE(Tree().IsInsideMission());
}

TEST_F(MissionProgressTest, TheProfilesPairsAreTakenAndNewMarkersAreUnavailable)
{
    // The pairs must be given before the first call of Tree(), which Register makes, because the
    // profile is read when the tree is built.
    m_profile.m_pairs = {{-1, 5}, {11, 3}, {12, 1}, {11, 7}};
    Register(13);
    EXPECT_EQ(Tree().GetMissionStatus(11), 3) << "the first pair of a duplicated id counts";
    EXPECT_EQ(Tree().GetMissionStatus(12), 1);
    EXPECT_EQ(Tree().GetMissionStatus(13), Tree::EStatus_Unavailable);
    EXPECT_EQ(Tree().GetMissionStatus(99), -1);
    // Four given pairs, the duplicate of 11 included, and one added by registering 13 make five.
    // Asking for the unknown 99 adds none.
    EXPECT_EQ(Tree().GetStatusTable().Count(), 5);
}

// Mission 21 is offered by 11 and registered twice, while 22 names a parent, 77, that is not in
// the tree and so goes to the root. Starting 11 makes its children the ones visited: a second node
// for 21 or a wrongly placed 22 would show up as a second marker.
TEST_F(MissionProgressTest, AMarkerJoinsItsParentOrTheRootAndOnlyOncePerSubtree)
{
    Register(11);
    Register(21, Node::EKind_Marker, 1, 11);
    Register(21, Node::EKind_Marker, 1, 11);
    Register(22, Node::EKind_Marker, 1, 77);
    ASSERT_TRUE(Tree().SetStatus(11, Tree::EStatus_Available, true));
    ASSERT_TRUE(Tree().SetStatus(11, Tree::EStatus_InProgress, true));
    ASSERT_TRUE(Tree().SetStatus(21, Tree::EStatus_Available, true));
    ASSERT_TRUE(Tree().SetStatus(22, Tree::EStatus_Available, true));
    // The children of the mission in progress are its markers: 21 only.
    HudScreen screen;
    Tree().VisitCurrentChildren(screen);
    const std::vector<HudElementRecord> markers = Markers(screen);
    ASSERT_EQ(markers.size(), 1u);
    const HudElementRecord& element = markers[0];
    EXPECT_EQ(element.m_mission.m_missionId, 21);
}

/// The free-roam mission's text table, found under its id, with the names of its markers.
class MarkerNameTables final : public TextTableChunkManager
{
public:
    // Answers for a single key, so a marker's name is found only when the marker carries the right
    // table key. Any other key gets kNoTable.
    int32_t FindTable(int32_t key) const override { return key == m_key ? m_table : kNoTable; }
    int32_t m_key = -1;
    int32_t m_table = kNoTable;
};

TEST_F(MissionProgressTest, MissionAndReplayMarkersCarryTheirMissionsNameForTheMapPage)
{
    // The text begins with a byte order mark, and its entry's id 00003 is the number that
    // SetTextId(3) refers to below.
    std::u16string text = u"\uFEFF<ID>00003</ID><TEXT>Lap race</TEXT>\r\n";
    StringTableManager strings;
    // The service in place is kept and put back at the end, because TearDown clears just the
    // spooler, mission system and world slots.
    StringTableManager* const savedStrings = GetService<StringTableManager>(EService_StringTableManager);
    SetService<StringTableManager>(EService_StringTableManager, &strings);
    MarkerNameTables tables;
    tables.m_key = 10;
    // The size is given in bytes, two for each UTF-16 unit: the 38 units here make 76 bytes.
    tables.m_table = strings.LoadTableFromMemory(text.data(), uint32_t(text.size() * 2));
    ServiceTable[EWorldService_TextTableChunkManager] = &tables;

    MissionStartPoint race;
    race.m_subMissionId = 12;
    // This name is a reference, text 3 of the table under key 10, so it has to be looked up
    // through both services. The replay marker below carries its name as plain text and covers the
    // other way.
    race.m_missionName.SetTextId(3);
    race.m_missionName.SetTableKey(10);
    race.m_eventType = Node::EKind_Marker;
    race.m_flags = 1;
    Tree().RegisterMarker(race);
    MissionStartPoint replay;
    replay.m_subMissionId = 13;
    replay.m_missionName.SetPlainText("Chase");
    replay.m_eventType = Node::EKind_ReplayMarker;
    replay.m_flags = 1;
    Tree().RegisterMarker(replay);
    ASSERT_TRUE(Tree().SetStatus(12, Tree::EStatus_Available, true));
    ASSERT_TRUE(Tree().SetStatus(13, Tree::EStatus_Available, true));
    HudScreen screen;
    Tree().VisitCurrentChildren(screen);
    const std::vector<HudElementRecord> markers = Markers(screen);
    ASSERT_EQ(markers.size(), 2u);
    // The loop does not depend on the order of the markers: it picks the expected name by the
    // element's kind, "Lap race" for the mission icon and "Chase" for the replay marker.
    for (const HudElementRecord& element : markers)
    {
        // The label must be known to be non-null before a string is built from it, as constructing
        // one from a null pointer is undefined.
        ASSERT_NE(element.m_label, nullptr) << element.m_kind;
        EXPECT_EQ(std::u16string(element.m_label),
                  element.m_kind == EHudElementKind_MissionIcon ? u"Lap race" : u"Chase");
    }
    // The tables and strings are locals of this test, so their slots must stop pointing at them
    // before they go out of scope.
    ServiceTable[EWorldService_TextTableChunkManager] = nullptr;
    SetService<StringTableManager>(EService_StringTableManager, savedStrings);
}

// ---- Starting, completing and failing ------------------------------------------------------------

TEST_F(MissionProgressTest, AStartReleasesTheSiblingsDataAndSavesTheCheckpoint)
{
    Register(11);
    Register(12);
    // The matrix is set before the start, since the checkpoint is taken as the mission goes in
    // progress.
    Tree().SetMarkerMatrix(11, StartPlace());
    ASSERT_TRUE(Tree().SetStatus(11, Tree::EStatus_Available, true));
    ASSERT_TRUE(Tree().SetStatus(12, Tree::EStatus_Available, true));
    // Both missions hold one request before the start, so the 0 expected for 12 afterwards shows a
    // release and not a request that was never made.
    ASSERT_EQ(m_spooler.CountOf(11), 1);
    ASSERT_EQ(m_spooler.CountOf(12), 1);

    EXPECT_TRUE(Tree().SetStatus(11, Tree::EStatus_InProgress, true));
    EXPECT_EQ(m_spooler.CountOf(11), 1) << "the started mission keeps its data";
    EXPECT_EQ(m_spooler.CountOf(12), 0);
    EXPECT_FALSE(Tree().IsDataRequested(12));
    // The path now holds the root and 11, hence depth 2.
    EXPECT_EQ(Tree().GetDepth(), 2);
    EXPECT_EQ(Tree().GetCurrentMissionValue(), 11);
    EXPECT_TRUE(Tree().IsInsideMission());
    EXPECT_TRUE(Tree().IsMissionRunning(11));
    const RespawnPoint& point = RespawnPoint::Get();
    EXPECT_TRUE(point.m_available);
    EXPECT_TRUE(point.m_matrixTaken);
    EXPECT_EQ(point.m_missionId, 11);
    // The z is that of StartPlace, so the marker's matrix was used and not the player's position.
    EXPECT_EQ(point.m_placement.m_rows[3].z, -416.0f);
    // The saved statuses already hold 11 as in progress (5): the copy includes the start itself.
    // Restoring them therefore puts the mission back to running and not to available.
    EXPECT_EQ(Tree().GetCheckpointTable().At(Tree().GetCheckpointTable().Find(11)).m_status, 5);
}

TEST_F(MissionProgressTest, AStartWithoutAMarkerMatrixKeepsWhereThePlayerStands)
{
    // The mission goes from unavailable straight to in progress; being available first is not
    // required. No matrix is set, so the player's position is what remains for the checkpoint.
    Register(11);
    ASSERT_TRUE(Tree().SetStatus(11, Tree::EStatus_InProgress, true));
    const RespawnPoint& point = RespawnPoint::Get();
    EXPECT_TRUE(point.m_available);
    EXPECT_FALSE(point.m_matrixTaken);
    EXPECT_EQ(point.m_placement.m_rows[3].x, kFarAway);
}

TEST_F(MissionProgressTest, AStartWithoutThePlayersInstanceLeavesTheCheckpointInvalid)
{
    // SetUp gives the world an instance, so it is taken away here before the start. The marker has
    // its matrix, which leaves the missing instance as the sole reason for the checkpoint staying
    // invalid.
    m_world.SetPlayerInstance(nullptr);
    Register(11);
    Tree().SetMarkerMatrix(11, StartPlace());
    EXPECT_TRUE(Tree().SetStatus(11, Tree::EStatus_InProgress, true));
    EXPECT_FALSE(RespawnPoint::Get().m_available);
    EXPECT_EQ(Tree().GetDepth(), 2) << "the mission runs all the same";
}

TEST_F(MissionProgressTest, AFailureWithoutTheFlagMakesTheMissionAvailableAndOpen)
{
    Register(11);
    ASSERT_TRUE(Tree().SetStatus(11, Tree::EStatus_Available, true));
    ASSERT_TRUE(Tree().SetStatus(11, Tree::EStatus_InProgress, true));
    // The status asked for is Failed but the one stored is Available, so the mission can be
    // started again. It leaves the path, depth 2 to 1, and enters the open list.
    EXPECT_TRUE(Tree().SetStatus(11, Tree::EStatus_Failed, false));
    EXPECT_EQ(Tree().GetMissionStatus(11), Tree::EStatus_Available);
    EXPECT_EQ(Tree().GetDepth(), 1);
    EXPECT_EQ(Tree().GetOpenCount(), 1);
    // Being inside a mission covers the open list as well as the path: at depth 1 with one open
    // mission the answer is still yes, until EndMission takes 11 off that list.
    EXPECT_TRUE(Tree().IsInsideMission()) << "its follow-up is not settled";
    EXPECT_TRUE(RespawnPoint::Get().m_available) << "the retry starts from the checkpoint";

    EXPECT_TRUE(Tree().EndMission(11));
    EXPECT_EQ(Tree().GetOpenCount(), 0);
    EXPECT_FALSE(Tree().IsInsideMission());
    EXPECT_FALSE(Tree().EndMission(11)) << "no longer open";
}

TEST_F(MissionProgressTest, RestoringTheSavedStatusesPutsBackThoseOfTheStart)
{
    Register(11);
    Register(12);
    // The start of 11 saves the statuses while 12 is still unavailable. What changes after this
    // line, 12 becoming available and 11 failing, is what the restore has to undo.
    ASSERT_TRUE(Tree().SetStatus(11, Tree::EStatus_InProgress, true));
    ASSERT_TRUE(Tree().SetStatus(12, Tree::EStatus_Available, true));
    ASSERT_TRUE(Tree().SetStatus(11, Tree::EStatus_Failed, false));
    ASSERT_EQ(Tree().GetDepth(), 1);
    Tree().RestoreSavedStatuses();
    EXPECT_EQ(Tree().GetMissionStatus(11), Tree::EStatus_InProgress);
    EXPECT_EQ(Tree().GetMissionStatus(12), Tree::EStatus_Unavailable);
    // The retry runs inside the mission again, as its start did.
    EXPECT_EQ(Tree().GetDepth(), 2);
    EXPECT_EQ(Tree().GetCurrentMissionValue(), 11);
    // The failure had put 11 on the open list. The restore takes it off again, so the mission is
    // not both running and waiting for its follow-up.
    EXPECT_EQ(Tree().GetOpenCount(), 0);
    Tree().RestoreSavedStatuses();
    EXPECT_EQ(Tree().GetDepth(), 2) << "a mission on the path is not pushed twice";
}

TEST_F(MissionProgressTest, RestoringWithoutACheckpointKeepsTheStatuses)
{
    // No mission has started and SetUp has reset the respawn point, so there is nothing to
    // restore. The available status of 11 must survive, and the root must stay in progress.
    Register(11);
    ASSERT_TRUE(Tree().SetStatus(11, Tree::EStatus_Available, true));
    Tree().RestoreSavedStatuses();
    EXPECT_EQ(Tree().GetMissionStatus(11), Tree::EStatus_Available);
    EXPECT_EQ(Tree().GetMissionStatus(-1), Tree::EStatus_InProgress);
}

// A failure with the flag at depth 1 has no story line to abandon: it is a plain failure.
TEST_F(MissionProgressTest, AFailureWithTheFlagAtDepthOneIsAPlainFailure)
{
    Register(11);
    // Ending does not put a mission on the path, which is how a mission can fail here while the
    // depth is still 1.
    ASSERT_TRUE(Tree().SetStatus(11, Tree::EStatus_Ending, true));
    ASSERT_EQ(Tree().GetDepth(), 1);
    EXPECT_TRUE(Tree().SetStatus(11, Tree::EStatus_Failed, true));
    EXPECT_EQ(Tree().GetMissionStatus(11), Tree::EStatus_Available);
    // The open count separates the two outcomes: a plain failure leaves the mission open, while an
    // abandoned story line, tested next, leaves none.
    EXPECT_EQ(Tree().GetOpenCount(), 1);
}

TEST_F(MissionProgressTest, AFailureWithTheFlagAbandonsTheStoryLine)
{
    Register(11);
    Register(21, Node::EKind_Marker, 1, 11);
    ASSERT_TRUE(Tree().SetStatus(11, Tree::EStatus_InProgress, true));
    ASSERT_TRUE(Tree().SetStatus(21, Tree::EStatus_Available, true));
    // The request of 21 is counted before the failure, so the 0 below shows that abandoning the
    // line gives the data back.
    ASSERT_EQ(m_spooler.CountOf(21), 1);
    ASSERT_TRUE(Tree().SetStatus(21, Tree::EStatus_InProgress, true));
    // The path is the root, 11 and 21. A failure without the flag takes one mission off it; with
    // the flag it falls from 3 to 1, so 11 is left along with 21.
    ASSERT_EQ(Tree().GetDepth(), 3);

    EXPECT_TRUE(Tree().SetStatus(21, Tree::EStatus_Failed, true));
    EXPECT_EQ(Tree().GetDepth(), 1);
    EXPECT_EQ(Tree().GetOpenCount(), 0);
    EXPECT_EQ(m_spooler.CountOf(21), 0);
    EXPECT_EQ(Tree().GetMissionStatus(21), Tree::EStatus_Available) << "the failed mission becomes 1 last";
}

TEST_F(MissionProgressTest, ACompletionLeavesThePathSavesTheProgressAndClearsTheCheckpoint)
{
    // The second flag is the one that makes this completion save the progress; the test expects
    // one autosave and one saved list from it.
    Register(11, Node::EKind_Marker, Node::kShowMarker | Node::kProgressCheckpoint);
    Register(12);
    ASSERT_TRUE(Tree().SetStatus(11, Tree::EStatus_InProgress, true));
    ASSERT_TRUE(Tree().SetStatus(12, Tree::EStatus_Available, true));
    ASSERT_TRUE(RespawnPoint::Get().m_available);
    EXPECT_TRUE(Tree().SetStatus(11, Tree::EStatus_Completed, true));
    EXPECT_EQ(Tree().GetDepth(), 1);
    // Like a failure, a completion leaves the mission open until its end is reported, which
    // OnMissionEnd does below.
    EXPECT_EQ(Tree().GetOpenCount(), 1);
    EXPECT_FALSE(RespawnPoint::Get().m_available);
    EXPECT_EQ(m_profile.m_autosaves, 1);
    // The saved pairs are the root, 11 and 12 in the order in which they joined, so index 1 is the
    // completed mission and index 2 the available one.
    ASSERT_EQ(m_profile.m_saved.size(), 3u);
    EXPECT_EQ(m_profile.m_saved[1].m_missionId, 11);
    EXPECT_EQ(m_profile.m_saved[1].m_status, 3);
    EXPECT_EQ(m_profile.m_saved[2].m_status, 1);
    Tree().OnMissionEnd(11);
    EXPECT_FALSE(Tree().IsInsideMission());
    EXPECT_FALSE(Tree().SetStatus(11, Tree::EStatus_Available, true)) << "a completed first-look marker is final";
}

// One case of making a completed mission available: whether the mission system says it is loaded,
// and how many data requests should be counted afterwards.
struct ReactivationCase
{
    const char* m_name;
    bool m_loaded;
    int32_t m_requests;
};

class CompletedMissionMadeAvailable : public MissionProgressTest, public ::testing::WithParamInterface<ReactivationCase>
{
};

TEST_P(CompletedMissionMadeAvailable, IsReactivatedInPlaceWhileLoadedElseRequested)
{
    // Status 3 marks 11 as completed from the profile, without the test having to play it. The
    // pairs and the loaded set are both filled before Register builds the tree.
    m_profile.m_pairs = {{-1, 5}, {11, 3}};
    if (GetParam().m_loaded)
        m_missions.m_loaded.insert(11);
    Register(11, Node::EKind_ReplayMarker);
    EXPECT_TRUE(Tree().SetStatus(11, Tree::EStatus_Available, true));
    ASSERT_EQ(m_missions.m_reactivated.size(), 1u);
    // The reactivation is tried in both cases. The true stands for two arguments at once: the
    // tracker was reset and the mission deactivated first.
    EXPECT_EQ(m_missions.m_reactivated[0], std::make_pair(11, true));
    // The answer of the reactivation decides about the request: a loaded mission answers true and
    // needs no data, so 0, while one not loaded answers false and is asked for, so 1.
    EXPECT_EQ(m_spooler.CountOf(11), GetParam().m_requests);
}

INSTANTIATE_TEST_SUITE_P(Loaded, CompletedMissionMadeAvailable,
                         ::testing::Values(ReactivationCase{"Loaded", true, 0}, ReactivationCase{"NotLoaded", false, 1}),
                         [](const auto& entry) { return std::string(entry.param.m_name); });

// ---- Requests ------------------------------------------------------------------------------------

struct StreamingCase
{
    // The name becomes part of the test's name. The two numbers are the request counts expected
    // once a marker is unlocked and once the level has started.
    const char* m_name;
    uint32_t m_flags;
    int32_t m_afterUnlock;
    int32_t m_afterLevelStart;
};

class MarkerStreaming : public MissionProgressTest, public ::testing::WithParamInterface<StreamingCase>
{
};

// Unlocking asks for the data at once unless the marker streams nothing; the level start asks only for
// what is not kept from automatic streaming.
TEST_P(MarkerStreaming, FlagsKeepTheDataFromBeingRequested)
{
    // The two markers split the two moments: 12 is available in the profile and waits for the
    // level start, while 11 has no pair, joins as unavailable and is unlocked by the test.
    m_profile.m_pairs = {{-1, 5}, {12, 1}};
    Register(11, Node::EKind_Marker, GetParam().m_flags);
    Register(12, Node::EKind_Marker, GetParam().m_flags);
    ASSERT_TRUE(Tree().SetStatus(11, Tree::EStatus_Available, true));
    EXPECT_EQ(m_spooler.CountOf(11), GetParam().m_afterUnlock);
    Tree().MarkLevelMissions();
    EXPECT_EQ(m_spooler.CountOf(12), GetParam().m_afterLevelStart);
}

// In the game the level start comes first and the markers join as free roam loads: a marker that the
// loaded save left available asks for its data as it joins, one still unavailable does not.
TEST_P(MarkerStreaming, AMarkerJoiningAfterTheLevelStartAsksForWhatTheSaveLeftAvailable)
{
    // The three missions cover the statuses a marker can join with here: 11 completed, 12
    // available and 13 without a pair, hence unavailable.
    m_profile.m_pairs = {{-1, 5}, {11, 3}, {12, 1}};
    Tree().MarkLevelMissions();
    Register(11, Node::EKind_Marker, GetParam().m_flags);
    Register(12, Node::EKind_Marker, GetParam().m_flags);
    Register(13, Node::EKind_Marker, GetParam().m_flags);
    EXPECT_EQ(m_spooler.CountOf(11), 0) << "completed";
    EXPECT_EQ(m_spooler.CountOf(12), GetParam().m_afterLevelStart);
    EXPECT_EQ(m_spooler.CountOf(13), 0) << "unavailable";
    // A second level start must not count another request for a marker that already asked as it
    // joined.
    Tree().MarkLevelMissions();
    EXPECT_EQ(m_spooler.CountOf(12), GetParam().m_afterLevelStart) << "asked for once";
}

// A plain marker expects one request at either moment. Both streaming flags expect none, so these
// cases do not tell the two flags apart.
INSTANTIATE_TEST_SUITE_P(Flags, MarkerStreaming,
                         ::testing::Values(StreamingCase{"Plain", Node::kShowMarker, 1, 1},
                                           StreamingCase{"NoAutomaticStreaming", Node::kNoAutomaticStreaming, 0, 0},
                                           StreamingCase{"NeverStreamed", Node::kNeverStream, 0, 0}),
                         [](const auto& entry) { return std::string(entry.param.m_name); });

// A save's open mission whose marker joins after the level's start (free roam's markers come in
// with its data) streams in as one there at the start would; before the start nothing is asked for.
TEST_F(MissionProgressTest, AnOpenMarkerJoiningAfterTheLevelStartIsRequested)
{
    m_profile.m_pairs = {{-1, 5}, {12, 1}, {13, 3}, {14, 1}};
    // Mission 14 is open in the profile, yet registering it asks for nothing because the level
    // start has not been marked. MarkLevelMissions then makes up for it.
    Register(14);
    EXPECT_EQ(m_spooler.CountOf(14), 0) << "the level has not started";
    Tree().MarkLevelMissions();
    EXPECT_EQ(m_spooler.CountOf(14), 1);
    Register(11);
    Register(12);
    Register(13);
    EXPECT_EQ(m_spooler.CountOf(11), 0) << "unavailable";
    EXPECT_EQ(m_spooler.CountOf(12), 1) << "open: asked for as it joins";
    EXPECT_EQ(m_spooler.CountOf(13), 0) << "completed";
    Tree().MarkLevelMissions();
    EXPECT_EQ(m_spooler.CountOf(12), 1) << "asked for once";
    EXPECT_EQ(m_spooler.CountOf(14), 1);
}

// The level's own mission registers its markers after the level start: a mission the profile holds
// open is asked for then, outside missions; an unavailable one, or one registered while a mission
// runs, waits for a status change.
TEST_F(MissionProgressTest, AMarkerOfAnOpenMissionAfterTheLevelStartAsksForItsDataOutsideMissions)
{
    m_profile.m_pairs = {{-1, 5}, {11, 3}, {12, 3}, {13, 1}, {14, 1}};
    // This call also builds the tree, and no marker has joined yet, so each request counted below
    // comes from a registration.
    Tree().MarkLevelMissions();
    Register(13);
    Register(15);
    EXPECT_EQ(m_spooler.CountOf(13), 1);
    EXPECT_EQ(m_spooler.CountOf(15), 0) << "a new marker is unavailable";
    Register(13);
    EXPECT_EQ(m_spooler.CountOf(13), 1) << "asked for once";

    // Starting 15 puts it on the path. Mission 14 is open in the profile just as 13 was, so the
    // running mission is what makes the difference to its count.
    ASSERT_TRUE(Tree().SetStatus(15, Tree::EStatus_Available, true));
    ASSERT_TRUE(Tree().SetStatus(15, Tree::EStatus_InProgress, true));
    Register(14);
    EXPECT_EQ(m_spooler.CountOf(14), 0) << "registered while a mission runs";
}

TEST_F(MissionProgressTest, ANearMissionIsDeferredUntilThePlayerIsFarEnough)
{
    m_profile.m_pairs = {{-1, 5}, {11, 1}};
    Register(11);
    // The limit is the load time squared plus the margin, in squared metres. It is taken from the
    // same spooler that the tree uses, so the test follows a change of the estimate.
    const float farSquared = FarSquared(m_spooler);
    // Beside the marker (x = 1100, z = -424).
    m_player.m_at = Vector4{1100.0f, 0.0f, -424.0f + 5.7f, 1.0f};
    // The player must be moved before this call, since the distance is judged here. At 5.7 metres
    // the request is put off and not dropped.
    Tree().MarkLevelMissions();
    EXPECT_TRUE(Tree().IsDeferred(11));
    EXPECT_EQ(m_spooler.CountOf(11), 0);
    HudScreen screen;
    Tree().VisitCurrentChildren(screen);
    EXPECT_TRUE(Markers(screen).empty()) << "a deferred marker is not shown";

    // Just inside the distance, then just beyond it.
    const float edge = std::sqrt(farSquared);
    // The player stays at the marker's x of 1100 and moves along z alone, so the z offset is the
    // whole distance: one metre less than the limit here, one metre more below.
    m_player.m_at = Vector4{1100.0f, 0.0f, -424.0f + edge - 1.0f, 1.0f};
    Tree().UpdateDeferredRequests();
    EXPECT_EQ(m_spooler.CountOf(11), 0);
    m_player.m_at = Vector4{1100.0f, 0.0f, -424.0f + edge + 1.0f, 1.0f};
    Tree().UpdateDeferredRequests();
    EXPECT_EQ(m_spooler.CountOf(11), 1);
    EXPECT_FALSE(Tree().IsDeferred(11));
    // The mission left the deferred ones with its request, so a further update finds nothing to
    // ask for and the count stays at 1.
    Tree().UpdateDeferredRequests();
    EXPECT_EQ(m_spooler.CountOf(11), 1) << "requested once";
}

TEST_F(MissionProgressTest, ShutdownGivesBackEveryRequestAndForgetsTheTable)
{
    Register(11);
    Register(12);
    ASSERT_TRUE(Tree().SetStatus(11, Tree::EStatus_Available, true));
    ASSERT_TRUE(Tree().SetStatus(12, Tree::EStatus_Available, true));
    Tree().Shutdown();
    EXPECT_EQ(m_spooler.CountOf(11), 0);
    EXPECT_EQ(m_spooler.CountOf(12), 0);
    // Even the root's pair is gone, which tells a shut down tree from one built from an empty
    // profile, where -1 is in progress. The depth of 0 says the same of the path.
    EXPECT_EQ(Tree().GetMissionStatus(-1), -1);
    EXPECT_EQ(Tree().GetDepth(), 0);
    EXPECT_FALSE(Tree().SetStatus(11, 1, true));
    // Build has to be called directly: Tree() builds only when it creates the service, and after
    // Shutdown the object still exists.
    Tree().Build();
    EXPECT_EQ(Tree().GetDepth(), 1) << "built again from the profile";
}

// ---- Markers on the map --------------------------------------------------------------------------

struct MarkerKindCase
{
    // A marker's kind, passed to Register as its event type, and the kind of screen element it
    // should give.
    int32_t m_kind;
    int32_t m_elementKind;
};

class MarkerElements : public MissionProgressTest, public ::testing::WithParamInterface<MarkerKindCase>
{
};

TEST_P(MarkerElements, EachKindGivesItsElement)
{
    Register(11, GetParam().m_kind);
    ASSERT_TRUE(Tree().SetStatus(11, Tree::EStatus_Available, true));
    HudScreen screen;
    Tree().VisitCurrentChildren(screen);
    const std::vector<HudElementRecord> markers = Markers(screen);
    ASSERT_EQ(markers.size(), 1u);
    const HudElementRecord& element = markers[0];
    EXPECT_EQ(element.m_kind, GetParam().m_elementKind);
    // Register places a marker at x = 100 × id, so mission 11 is expected at 1100.
    EXPECT_EQ(element.m_position.x, 1100.0f);
    // The mission's id and icon are compared just for the two icon kinds that are expected to
    // carry them; for the others the kind and position are enough.
    if (element.m_kind == EHudElementKind_MissionIcon || element.m_kind == EHudElementKind_RedIcon)
    {
        EXPECT_EQ(element.m_mission.m_missionId, 11);
        EXPECT_EQ(element.m_mission.m_icon, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, MarkerElements,
                         ::testing::Values(MarkerKindCase{2, EHudElementKind_MissionIcon},
                                           MarkerKindCase{3, EHudElementKind_RedIcon},
                                           MarkerKindCase{5, EHudElementKind_Hidden},
                                           MarkerKindCase{6, EHudElementKind_Icon}),
                         [](const auto& entry) { return TestNames::Join("Kind", entry.param.m_kind); });

// Each marker left out fails one condition: 12 is available but has no flags, so it is not to be
// shown, and 13 has the flag but was never made available.
TEST_F(MissionProgressTest, OnlyAvailableShownMarkersAppear)
{
    Register(11);
    Register(12, Node::EKind_Marker, 0);
    Register(13);
    ASSERT_TRUE(Tree().SetStatus(11, Tree::EStatus_Available, true));
    ASSERT_TRUE(Tree().SetStatus(12, Tree::EStatus_Available, true));
    HudScreen screen;
    Tree().VisitCurrentChildren(screen);
    const std::vector<HudElementRecord> markers = Markers(screen);
    ASSERT_EQ(markers.size(), 1u);
    const HudElementRecord& element = markers[0];
    EXPECT_EQ(element.m_mission.m_missionId, 11);
}

// ---- Limits --------------------------------------------------------------------------------------

TEST_F(MissionProgressTest, APathBeyondFourIsRefusedWithAReport)
{
    // Each mission is offered by the one before it, so starting them in order lengthens the path
    // by one each time: the root, 11, 12 and 13 fill it.
    Register(11);
    Register(12, Node::EKind_Marker, 1, 11);
    Register(13, Node::EKind_Marker, 1, 12);
    Register(14, Node::EKind_Marker, 1, 13);
    for (const int32_t id : {11, 12, 13})
        ASSERT_TRUE(Tree().SetStatus(id, Tree::EStatus_InProgress, true));
    ASSERT_EQ(Tree().GetDepth(), Tree::kMaxDepth);
    EXPECT_EQ(Tree().GetRefusalCount(), 0);
    // The call still succeeds, as the status is accepted; it is the step onto the path that is
    // refused and counted. The current mission therefore stays 13.
    EXPECT_TRUE(Tree().SetStatus(14, Tree::EStatus_InProgress, true));
    EXPECT_EQ(Tree().GetDepth(), Tree::kMaxDepth);
    EXPECT_EQ(Tree().GetRefusalCount(), 1);
    EXPECT_EQ(Tree().GetCurrentMissionValue(), 13);
}

TEST_F(MissionProgressTest, AnOpenListBeyondFourIsRefusedWithAReport)
{
    // Each mission goes through Ending and a failure, which opens it without putting it on the
    // path, so the path's own limit does not interfere. Of the five, the last finds the list full.
    for (int32_t id = 11; id <= 15; ++id)
    {
        Register(id);
        ASSERT_TRUE(Tree().SetStatus(id, Tree::EStatus_Ending, true));
        ASSERT_TRUE(Tree().SetStatus(id, Tree::EStatus_Failed, false));
    }
    EXPECT_EQ(Tree().GetOpenCount(), Tree::kMaxOpen);
    EXPECT_EQ(Tree().GetRefusalCount(), 1);
}

TEST_F(MissionProgressTest, IndependentMarkersBeyondFortyAreRefusedWithAReport)
{
    // The ids run from 100 to 100 + kMaxIndependent, one more than fit. With room for forty, 139
    // is the last one taken and 140 is refused, so its kind is answered with -1.
    for (int32_t id = 100; id < 100 + Tree::kMaxIndependent + 1; ++id)
        Register(id, Node::EKind_Independent);
    Register(100, Node::EKind_Independent);
    EXPECT_EQ(Tree().GetIndependentCount(), Tree::kMaxIndependent);
    EXPECT_EQ(Tree().GetRefusalCount(), 1) << "a marker registered again is no new node";
    EXPECT_EQ(Tree().GetMissionKind(139), Node::EKind_Independent);
    EXPECT_EQ(Tree().GetMissionKind(140), -1);
}

TEST_F(MissionProgressTest, AFullTableAndAFullPoolRefuseNewNodes)
{
    // The root's pair and 255 more fill both the table and the pool.
    for (int32_t id = 1; id < MissionStatusTable::kCapacity; ++id)
        Register(id);
    ASSERT_EQ(Tree().GetStatusTable().Count(), MissionStatusTable::kCapacity);
    // Filling the table to its last place is not a refusal; the first one comes with the mission
    // after it.
    EXPECT_EQ(Tree().GetRefusalCount(), 0);
    Register(400);
    // The refused marker leaves no pair behind, so its status is answered like that of any unknown
    // mission.
    EXPECT_EQ(Tree().GetMissionStatus(400), -1);
    EXPECT_EQ(Tree().GetRefusalCount(), 1);
    // A known id under another parent needs no pair, but the pool has no node left.
    Register(5, Node::EKind_Marker, 1, 7);
    EXPECT_EQ(Tree().GetRefusalCount(), 2);
}

// ---- Status rules --------------------------------------------------------------------------------

TEST_F(MissionProgressTest, UnknownMissionsAnswerNothing)
{
    EXPECT_FALSE(Tree().SetStatus(77, 1, true));
    EXPECT_EQ(Tree().GetMissionStatus(77), -1);
    EXPECT_FALSE(Tree().IsMissionRunning(77));
    EXPECT_EQ(Tree().GetMissionKind(77), -1);
    EXPECT_FALSE(Tree().IsMarkerShown(77));
    // The next two calls return nothing. They are made to show that an unknown id passes through
    // them without harm.
    Tree().SetMarkerMatrix(77, StartPlace());
    Tree().CloseMission(77);
    EXPECT_FALSE(Tree().EndMission(77));
}

TEST_F(MissionProgressTest, TheQuietMissionKeepsItsStatusWithoutFollowUp)
{
    Register(Tree::kQuietMissionId);
    EXPECT_TRUE(Tree().SetStatus(Tree::kQuietMissionId, Tree::EStatus_Available, true));
    EXPECT_EQ(Tree().GetMissionStatus(Tree::kQuietMissionId), Tree::EStatus_Available);
    // Other plain markers ask for their data on becoming available; this one keeps the status and
    // asks for nothing.
    EXPECT_EQ(m_spooler.CountOf(Tree::kQuietMissionId), 0);
    // Setting the status it already has answers false.
    EXPECT_FALSE(Tree().SetStatus(Tree::kQuietMissionId, Tree::EStatus_Available, true));
}

TEST_F(MissionProgressTest, RunningFollowsTheStatusOrTheMissionSystem)
{
    // No marker is registered: the pairs alone are enough for the answer. Mission 11 runs by its
    // status 5 without being loaded, and 13 is completed but runs because it is loaded. Mission 12
    // is loaded as well, yet its available status makes the answer no. Mission 14 has neither.
    m_profile.m_pairs = {{-1, 5}, {11, 5}, {12, 1}, {13, 3}, {14, 8}};
    m_missions.m_loaded = {13, 12};
    EXPECT_TRUE(Tree().IsMissionRunning(11));
    EXPECT_FALSE(Tree().IsMissionRunning(12));
    EXPECT_TRUE(Tree().IsMissionRunning(13));
    EXPECT_FALSE(Tree().IsMissionRunning(14));
}

TEST_F(MissionProgressTest, CloseMissionGivesTheDataBack)
{
    Register(11);
    ASSERT_TRUE(Tree().SetStatus(11, Tree::EStatus_Available, true));
    Tree().CloseMission(11);
    EXPECT_EQ(m_spooler.CountOf(11), 0);
    EXPECT_FALSE(Tree().IsDataRequested(11));
    Tree().CloseMission(11);
    // The counting spooler goes below zero if a request is given back twice, so a second release
    // would show as -1.
    EXPECT_EQ(m_spooler.CountOf(11), 0) << "nothing more is given back";
}

TEST_F(MissionProgressTest, ReturningToFreeRoamClosesTheOfferedMissions)
{
    Register(11);
    Register(12, Node::EKind_ReplayMarker);
    ASSERT_TRUE(Tree().SetStatus(11, Tree::EStatus_Available, true));
    ASSERT_TRUE(Tree().SetStatus(12, Tree::EStatus_Available, true));
    Tree().ReturnToFreeRoam();
    // The offered marker loses both its status and its request, although the test had only made it
    // available and never started it.
    EXPECT_EQ(Tree().GetMissionStatus(11), Tree::EStatus_Unavailable);
    EXPECT_EQ(m_spooler.CountOf(11), 0);
    EXPECT_EQ(Tree().GetMissionStatus(12), Tree::EStatus_Available) << "replayable markers stay";
    EXPECT_EQ(m_spooler.CountOf(12), 1) << "and are asked for again around the root";
}

TEST_F(MissionProgressTest, TheFirstMissionStartsOncePerSession)
{
    Register(11);
    EXPECT_TRUE(Tree().StartFirstMission(11));
    EXPECT_EQ(Tree().GetMissionStatus(11), Tree::EStatus_Available);
    // The first call makes the mission available and asks for its data. The second answers false.
    EXPECT_EQ(m_spooler.CountOf(11), 1);
    EXPECT_FALSE(Tree().StartFirstMission(11));
}

// Markers that come after the level's start (free roam's, whose mission loads with the level) of
// missions the loaded save holds open ask for their data then: far at once, near once the player is
// far enough; one the save holds shut asks for nothing.
TEST_F(MissionProgressTest, AMarkerRegisteredAfterTheLevelStartOfAnOpenMissionAsksForItsData)
{
    m_profile.m_pairs = {{-1, 5}, {11, 3}, {12, 1}, {13, 1}};
    Tree().MarkLevelMissions();
    // Mission 14 has no pair in the profile, so it joins as unavailable, in contrast to the open
    // 12 registered next.
    Register(14);
    Register(12);
    EXPECT_EQ(m_spooler.CountOf(12), 1);
    EXPECT_EQ(m_spooler.CountOf(14), 0) << "not open";
    // Beside the marker of 13 (x = 1300, z = -424): deferred until the player is far enough.
    m_player.m_at = Vector4{1300.0f, 0.0f, -424.0f + 5.0f, 1.0f};
    Register(13);
    EXPECT_TRUE(Tree().IsDeferred(13));
    EXPECT_EQ(m_spooler.CountOf(13), 0);
    // Moving the player is not enough by itself: the deferred request is made by the update that
    // follows.
    m_player.m_at = Vector4{kFarAway, 0.0f, kFarAway, 1.0f};
    Tree().UpdateDeferredRequests();
    EXPECT_EQ(m_spooler.CountOf(13), 1);
    Register(12);
    EXPECT_EQ(m_spooler.CountOf(12), 1) << "a second registration asks for nothing more";
}

namespace
{
// The handler given to the film starter captures nothing, so it records the names it is called
// with in this variable.
std::vector<std::string> g_startedFilms;

/// Starting a mission whose marker has a preview film (flags bit 2) plays the film through the film
/// starter, once: a second start after a failure plays nothing.
TEST_F(MissionProgressTest, AStartPlaysTheMarkersPreviewFilmOnce)
{
    // The list outlives the test, so names left from an earlier run in the same process must go
    // first.
    g_startedFilms.clear();
    FilmStarter::Install([](const char* name, bool, bool) { g_startedFilms.emplace_back(name); });
    MissionStartPoint race;
    race.m_subMissionId = 12;
    race.m_eventType = Node::EKind_Marker;
    race.m_flags = Node::kShowMarker | Node::kPreviewAndProgress;
    race.m_filmName = "RACE_PREVIEW.XMV";
    Tree().RegisterMarker(race);
    ASSERT_TRUE(Tree().SetStatus(12, Tree::EStatus_Available, true));
    ASSERT_TRUE(Tree().SetStatus(12, Tree::EStatus_InProgress, true));
    // The marker gives the bare file name, and the starter is expected to receive it with the FMV
    // folder in front.
    EXPECT_EQ(g_startedFilms, (std::vector<std::string>{"FMV\\RACE_PREVIEW.XMV"}));
    ASSERT_TRUE(Tree().SetStatus(12, Tree::EStatus_Failed, false));
    ASSERT_TRUE(Tree().SetStatus(12, Tree::EStatus_InProgress, true));
    EXPECT_EQ(g_startedFilms.size(), 1u) << "a restart plays it no more";
    // The film starter is not among what TearDown resets, so the handler is taken out here to keep
    // it from later tests.
    FilmStarter::Install(nullptr);
}
} // namespace
