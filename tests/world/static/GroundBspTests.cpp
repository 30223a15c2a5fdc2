/*
 * Builds small pieces of ground data, attaches them to grids and checks what a ground query
 * answers at chosen points. Each case holds a function that makes its bytes; GroundChunkFixture
 * copies them into aligned storage and attaches them, and AskGround passes the attached grids, in
 * order, to a new GroundBsp. A height of -500 stands for no ground throughout. The parts cover
 * cell edges and stacked surfaces, the order and version of several chunks, data that Attach must
 * refuse, and damaged data that attaches but must still let the query end without ground.
 */
#include "tools/content/GroundDataWriter.h"
#include "world/static/GroundBsp.h"
#include "world/static/GroundGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Heights are stored in steps of 1/29 m. 1.0 m is 29 steps and comes back exact, while 0.5 m is
// 14.5 steps and has to land half a step, about 0.017 m, away.
constexpr float kGroundTolerance = 1.0f / 58.0f;   // half a step of the 1001 scale
// Lies above every surface used here, so the rule about surfaces over the query point plays no
// part unless a case gives its own height.
constexpr float kGroundHigh = 100.0f;

/// Ground data kept 8-byte aligned, as a loader's buffer is, with its grid attached.
struct GroundChunkFixture
{
    explicit GroundChunkFixture(const std::vector<uint8_t>& bytes)
        : m_storage(new uint64_t[bytes.size() / 8 + 1]), m_size(bytes.size())
    {
        std::memcpy(m_storage.get(), bytes.data(), bytes.size());
        // The bounds end at the true size, not at the padded storage, so data cut to 75 bytes is
        // seen as 75 bytes.
        m_attach = m_grid.Attach(DataBounds(m_storage.get(), m_size));
    }
    // Declared before the grid, so the bytes outlive the grid attached to them.
    std::unique_ptr<uint64_t[]> m_storage;
    size_t m_size;
    GroundGrid m_grid;
    // Kept instead of asserted, because some cases expect a refusal.
    EGroundAttach m_attach;
};

/// The ground under (x, y, z) over the grids in order.
GroundQueryResult AskGround(const std::vector<const GroundGrid*>& grids, float x, float y, float z)
{
    // A new GroundBsp for each question means that no answer can depend on an earlier one. The
    // pointer list only has to last until the query returns.
    GroundBsp ground;
    ground.SetGrids(grids.data(), uint32_t(grids.size()));
    return ground.QueryGround(Vector4(x, y, z, 1.0f));
}

/// A one-cell grid of side 8 at the origin whose cell holds one tree per surface height given,
/// each tree a single leaf.
std::vector<uint8_t> StackedSurfaces(const std::vector<std::pair<float, uint8_t>>& surfaces)
{
    GroundDataWriter writer(1, 1, 0.0f, 0.0f, 8.0f, 8.0f);
    // Trees are added in the order given, and the query meets them in that order. The cases use
    // this to put the higher surface first or last.
    for (const auto& [height, type] : surfaces)
    {
        const uint16_t surface = writer.AddLevelSurface(height, type);
        // A node whose both sides reach the one leaf.
        writer.AddTree({GroundTreeNode{0, 0, 1, 0, 0}}, {surface});
    }
    // Cell 0 takes its trees from number 0 on, one for each surface.
    writer.SetTrees(0, 0, uint8_t(surfaces.size()));
    return writer.Write();
}

// One query and the answer expected from it. The maker is a function, so a case's bytes are built
// when its test runs, not when the table is filled.
struct GroundEdgeCase
{
    const char* m_name;
    std::function<std::vector<uint8_t>()> m_make;
    float m_x;
    float m_y;
    float m_z;
    float m_height;          ///< -500: none
    float m_type17Height;    ///< -500: none
    // Stays 0 when no surface is accepted, and also when only type 17 lies under the point.
    uint32_t m_surfaceType;
};

/// A 2 x 1 grid of 4 m cells at (10, 20): cell 0 one plane at 1.0 (type 5); cell 1 split along x
/// into 2.0 (type 6) and 3.0 (type 7).
std::vector<uint8_t> SplitGround()
{
    // The grid covers x from 10 to 18 and z from 20 to 24, so cell 1 begins at x = 14 and its
    // halves meet at x = 16.
    GroundDataWriter writer(2, 1, 10.0f, 20.0f, 4.0f, 4.0f);
    writer.SetOnePlane(0, writer.AddLevelSurface(1.0f, 5));
    // Split returns the number of the lower half; the upper half is the next cell.
    const uint32_t lower = writer.Split(1);
    writer.SetOnePlane(lower, writer.AddLevelSurface(2.0f, 6));
    writer.SetOnePlane(lower + 1, writer.AddLevelSurface(3.0f, 7));
    return writer.Write();
}

/// A 1 x 1 grid of 4 m that splits along x then z: the upper x half's upper z quarter holds 4.0.
std::vector<uint8_t> TwoSplitGround()
{
    GroundDataWriter writer(1, 1, 0.0f, 0.0f, 4.0f, 4.0f);
    const uint32_t x = writer.Split(0);
    writer.SetOnePlane(x, writer.AddLevelSurface(1.0f, 1));
    // The second split cuts the upper x half along z at 2 m. The point (3, 3) therefore finds 4.0
    // and (3, 1) finds 2.0, while x below 2 stays at 1.0.
    const uint32_t z = writer.Split(x + 1);
    writer.SetOnePlane(z, writer.AddLevelSurface(2.0f, 2));
    writer.SetOnePlane(z + 1, writer.AddLevelSurface(4.0f, 3));
    return writer.Write();
}

/// One tree dividing a 4 m cell at u = 0.25: road (type 1) at 0 below, kerb (type 2) at 0.5 above.
std::vector<uint8_t> KerbTree()
{
    GroundDataWriter writer(1, 1, 0.0f, 0.0f, 4.0f, 4.0f);
    const uint16_t road = writer.AddLevelSurface(0.0f, 1);
    const uint16_t kerb = writer.AddLevelSurface(0.5f, 2);
    // The node's line is 10000 u - 2500, with u the position across the cell from 0 to 1. At x =
    // 1.1, u is 0.275 and the value 250, so the front child, leaf 0, gives the kerb. At x = 0.9 it
    // is -250 and leaf 1 gives the road. Exactly 0, at x = 1, counts as front.
    writer.AddTree({GroundTreeNode{10000, 0, -2500, 0, 1}}, {kerb, road});
    writer.SetTrees(0, 0, 1);
    return writer.Write();
}

/// A slope rising along x by 0.5 per metre with plane distance 1: nx stored as the code of the root
/// of its size, bit 15 for its sign.
std::vector<uint8_t> SlopeGround()
{
    GroundDataWriter writer(1, 1, 0.0f, 0.0f, 8.0f, 8.0f);
    const float nx = -0.5f / std::sqrt(1.25f);
    // Traced: nx is -0.4472, the root of its size 0.6687, and that times 32767 rounds to 21913.
    // Bit 15 then marks the minus sign. Reading it back squares 21913 / 32767 to 0.4472.
    const auto code = uint16_t(0x8000 | uint16_t(std::lround(std::sqrt(-nx) * 32767.0f)));
    // Only the x and z parts are stored. The upward part follows from unit length: the root of 1 -
    // 0.2 is 0.894. The plane distance of 1 m is 29 steps.
    writer.SetOnePlane(0, writer.AddRawSurface(code, 0, int16_t(std::lround(1.0 * 29.0)), 4));
    return writer.Write();
}

// The table is a local static, filled on the first call, so registering the tests does not depend
// on the order in which globals are set up.
const std::vector<GroundEdgeCase>& GroundEdgeCases()
{
    // With surfaces at 1 and 3, a query at 2.0 reaches up to 2.5 and takes 1; at 2.6 it reaches
    // 3.1 and takes 3. A surface above that reach still answers when nothing else does, but gives
    // way to a lower one found later. The upper grid edges, x = 18 and z = 24, belong to no cell.
    // At x = 9.99 the column is -0.0025, which must not be cut to column 0.
    static const std::vector<GroundEdgeCase> s_cases = {
        {"OnePlane", SplitGround, 11.0f, kGroundHigh, 21.0f, 1.0f, -500.0f, 5},
        {"UpperEdgeXIsOutside", SplitGround, 18.0f, kGroundHigh, 21.0f, -500.0f, -500.0f, 0},
        {"UpperEdgeZIsOutside", SplitGround, 11.0f, kGroundHigh, 24.0f, -500.0f, -500.0f, 0},
        {"BelowTheOriginIsOutside", SplitGround, 9.99f, kGroundHigh, 21.0f, -500.0f, -500.0f, 0},
        {"SplitLowerHalf", SplitGround, 15.9f, kGroundHigh, 21.0f, 2.0f, -500.0f, 6},
        {"SplitAtHalfTakesTheUpperHalf", SplitGround, 16.0f, kGroundHigh, 21.0f, 3.0f, -500.0f, 7},
        {"SecondSplitAlongZ", TwoSplitGround, 3.0f, kGroundHigh, 3.0f, 4.0f, -500.0f, 3},
        {"SecondSplitLowerZ", TwoSplitGround, 3.0f, kGroundHigh, 1.0f, 2.0f, -500.0f, 2},
        {"HighestWithinHalfAMetreAt2", [] { return StackedSurfaces({{1.0f, 1}, {3.0f, 2}}); }, 1.0f, 2.0f, 1.0f, 1.0f,
         -500.0f, 1},
        {"HighestWithinHalfAMetreAt2_6", [] { return StackedSurfaces({{1.0f, 1}, {3.0f, 2}}); }, 1.0f, 2.6f, 1.0f,
         3.0f, -500.0f, 2},
        {"HigherFirstGivesWayToLower", [] { return StackedSurfaces({{3.0f, 2}, {1.0f, 1}}); }, 1.0f, 2.0f, 1.0f, 1.0f,
         -500.0f, 1},
        {"AboveOnlyStandsAlone", [] { return StackedSurfaces({{3.0f, 2}}); }, 1.0f, 0.0f, 1.0f, 3.0f, -500.0f, 2},
        {"Type17OnlyReportsItsHeight", [] { return StackedSurfaces({{2.0f, 17}}); }, 1.0f, kGroundHigh, 1.0f, -500.0f,
         2.0f, 0},
        {"Type17BesideGround", [] { return StackedSurfaces({{1.0f, 3}, {2.0f, 17}, {1.5f, 17}}); }, 1.0f, kGroundHigh,
         1.0f, 1.0f, 2.0f, 3},
        {"TreeBackSide", KerbTree, 0.9f, kGroundHigh, 1.0f, 0.0f, -500.0f, 1},
        {"TreeFrontSide", KerbTree, 1.1f, kGroundHigh, 1.0f, 0.5f, -500.0f, 2},
        {"TreeOnTheLineIsInFront", KerbTree, 1.0f, kGroundHigh, 1.0f, 0.5f, -500.0f, 2},
        // (1 - nx X) / ny with nx = -0.447, ny = 0.894: 1.118 + X / 2.
        {"Slope", SlopeGround, 2.0f, kGroundHigh, 4.0f, 2.118f, -500.0f, 4},
        {"EmptyCell", [] { return GroundDataWriter(1, 1, 0.0f, 0.0f, 8.0f, 8.0f).Write(); }, 1.0f, kGroundHigh, 1.0f,
         -500.0f, -500.0f, 0},
    };
    return s_cases;
}

class GroundEdgeTest : public ::testing::TestWithParam<GroundEdgeCase>
{
};
} // namespace

TEST_P(GroundEdgeTest, TheGroundUnderThePointIsAsTheDataLaysIt)
{
    const GroundEdgeCase& edge = GetParam();
    GroundChunkFixture chunk(edge.m_make());
    // A refused chunk would also answer -500, so the cases that expect no ground would pass for
    // the wrong reason without this check.
    ASSERT_EQ(chunk.m_attach, EGroundAttach_Usable);
    const GroundQueryResult result = AskGround({&chunk.m_grid}, edge.m_x, edge.m_y, edge.m_z);
    EXPECT_NEAR(result.m_groundHeight, edge.m_height, kGroundTolerance);
    EXPECT_NEAR(result.m_type17Height, edge.m_type17Height, kGroundTolerance);
    EXPECT_EQ(result.m_surfaceType, edge.m_surfaceType);
    // The result carries the height that was asked from, whether or not ground was found.
    EXPECT_FLOAT_EQ(result.m_queryHeight, edge.m_y);
    EXPECT_EQ(result.m_normal.w, 0.0f);
    // This runs for the cases without ground as well, so the normal must have unit length even
    // when no surface set it.
    EXPECT_NEAR(result.m_normal.x * result.m_normal.x + result.m_normal.y * result.m_normal.y +
                    result.m_normal.z * result.m_normal.z,
                1.0f, 1e-3f);
}

// The case name becomes part of the test name, which may hold only letters, digits and
// underscores; hence "2_6" for 2.6.
INSTANTIATE_TEST_SUITE_P(Cases, GroundEdgeTest, ::testing::ValuesIn(GroundEdgeCases()),
                         [](const ::testing::TestParamInfo<GroundEdgeCase>& entry) { return std::string(entry.param.m_name); });

TEST(GroundBspQueries, TheSlopesNormalTiltsAgainstItsRise)
{
    GroundChunkFixture chunk(SlopeGround());
    ASSERT_EQ(chunk.m_attach, EGroundAttach_Usable);
    // At x = 6 the slope stands at 1.118 + 6 / 2 = 4.118.
    const GroundQueryResult result = AskGround({&chunk.m_grid}, 6.0f, kGroundHigh, 1.0f);
    EXPECT_NEAR(result.m_groundHeight, 4.118f, kGroundTolerance);
    // The ground rises towards +x, so its normal leans towards -x. The tolerance leaves room for
    // the stored code's rounding.
    EXPECT_NEAR(result.m_normal.x, -0.5f / std::sqrt(1.25f), 1e-3f);
    EXPECT_NEAR(result.m_normal.y, 1.0f / std::sqrt(1.25f), 1e-3f);
    EXPECT_NEAR(result.m_normal.z, 0.0f, 1e-6f);
}

TEST(GroundBspQueries, PointsPastTheWorldLimitAskNoChunk)
{
    // A grid that does hold x = 5761: the limit answers before it is asked.
    GroundDataWriter writer(1, 1, 5700.0f, 0.0f, 100.0f, 100.0f);
    writer.SetOnePlane(0, writer.AddLevelSurface(2.0f, 1));
    GroundChunkFixture chunk(writer.Write());
    ASSERT_EQ(chunk.m_attach, EGroundAttach_Usable);
    // The limit itself still counts as inside: 5760 answers, 5761 does not, although the cell
    // reaches to 5800.
    EXPECT_NEAR(AskGround({&chunk.m_grid}, 5760.0f, kGroundHigh, 5.0f).m_groundHeight, 2.0f, kGroundTolerance);
    EXPECT_EQ(AskGround({&chunk.m_grid}, 5761.0f, kGroundHigh, 5.0f).m_groundHeight, -500.0f);
    EXPECT_EQ(AskGround({&chunk.m_grid}, 5750.0f, kGroundHigh, -5761.0f).m_groundHeight, -500.0f);
    // NaN compares false with any bound, so a test for "greater than the limit" alone would let it
    // through.
    EXPECT_EQ(AskGround({&chunk.m_grid}, std::nanf(""), kGroundHigh, 5.0f).m_groundHeight, -500.0f);
    GroundBsp ground;
    const GroundGrid* grids[] = {&chunk.m_grid};
    ground.SetGrids(grids, 1);
    // GetHeightBelow is a separate way in and must keep the same limit.
    EXPECT_NEAR(ground.GetHeightBelow(Vector4(5760.0f, kGroundHigh, 5.0f, 1.0f)), 2.0f, kGroundTolerance);
    EXPECT_EQ(ground.GetHeightBelow(Vector4(5761.0f, kGroundHigh, 5.0f, 1.0f)), -500.0f);
}

TEST(GroundBspQueries, TheFirstChunkWithAnAcceptedSurfaceAnswers)
{
    // Makes a chunk of one 8 m cell with one level surface. All chunks here cover the same square,
    // so only their order can decide which answers.
    const auto plane = [](float height, uint8_t type) {
        GroundDataWriter writer(1, 1, 0.0f, 0.0f, 8.0f, 8.0f);
        writer.SetOnePlane(0, writer.AddLevelSurface(height, type));
        return writer.Write();
    };
    GroundChunkFixture empty(GroundDataWriter(1, 1, 0.0f, 0.0f, 8.0f, 8.0f).Write());
    GroundChunkFixture low(plane(1.0f, 1));
    GroundChunkFixture high(plane(2.0f, 2));
    // The empty cell's candidate is never accepted, so the next chunk is asked; the first one that
    // accepts answers even though a later one holds a higher surface below the point.
    EXPECT_EQ(AskGround({&empty.m_grid, &low.m_grid, &high.m_grid}, 1.0f, kGroundHigh, 1.0f).m_surfaceType, 1u);
    // With the last two chunks swapped the answer swaps too, which shows that order decides and
    // not height.
    EXPECT_EQ(AskGround({&empty.m_grid, &high.m_grid, &low.m_grid}, 1.0f, kGroundHigh, 1.0f).m_surfaceType, 2u);
}

TEST(GroundBspQueries, EachChunkDecodesWithItsOwnVersionsScale)
{
    // Both chunks store 10 m in their own steps: 420 / 42 for version 1000 and 290 / 29 for the
    // current one. Current data starts at x = 100, so it is asked at 101.
    GroundDataWriter old(1, 1, 0.0f, 0.0f, 8.0f, 8.0f);
    old.SetVersion(1000);
    old.SetOnePlane(0, old.AddRawSurface(0, 0, 420, 1));
    GroundDataWriter current(1, 1, 100.0f, 0.0f, 8.0f, 8.0f);
    current.SetOnePlane(0, current.AddRawSurface(0, 0, 290, 1));
    // The order of these three attaches is the point of the test: current data is attached both
    // before and after the version-1000 chunk, so a scale shared between grids would give at least
    // one of them a wrong height.
    GroundChunkFixture before(current.Write());
    GroundChunkFixture version1000(old.Write());
    GroundChunkFixture after(current.Write());
    ASSERT_EQ(version1000.m_attach, EGroundAttach_Usable);
    EXPECT_EQ(version1000.m_grid.Scale(), 42.0f);
    EXPECT_EQ(after.m_grid.Scale(), 29.0f);
    // With the scale of the chunk attached last, 420 would read as 420 / 29, about 14.5 m.
    EXPECT_NEAR(AskGround({&version1000.m_grid}, 1.0f, kGroundHigh, 1.0f).m_groundHeight, 10.0f, 1e-4f);
    // Attached after a version-1000 chunk, version-1001 data still reads 290 as 10 m, not 6.9 m.
    EXPECT_NEAR(AskGround({&after.m_grid}, 101.0f, kGroundHigh, 1.0f).m_groundHeight, 10.0f, 1e-4f);
    EXPECT_NEAR(AskGround({&before.m_grid}, 101.0f, kGroundHigh, 1.0f).m_groundHeight, 10.0f, 1e-4f);
}

namespace
{
/// Ground data with one field overwritten.
std::vector<uint8_t> PatchGround(std::vector<uint8_t> bytes, size_t at, uint32_t value)
{
    // A patch beyond the end first lengthens the data with zeros, so the write stays inside the
    // vector.
    if (bytes.size() < at + 4)
        bytes.resize(at + 4, 0);
    std::memcpy(bytes.data() + at, &value, 4);
    return bytes;
}

// Passes the float's bits on unchanged, so NaN and infinity reach the data as they are.
std::vector<uint8_t> PatchGroundFloat(std::vector<uint8_t> bytes, size_t at, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return PatchGround(std::move(bytes), at, bits);
}

// One change to good data and the exact answer Attach must give for it, so a refusal for another
// reason fails the case.
struct GroundAttachCase
{
    const char* m_name;
    std::function<std::vector<uint8_t>()> m_make;
    EGroundAttach m_answer;
};

const std::vector<GroundAttachCase>& GroundAttachCases()
{
    // The patches write header fields by byte offset: the version at 4, columns at 12, rows at 16,
    // the origin from 20, cell size from 32, cells per unit from 44 and table offsets from 52 to
    // 72. The last ends at byte 76, so 75 bytes cannot hold the header. With 1000 rows the two
    // columns need 2000 cells, against the four that SplitGround has: two in the grid and two
    // halves.
    static const std::vector<GroundAttachCase> s_cases = {
        {"Usable", SplitGround, EGroundAttach_Usable},
        {"Version1000", [] { auto w = GroundDataWriter(1, 1, 0, 0, 1, 1); w.SetVersion(1000); return w.Write(); },
         EGroundAttach_Usable},
        {"Version999", [] { return PatchGround(SplitGround(), 4, 999); }, EGroundAttach_WrongVersion},
        {"Version1002", [] { return PatchGround(SplitGround(), 4, 1002); }, EGroundAttach_WrongVersion},
        {"TreesEndBeforeTheNodes", [] { auto b = KerbTree(); uint32_t t; std::memcpy(&t, b.data() + 60, 4);
                                        // Starts the tree table four bytes late, so the room left
                                        // before the nodes no longer matches the tree it should
                                        // hold.
                                        return PatchGround(b, 60, t + 4); },
         EGroundAttach_BadTreeTable},
        {"TreesPastTheNodes", [] { auto b = KerbTree(); uint32_t n; std::memcpy(&n, b.data() + 64, 4);
                                   // Puts the start of the trees behind that of the nodes. The
                                   // length between them is then negative, which would become a
                                   // huge count in unsigned arithmetic.
                                   return PatchGround(b, 60, n + 8); },
         EGroundAttach_BadTreeTable},
        {"ShorterThanItsHeader", [] { auto b = SplitGround(); b.resize(75); return b; }, EGroundAttach_Damaged},
        {"TableOffsetPastTheData", [] { return PatchGround(SplitGround(), 72, 100000); }, EGroundAttach_Damaged},
        {"TableOffsetsOutOfOrder", [] { return PatchGround(SplitGround(), 52, 0); }, EGroundAttach_Damaged},
        {"NoColumns", [] { return PatchGround(SplitGround(), 12, 0); }, EGroundAttach_Damaged},
        {"NegativeRows", [] { return PatchGround(SplitGround(), 16, uint32_t(-3)); }, EGroundAttach_Damaged},
        {"MoreCellsThanTheTables", [] { return PatchGround(SplitGround(), 16, 1000); }, EGroundAttach_Damaged},
        {"ZeroCellSize", [] { return PatchGroundFloat(SplitGround(), 32, 0.0f); }, EGroundAttach_Damaged},
        {"NanCellsPerUnit", [] { return PatchGroundFloat(SplitGround(), 44, std::nanf("")); }, EGroundAttach_Damaged},
        {"InfiniteOrigin", [] { return PatchGroundFloat(SplitGround(), 20, INFINITY); }, EGroundAttach_Damaged},
    };
    return s_cases;
}

class GroundAttachTest : public ::testing::TestWithParam<GroundAttachCase>
{
};
} // namespace

TEST_P(GroundAttachTest, AttachAnswersWhetherTheDataIsUsable)
{
    GroundChunkFixture chunk(GetParam().m_make());
    EXPECT_EQ(chunk.m_attach, GetParam().m_answer);
    // The grid's own state must agree with the answer: only usable data leaves it attached.
    EXPECT_EQ(chunk.m_grid.IsAttached(), GetParam().m_answer == EGroundAttach_Usable);
    if (!chunk.m_grid.IsAttached())
    {
        // A refused grid may still be handed to a query and must give no ground. In SplitGround
        // this point has a surface at 1.0, so for the cases made from it the -500 comes from the
        // refusal and not from a miss.
        EXPECT_EQ(AskGround({&chunk.m_grid}, 11.0f, kGroundHigh, 21.0f).m_groundHeight, -500.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GroundAttachTest, ::testing::ValuesIn(GroundAttachCases()),
                         [](const ::testing::TestParamInfo<GroundAttachCase>& entry) { return std::string(entry.param.m_name); });

namespace
{
/// Damaged ground that attaches: the query must end and give no surface from the damaged part.
struct GroundDamageCase
{
    const char* m_name;
    std::function<std::vector<uint8_t>()> m_make;
};

const std::vector<GroundDamageCase>& GroundDamageCases()
{
    // The damage sits inside the tables, where Attach does not look, so the query has to check
    // each number it follows. Each case breaks one link of the chain from cell to split or tree,
    // node, leaf and surface, or a value used to compute with them.
    static const std::vector<GroundDamageCase> s_cases = {
        {"TreeChildCycle", [] {
             // A child below 0 names a node, so -1 is node 1; 0 and above name a leaf. This walk
             // reaches no leaf and ends only if its steps are limited.
             GroundDataWriter w(1, 1, 0, 0, 4, 4);
             const uint16_t s = w.AddLevelSurface(1.0f, 1);
             // Node 0 sends both sides to node 1, node 1 back to itself.
             w.AddTree({GroundTreeNode{0, 0, 1, -1, -1}, GroundTreeNode{0, 0, 1, -1, -1}}, {s});
             w.SetTrees(0, 0, 1);
             return w.Write();
         }},
        {"TreeChildPastTheNodes", [] {
             GroundDataWriter w(1, 1, 0, 0, 4, 4);
             const uint16_t s = w.AddLevelSurface(1.0f, 1);
             // Child -100 asks for node 100 in a tree that has only node 0.
             w.AddTree({GroundTreeNode{0, 0, 1, -100, -100}}, {s});
             w.SetTrees(0, 0, 1);
             return w.Write();
         }},
        {"LeafPastTheLeafTable", [] {
             GroundDataWriter w(1, 1, 0, 0, 4, 4);
             w.AddLevelSurface(1.0f, 1);
             // Leaf 90 is asked from a list with one entry.
             w.AddTree({GroundTreeNode{0, 0, 1, 90, 90}}, {0});
             w.SetTrees(0, 0, 1);
             return w.Write();
         }},
        {"TreeNumberPastTheTrees", [] {
             GroundDataWriter w(1, 1, 0, 0, 4, 4);
             w.AddLevelSurface(1.0f, 1);
             // The cell claims 13 trees from number 7 on, while none was written.
             w.SetTrees(0, 7, 13);
             return w.Write();
         }},
        {"SurfacePastTheSurfaces", [] {
             GroundDataWriter w(1, 1, 0, 0, 4, 4);
             w.AddLevelSurface(1.0f, 1);
             w.SetOnePlane(0, 9);
             return w.Write();
         }},
        {"LeafNamesASurfacePastTheTable", [] {
             GroundDataWriter w(1, 1, 0, 0, 4, 4);
             w.AddLevelSurface(1.0f, 1);
             // Here the leaf is valid, but the surface number it holds, 40, lies past the one
             // surface.
             w.AddTree({GroundTreeNode{0, 0, 1, 0, 0}}, {40});
             w.SetTrees(0, 0, 1);
             return w.Write();
         }},
        {"SplitIntoItself", [] {
             GroundDataWriter w(1, 1, 0, 0, 4, 4);
             w.AddLevelSurface(1.0f, 1);
             // Both halves lead back to cell 0, so following the split makes no progress.
             w.SetSplit(0, 0, 0);
             return w.Write();
         }},
        {"SplitChainThatReturns", [] {
             GroundDataWriter w(1, 1, 0, 0, 4, 4);
             w.AddLevelSurface(1.0f, 1);
             const uint32_t lower = w.Split(0);
             // A loop of two steps: each half of cell 0 splits back into cell 0. Comparing a cell
             // with its own halves would not notice it.
             w.SetSplit(lower, 0, 0);
             w.SetSplit(lower + 1, 0, 0);
             return w.Write();
         }},
        {"SplitRecordPastTheTable", [] {
             GroundDataWriter w(1, 1, 0, 0, 4, 4);
             w.AddLevelSurface(1.0f, 1);
             w.SetSplit(0, 1, 1);
             auto b = w.Write();
             // The split record number in the cell word: past the one record.
             uint32_t words = 0;
             std::memcpy(&words, b.data() + 52, 4);
             // Changes only the lowest byte of cell 0's word, where the record number is. The
             // offset of the cell words is read from the header because it depends on what was
             // written.
             b[words] = 5;
             return b;
         }},
        {"SplitHalfPastTheCells", [] {
             GroundDataWriter w(1, 1, 0, 0, 4, 4);
             w.AddLevelSurface(1.0f, 1);
             w.SetSplit(0, 5000, 6000);
             return w.Write();
         }},
        {"CellsPerUnitPastTheGrid", [] {
             GroundDataWriter w(1, 1, 0, 0, 4, 4);
             w.SetOnePlane(0, w.AddLevelSurface(1.0f, 1));
             // A 4 m cell needs 0.25 cells per metre. With 3, even x = 0.5 gives 1.5, which is
             // past the only column, so the good surface in cell 0 must not be reached.
             w.SetCellsPerUnit(3.0f, 3.0f);
             return w.Write();
         }},
        {"NormalWithNoUpwardPart", [] {
             GroundDataWriter w(1, 1, 0, 0, 4, 4);
             // Code 0x7FFF squares to nx = 1, which leaves 0 for the upward part. The height is
             // found by dividing by that part.
             w.SetOnePlane(0, w.AddRawSurface(0x7FFF, 0, 29, 1));
             return w.Write();
         }},
        {"NormalPastUnitLength", [] {
             GroundDataWriter w(1, 1, 0, 0, 4, 4);
             // Each code is 0.875 before squaring and 0.766 after it, the second negative. Their
             // squares add up to about 1.17, so the upward part would be the root of a negative
             // number.
             w.SetOnePlane(0, w.AddRawSurface(0x7000, 0xF000, 29, 1));
             return w.Write();
         }},
    };
    return s_cases;
}

class GroundDamageTest : public ::testing::TestWithParam<GroundDamageCase>
{
};
} // namespace

TEST_P(GroundDamageTest, DamagedCellsGiveNoGroundAndTheQueryEnds)
{
    GroundChunkFixture chunk(GetParam().m_make());
    ASSERT_EQ(chunk.m_attach, EGroundAttach_Usable);
    // The points lie on both sides of the cell's middle at 2 m in x and z, so either half of a
    // split is entered.
    for (const float x : {0.5f, 1.5f, 2.5f, 3.5f})
        for (const float z : {0.5f, 3.5f})
        {
            const GroundQueryResult result = AskGround({&chunk.m_grid}, x, kGroundHigh, z);
            EXPECT_EQ(result.m_groundHeight, -500.0f) << x << ", " << z;
            // An unusable normal must not leak into the result as NaN, even when the height says
            // there is no ground.
            EXPECT_FALSE(std::isnan(result.m_normal.x) || std::isnan(result.m_normal.y)) << x << ", " << z;
        }
}

INSTANTIATE_TEST_SUITE_P(Cases, GroundDamageTest, ::testing::ValuesIn(GroundDamageCases()),
                         [](const ::testing::TestParamInfo<GroundDamageCase>& entry) { return std::string(entry.param.m_name); });
