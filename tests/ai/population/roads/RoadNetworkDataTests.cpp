// The road-network block as the content builder writes it: relocated, checked and read back; the
// loader's file and chunk paths; and damaged blocks refused whole.
#include "ai/population/roads/AiExportResource.h"
#include "ai/population/roads/RoadGrid.h"
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/files/FourCC.h"
#include "tests/ai/population/roads/RoadFixture.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/world/DataReportCapture.h"

#include <cmath>
#include <functional>
#include <limits>

namespace
{
// Indices into the network's section table, in the order the ring's tables list them. The tests
// use bare numbers for two more: 2 is the east side and 4 the west side.
constexpr uint32_t kSW = 0;
constexpr uint32_t kSE = 1;

// Compares x, y and z to within 1 cm and leaves w unchecked. `what` tells callers apart, since a
// failure is reported at a line of this helper.
void ExpectNear(const Vector4& actual, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(actual.x, x, 0.01f) << what;
    EXPECT_NEAR(actual.y, y, 0.01f) << what;
    EXPECT_NEAR(actual.z, z, 0.01f) << what;
}
} // namespace

TEST_F(DemoRingNetworkTest, TheRingReadsBackItsSectionsLanesSignalsAndGrid)
{
    // The checks below index sections up to 4, so a wrong count stops the test here instead of
    // reading past the table.
    ASSERT_EQ(m_network.GetSectionCount(), 5u);
    const RoadSection& sw = m_network.GetSection(kSW);
    const RoadSection& se = m_network.GetSection(kSE);
    // SW ends at x = -104 and SE begins at x = -96. The crossing fills the 8 m between them, so
    // SW's end 1 and SE's end 0 face each other.
    ExpectNear(sw.GetEndPosition(0), -400.0f, -0.15f, -424.0f, "SW end 0");
    ExpectNear(sw.GetEndPosition(1), -104.0f, -0.15f, -424.0f, "SW end 1");
    ExpectNear(se.GetEndPosition(0), -96.0f, -0.15f, -424.0f, "SE end 0");
    ExpectNear(m_network.GetSection(2).GetEndPosition(1), 424.0f, -0.15f, 400.0f, "E end 1");
    ExpectNear(m_network.GetSection(4).GetEndPosition(1), -424.0f, -0.15f, -400.0f, "W end 1");
    // Direction 0 keeps right: eastbound on the south side, south of the centre line.
    ExpectNear(se.GetLane(0, 0).GetPositionAt(0.5f), 152.0f, -0.15f, -425.5f, "SE eastbound inner lane");
    // The section runs from x = -96 to 400, so parameter 0.5 is (-96 + 400) / 2 = 152. The inner
    // lanes lie 1.5 m either side of the centre line at z = -424.
    ExpectNear(se.GetLane(1, 0).GetPositionAt(0.5f), 152.0f, -0.15f, -422.5f, "SE westbound inner lane");
    // The inner pavement is 10 m north of the centre line, and its height of 0 puts it 15 cm above
    // the road at -0.15.
    ExpectNear(se.GetPedestrianPath(1).m_shape.GetPositionAt(0.0f), -96.0f, 0.0f, -414.0f, "SE's inner pavement");
    EXPECT_EQ(m_network.GetSection(2).m_laneCount[0], 1u);
    EXPECT_EQ(m_network.GetSection(2).m_extraShapeCount, 2u) << "the parking strips";
    EXPECT_EQ(sw.m_flags, 0xBCu);

    // The crossing's signal: one two-phase controller, vehicles green first.
    ASSERT_EQ(m_network.GetControllerCount(), 1u);
    EXPECT_EQ(m_network.GetController(0).m_phaseCount, 2u);
    // An end without a signal gives a null pointer, so this must hold before the word is read
    // below.
    ASSERT_NE(sw.GetVehicleSignal(1), nullptr);
    EXPECT_EQ(*sw.GetVehicleSignal(1), uint32_t(ESignalState_Green));
    EXPECT_EQ(*se.GetPedestrianSignal(0), uint32_t(ESignalState_Red));
    // Compares addresses, not values: both sections point at one shared word, so a single change
    // of state reaches the two sides of the crossing together.
    EXPECT_EQ(sw.GetVehicleSignal(1), se.GetVehicleSignal(0)) << "both ends of the crossing read one word";
    const uint8_t* word = reinterpret_cast<const uint8_t*>(sw.GetVehicleSignal(1));
    EXPECT_FALSE(word >= m_block.Data() && word < m_block.Data() + m_block.Size())
        << "the signal words are the network's own, so the block stays read-only";

    // Each lane's turns lead on round the ring.
    const RoadLane& eastbound = se.GetLane(0, 1);
    ASSERT_EQ(eastbound.GetConnectionCount(), 1u);
    // The east side has one lane in direction 0, so SE's eastbound lanes share it as their target.
    // Each turn lists the others into the same lane as related, which here leaves one.
    const LaneConnection& corner = eastbound.GetConnection(0);
    EXPECT_EQ(&corner.GetTargetLane(), &m_network.GetSection(2).GetLane(0, 0));
    EXPECT_EQ(corner.GetRoadClass(), 2u);
    EXPECT_EQ(corner.GetRelatedCount(), 1u) << "two lanes merging into one";
    // West of the crossing the south side has one lane each way: the westbound lanes merge over the
    // crossing, and the lane round the south-west corner is nobody's merge.
    EXPECT_EQ(sw.m_laneCount[0], 1u);
    EXPECT_EQ(sw.m_laneCount[1], 1u);
    // With a single lane each way, the lane lies 2 m from the centre line, not 1.5 m as SE's inner
    // lanes do. x is half way between -400 and -104.
    ExpectNear(sw.GetLane(1, 0).GetPositionAt(0.5f), -252.0f, -0.15f, -422.0f, "SW westbound lane");
    for (uint32_t k = 0; k < 2; ++k)
    {
        const LaneConnection& over = se.GetLane(1, k).GetConnection(0);
        EXPECT_EQ(&over.GetTargetLane(), &sw.GetLane(1, 0)) << k;
        EXPECT_EQ(over.GetRelatedCount(), 1u) << k;
    }
    const LaneConnection& west = sw.GetLane(1, 0).GetConnection(0);
    EXPECT_EQ(&west.GetTargetLane(), &m_network.GetSection(4).GetLane(1, 0));
    EXPECT_EQ(west.GetRelatedCount(), 0u);

    // The grid: the start's cell holds the south side, and graph 1 holds SW and SE.
    const RoadGridCell* cell = FindRoadGridCell(m_network, 0, {0.0f, 0.0f, -424.0f, 1.0f});
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->m_count, 1u);
    // m_first is a position in the list of cell entries, not a section index; GetCellSection turns
    // the entry into the section it names.
    EXPECT_EQ(m_network.GetCellSection(cell->m_first), kSE);
    EXPECT_EQ(FindRoadGridCell(m_network, 0, {500.0f, 0.0f, 0.0f, 1.0f}), nullptr) << "outside the 4 x 4 grid";
    EXPECT_EQ(m_network.GetGraph(1).m_sectionCount, 2u);
}

TEST_F(DemoRingNetworkTest, APathWithoutOffsetStepsKeepsItsStartOffsetAndOneWithStepsMovesAlongThem)
{
    const RoadSection& se = m_network.GetSection(kSE);
    const LaneShape& outer = se.GetLane(0, 1).m_shape;
    ASSERT_EQ(outer.m_offsetStepCount, 0u);
    for (const float t : {0.0f, 0.3f, 0.7f, 1.0f})
    {
        const Vector4 lane = outer.GetPositionAt(t);
        const Vector4 centre = se.GetPositionAt(t);
        // The outer lane is 3 m beyond the inner one, so 1.5 + 3 = 4.5 m from the centre line.
        // South is lower z, which makes centre minus lane positive; x agrees because the section
        // runs straight along x.
        EXPECT_NEAR(centre.z - lane.z, 4.5f, 0.001f) << t;
        EXPECT_NEAR(lane.x, centre.x, 0.001f) << t;
    }

    // The same lane, widening by 2 m over the section's one segment.
    RoadNetworkTables tables = DemoRingTables();
    // The first value moves the path sideways and the second raises it, both in proportion to the
    // distance along the segment. Half way, the lane has gone 1 m south (z -428.5 to -429.5) and
    // 0.25 m up (y -0.15 to 0.1).
    tables.m_offsetSteps.push_back({2.0f, 0.5f});
    // SE's outer eastbound lane: after SW's one lane each way and SE's inner eastbound lane.
    tables.m_lanes[3].m_shape.m_offsetStepCount = 1;
    RoadBlock block(RoadNetworkWriter::Write(tables));
    RoadNetwork widened;
    std::string fault;
    ASSERT_TRUE(widened.Relocate(block.Data(), block.Size(), fault)) << fault;
    // Replaces the fixture's network as the current one. On leaving, the scope sets the current
    // network to null and does not put the fixture's back, so code added after it must not count
    // on m_network being current.
    CurrentNetworkScope current(&widened);
    const LaneShape& shape = widened.GetLane(3).m_shape;
    ExpectNear(shape.GetPositionAt(0.0f), -96.0f, -0.15f, -428.5f, "start");
    ExpectNear(shape.GetPositionAt(0.5f), 152.0f, 0.1f, -429.5f, "half way: half the step");
    ExpectNear(shape.GetPositionAt(1.0f), 400.0f, 0.35f, -430.5f, "end: the whole step");
}

TEST(RoadSectionGeometry, ASectionWithoutSegmentsAnswersTheOriginAndTheUnitFrameEverywhere)
{
    RoadNetworkTables tables;
    tables.m_sections.push_back(RoadSection{});
    tables.m_sections[0].m_length = 10.0f;
    // A zero here would name signal word 0, and this network is given no state words.
    tables.m_sections[0].m_vehicleSignal[0] = kNoSignal;
    tables.m_sections[0].m_vehicleSignal[1] = kNoSignal;
    tables.m_sections[0].m_pedestrianSignal[0] = kNoSignal;
    tables.m_sections[0].m_pedestrianSignal[1] = kNoSignal;
    tables.m_graphs[0].m_sectionCount = 1;
    RoadBlock block(RoadNetworkWriter::Write(tables));
    RoadNetwork network;
    std::string fault;
    ASSERT_TRUE(network.Relocate(block.Data(), block.Size(), fault)) << fault;
    CurrentNetworkScope current(&network);
    const RoadSection& section = network.GetSection(0);
    // Parameters below 0 and above 1 are included: with no segment to measure along, they must
    // give the same answer as those in range.
    for (const float t : {-0.5f, 0.0f, 0.5f, 1.0f, 2.0f})
    {
        ExpectNear(section.GetPositionAt(t), 0.0f, 0.0f, 0.0f, "position");
        const RoadFrame frame = section.GetFrameAt(t);
        ExpectNear(frame.m_forward, 0.0f, 0.0f, 1.0f, "forward");
        ExpectNear(frame.m_side, 1.0f, 0.0f, 0.0f, "side");
        ExpectNear(frame.m_up, 0.0f, 1.0f, 0.0f, "up");
    }
    // The point is 9 + 16 + 25 = 50 square metres from the origin, yet the expected distance is 0.
    // For a section without segments the result is a fixed answer, not a measurement.
    const PathNearest nearest = section.FindNearestPoint({3.0f, 4.0f, 5.0f, 1.0f});
    EXPECT_EQ(nearest.m_parameter, 0.0f);
    EXPECT_EQ(nearest.m_distanceSquared, 0.0f);
    EXPECT_EQ(section.GetVehicleSignal(0), nullptr) << "byte 255: no signal word";
    EXPECT_EQ(section.GetRoadClass(), 0u);
}

TEST(PathSegmentGeometry, ASegmentWithoutStepsAnswersHalfWayAndOneStepIsWalkedByDistance)
{
    const Vector4 origin{1.0f, 2.0f, 3.0f, 1.0f};
    // With no steps the distance is still measured, from the segment's origin: (5 - 1) squared is
    // 16. kNoStep marks that no step was chosen, so m_step must not be used as an index then.
    const PathNearest none = PathSegments::FindNearestPoint(origin, nullptr, 0, 0.0f, {5.0f, 2.0f, 3.0f, 1.0f});
    EXPECT_EQ(none.m_parameter, 0.5f);
    EXPECT_EQ(none.m_fraction, 0.5f);
    EXPECT_EQ(none.m_step, uint32_t(PathLocation::kNoStep));
    EXPECT_FLOAT_EQ(none.m_distanceSquared, 16.0f);

    // An L-shaped path: 10 m east from (1, 2, 3) to the corner at (11, 2, 3), then 10 m north to
    // (11, 2, 13). Parameter 0.75 of the 20 m is 15 m, which is the whole first step and 5 m of
    // the second, giving z = 3 + 5 = 8.
    const PathStep steps[2] = {RoadNetworkWriter::FlatStep(1.0f, 0.0f, 10.0f),
                               RoadNetworkWriter::FlatStep(0.0f, 1.0f, 10.0f)};
    ExpectNear(PathSegments::GetPositionAt(origin, steps, 2, 20.0f, 0.75f), 11.0f, 2.0f, 8.0f, "on the second step");
    ExpectNear(PathSegments::GetFrameAt(steps, 2, 20.0f, 0.25f).m_side, 0.0f, 0.0f, -1.0f, "east: side is south");
    // Beside the first step, a corner vertex, and beyond the end.
    const PathNearest beside = PathSegments::FindNearestPoint(origin, steps, 2, 20.0f, {6.0f, 2.0f, 0.0f, 1.0f});
    EXPECT_NEAR(beside.m_parameter, 0.25f, 1e-5f);
    EXPECT_NEAR(beside.m_distanceSquared, 9.0f, 1e-3f);
    // This point is past the first step's end and before the second step's start, so both clamp to
    // the corner they share, 10 m along: 10 / 20 = 0.5.
    const PathNearest corner = PathSegments::FindNearestPoint(origin, steps, 2, 20.0f, {13.0f, 2.0f, 1.0f, 1.0f});
    EXPECT_NEAR(corner.m_parameter, 0.5f, 1e-5f);
    // The path ends at z = 13, so a point at z = 30 is clamped to the end, and the parameter is
    // exactly 1.
    const PathNearest beyond = PathSegments::FindNearestPoint(origin, steps, 2, 20.0f, {11.0f, 2.0f, 30.0f, 1.0f});
    EXPECT_EQ(beyond.m_parameter, 1.0f);
}

namespace
{
/// One way of damaging the demo block, and what the refusal names.
struct RoadDamage
{
    const char* m_name;
    // May change the block's bytes, the size that Relocate is told, or use one to work out the
    // other.
    std::function<void(RoadBlock&, uint64_t&)> m_damage;
    // Text that must appear somewhere in the fault, not the whole message.
    const char* m_named;
};

// The header keeps one 32-bit offset for each table from byte 68 on, counted from the block's
// start. Table 1, the sections, has its offset at 68 + 4 * 1 = 72.
uint32_t Table(const RoadBlock& block, ERoadTable table)
{
    return block.Read<uint32_t>(68 + 4 * table);
}

// The numbers are tied to the demo ring and to the record layout, so a change to either means
// going through this list again. With 5 sections, for example, a graph count of 6 or a cell entry
// of 5 is the first value out of range, and + 40 moves from section 0's record to section 1's.
const RoadDamage kRoadDamages[] = {
    {"shorter than the header", [](RoadBlock&, uint64_t& size) { size = 100; }, "140-byte header"},
    {"a table beyond the end",
     [](RoadBlock& b, uint64_t& size) { b.Write<uint32_t>(68 + 4 * ERoadTable_Lanes, uint32_t(size) + 4); }, "table 5"},
    {"a table off its boundary",
     [](RoadBlock& b, uint64_t&) {
         // A table offset that is a multiple of 4 no longer is one after adding 2, so the table
         // starts off its boundary.
         b.Write<uint32_t>(68 + 4 * ERoadTable_Sections, Table(b, ERoadTable_Sections) + 2);
     },
     "table 1"},
    {"a graph's run past the section table", [](RoadBlock& b, uint64_t&) { b.Write<uint32_t>(0, 6); },
     "graph 0's sections"},
    {"width x height is not the cell count", [](RoadBlock& b, uint64_t&) { b.Write<int32_t>(16, 5); },
     "graph 0's grid"},
    {"a cell's run past the cell list",
     [](RoadBlock& b, uint64_t&) { b.Write<uint16_t>(b.Read<uint32_t>(28) + 2, 1000); }, "graph 0's cell 0"},
    {"too many phases to count",
     [](RoadBlock& b, uint64_t&) { b.Write<uint32_t>(Table(b, ERoadTable_Controllers), 0x01000000); },
     "signal controller 0 has too many phases"},
    {"a controller's words past the state table",
     [](RoadBlock& b, uint64_t&) { b.Write<uint32_t>(Table(b, ERoadTable_Controllers), 3); },
     "signal controller 0's state words"},
    {"a section's length is not finite",
     [](RoadBlock& b, uint64_t&) {
         // A section's length is the first field of its record. Comparisons with NaN are false, so
         // a plain range test could let it pass.
         b.Write<float>(Table(b, ERoadTable_Sections), std::numeric_limits<float>::quiet_NaN());
     },
     "section 0 has no finite length"},
    {"a section's lanes past the lane table",
     [](RoadBlock& b, uint64_t&) { b.Write<uint16_t>(Table(b, ERoadTable_Sections) + 12, 15); }, "section 0's lanes"},
    {"a signal byte past the state words",
     [](RoadBlock& b, uint64_t&) { b.Write<uint8_t>(Table(b, ERoadTable_Sections) + 40 + 28, 2); },
     "section 1's signal lies"},
    {"a controller byte past the controllers",
     [](RoadBlock& b, uint64_t&) { b.Write<uint8_t>(Table(b, ERoadTable_Sections) + 40 + 32, 1); },
     "section 1's signal controller"},
    {"a path step's rotation is not finite",
     [](RoadBlock& b, uint64_t&) {
         // Path steps are 20 bytes each, so + 20 reaches step 1 and + 4 a value within it. The
         // fault must therefore name step 1 and not step 0.
         b.Write<float>(Table(b, ERoadTable_PathSteps) + 20 + 4, std::numeric_limits<float>::infinity());
     },
     "path step 1"},
    {"a turn into a lane that is not there",
     [](RoadBlock& b, uint64_t&) { b.Write<uint16_t>(Table(b, ERoadTable_Connections) + 22, 999); },
     "lane connection 0 joins"},
    {"a related turn that is not there",
     [](RoadBlock& b, uint64_t&) { b.Write<uint16_t>(Table(b, ERoadTable_RelatedConnections), 999); },
     "related turn 0"},
    {"a crossing past the crossing table",
     [](RoadBlock& b, uint64_t&) { b.Write<uint16_t>(Table(b, ERoadTable_PedestrianPaths) + 18, 50); },
     "pedestrian path 0's crossing"},
    {"a neighbour that is not a section",
     [](RoadBlock& b, uint64_t&) { b.Write<uint16_t>(Table(b, ERoadTable_AdjacencyA), 99); }, "adjacency A entry 0"},
    {"a cell entry that is not a section",
     [](RoadBlock& b, uint64_t&) { b.Write<uint16_t>(Table(b, ERoadTable_CellSections), 5); }, "cell section entry 0"},
};
} // namespace

TEST(RoadNetworkCheck, EachDamagedBlockIsRefusedWholeNamingItsFirstBadRecord)
{
    const std::vector<uint8_t> bytes = RoadNetworkWriter::Write(DemoRingTables());
    for (const RoadDamage& damage : kRoadDamages)
    {
        SCOPED_TRACE(damage.m_name);
        // Each damage gets a fresh copy, since nothing undoes the last one and an earlier fault
        // would be the one reported.
        RoadBlock block(bytes);
        // Kept apart from the block so that a damage can claim fewer bytes than are really held.
        uint64_t size = block.Size();
        damage.m_damage(block, size);
        RoadNetwork network;
        std::string fault;
        EXPECT_FALSE(network.Relocate(block.Data(), size, fault));
        EXPECT_NE(fault.find(damage.m_named), std::string::npos) << fault;
        // A refusal must leave the network as if nothing had been given to it, even when the bad
        // record comes after many good ones.
        EXPECT_TRUE(network.IsEmpty());
        EXPECT_EQ(network.GetSectionCount(), 0u);
    }
}

namespace
{
/// The loader's state is the game's own: each test lets go of what it made.
class RoadLoaderTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Detaching comes first because FreeRoadNetwork leaves an adopted block current; the
        // second call then frees a network the loader read from the file.
        m_resource.DetachChunk();
        FreeRoadNetwork();
    }

    /// An archive image holding the block as an "AIEX" entry of `version`.
    bool AttachArchive(uint8_t version, const std::vector<uint8_t>& bytes)
    {
        ChunkArchiveWriter writer(EChunkLayout_Image);
        std::string error;
        if (!writer.AddEntry(fourCC("AIEX"), version, bytes.data(), uint32_t(bytes.size()), "AIExport") ||
            !writer.Write(m_image, error))
            return false;
        // The archive is given a pointer into m_image, which is a member so that the bytes outlast
        // this call.
        return m_archive.AttachImage(m_image.data(), m_image.size());
    }

    // Members are destroyed in reverse order: the resource goes before its archive, the archive
    // before the image, and the file system scope last.
    FileSystemTestScope m_files{EPlatformBackend_Null};
    DataReportCapture m_reports;
    std::vector<uint8_t> m_bytes = RoadNetworkWriter::Write(DemoRingTables());
    std::vector<uint8_t> m_image;
    ChunkArchive m_archive;
    AiExportResource m_resource;
};
} // namespace

TEST_F(RoadLoaderTest, AVersion6ChunkIsAdoptedInPlaceAndGoesOnlyWithItsChunk)
{
    ASSERT_TRUE(m_files.IsReady());
    ASSERT_TRUE(AttachArchive(kAiExportAdoptedVersion, m_bytes));
    EXPECT_EQ(m_resource.GetTag(), fourCC("AIEX"));
    m_resource.AttachChunk(m_archive, 0);
    RoadNetwork* network = GetRoadNetwork();
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->GetBlock(), m_archive.EntryData(0)) << "used in place";
    EXPECT_FALSE(IsRoadNetworkLoaderOwned());
    EXPECT_EQ(network->GetSectionCount(), 5u);

    FreeRoadNetwork();
    EXPECT_EQ(GetRoadNetwork(), network) << "an adopted block is not freed and stays current";

    // The chunk's memory goes: the network goes with it, and no file stands in for it.
    m_resource.DetachChunk();
    // Current() is asked before GetRoadNetwork() because the latter tries the file when there is
    // no network. No file was put in this test, so it too answers null.
    EXPECT_TRUE(RoadNetwork::Current().IsEmpty());
    EXPECT_EQ(GetRoadNetwork(), nullptr);
}

TEST_F(RoadLoaderTest, AnotherVersionReadsTheFileWhichTheLoaderOwnsAndFrees)
{
    ASSERT_TRUE(m_files.IsReady());
    m_files.Put("Cities/AIExport", m_bytes);
    // Four bytes could not pass as a network, so the 5 sections found below must come from the
    // file.
    ASSERT_TRUE(AttachArchive(5, {1, 2, 3, 4}));
    m_resource.AttachChunk(m_archive, 0);
    RoadNetwork* network = GetRoadNetwork();
    ASSERT_NE(network, nullptr);
    EXPECT_TRUE(IsRoadNetworkLoaderOwned());
    EXPECT_EQ(network->GetSectionCount(), 5u);
    EXPECT_NE(network->GetBlock(), m_archive.EntryData(0));

    FreeRoadNetwork();
    // Asked through Current(), since the file is still there and GetRoadNetwork() would read it
    // again.
    EXPECT_TRUE(RoadNetwork::Current().IsEmpty()) << "a freed block is current no more";
    EXPECT_FALSE(IsRoadNetworkLoaderOwned());
}

TEST_F(RoadLoaderTest, AMissingEmptyOrDamagedFileGivesNoNetworkAndIsTriedAgainOnTheNextCall)
{
    ASSERT_TRUE(m_files.IsReady());
    EXPECT_EQ(LoadAIExport(), -1);
    EXPECT_EQ(GetRoadNetwork(), nullptr);
    EXPECT_TRUE(m_reports.Lines().empty()) << "the file may be absent: it is looked for quietly";

    m_files.Put("Cities/AIExport", std::vector<uint8_t>{});
    EXPECT_EQ(LoadAIExport(), -1) << "empty";
    EXPECT_EQ(GetRoadNetwork(), nullptr);

    std::vector<uint8_t> damaged = m_bytes;
    // 120 bytes is less than the 140-byte header, so the file is refused before its tables are
    // looked at.
    damaged.resize(120);
    m_files.Put("Cities/AIExport", damaged);
    EXPECT_EQ(LoadAIExport(), -1) << "no network made: -1, not the close status";
    EXPECT_EQ(GetRoadNetwork(), nullptr);
    EXPECT_TRUE(DataReportCapture::Holds("140-byte header")) << "one line naming the file and why";

    m_files.Put("Cities/AIExport", m_bytes);
    ASSERT_NE(GetRoadNetwork(), nullptr) << "the next call tries the file again";
    EXPECT_EQ(GetRoadNetwork()->GetSectionCount(), 5u);
}

TEST_F(RoadLoaderTest, ADamagedChunkIsRefusedWithOneLineAndLeavesNoNetwork)
{
    ASSERT_TRUE(m_files.IsReady());
    std::vector<uint8_t> damaged = m_bytes;
    // Puts together the little-endian offset of the section table from header bytes 72 to 75, the
    // same value that Table() reads for ERoadTable_Sections.
    const uint32_t sections = damaged[72] | (damaged[73] << 8) | (damaged[74] << 16) | (uint32_t(damaged[75]) << 24);
    // Bytes 12 and 13 of section 0 become 0x7FFF, so its lanes would start at 32767, far past the
    // lane table.
    damaged[sections + 12] = 0xFF;
    damaged[sections + 13] = 0x7F;
    ASSERT_TRUE(AttachArchive(kAiExportAdoptedVersion, damaged));
    m_resource.AttachChunk(m_archive, 0);
    EXPECT_TRUE(RoadNetwork::Current().IsEmpty());
    EXPECT_EQ(GetRoadNetwork(), nullptr);
    EXPECT_TRUE(DataReportCapture::Holds("section 0's lanes"))
        << (m_reports.Lines().empty() ? "" : m_reports.Lines()[0]);
}
