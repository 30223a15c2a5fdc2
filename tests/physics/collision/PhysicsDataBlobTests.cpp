/*
 * Checks how a binary blob of shape sets is resolved in place, read back and refused when damaged,
 * and how a shape set answers for its shapes and main axis. The blob tests start from one sample
 * written by the content tool's writer, copy it into aligned storage and hand that to Resolve. The
 * resolved blob and the sets and shapes reached through it point into that storage, so the storage
 * must outlive them. The damage cases patch the sample at fixed byte offsets and therefore depend
 * on its exact sets, their order and their sizes.
 */
#include "physics/collision/PhysicsDataBlob.h"

#include "tools/content/PhysicsBlobWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Row 3 holds the position, so this is a pure translation with no turn.
Matrix44 DataBlobAt(float x, float y, float z)
{
    Matrix44 m = Matrix44::Identity();
    m.m_rows[3] = {x, y, z, 1.0f};
    return m;
}

/// Bytes held in 16-aligned storage, as blobs arrive inside streamed chunks.
class AlignedBytes
{
public:
    // Rounds up to whole 16-byte blocks and adds one, so there is a block to point at even for no
    // bytes. The sample's 560 bytes take 36 blocks.
    explicit AlignedBytes(const std::vector<uint8_t>& bytes)
        : m_words((bytes.size() + 15) / 16 + 1), m_size(bytes.size())
    {
        std::memcpy(Data(), bytes.data(), bytes.size());
    }
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(m_words.data()); }
    // The exact byte count, not the rounded storage, so a blob cut short by one byte is seen as
    // short.
    size_t Size() const { return m_size; }

private:
    // The alignment of the element type is what makes the vector's storage start on a 16-byte
    // boundary.
    struct alignas(16) Block
    {
        uint8_t m_bytes[16];
    };
    std::vector<Block> m_words;
    size_t m_size;
};

/// A blob of three sets: a car-like body (enclosing box, two detail boxes), a wheel cylinder and a
/// disabled sphere with both set flags.
std::vector<uint8_t> WriteSampleBlob()
{
    PhysicsBlobWriter writer;
    PhysicsBlobShapeSet body;
    body.m_shapes.push_back(PhysicsBlobShape::Box({2.0f, 1.0f, 1.0f, 0.0f}, DataBlobAt(0.0f, 0.0f, 0.0f), 5));
    body.m_shapes.push_back(PhysicsBlobShape::Box({1.0f, 0.5f, 1.0f, 0.0f}, DataBlobAt(-1.0f, 0.0f, 0.0f), 6));
    body.m_shapes.push_back(PhysicsBlobShape::Box({1.0f, 0.8f, 1.0f, 0.0f}, DataBlobAt(1.0f, 0.0f, 0.0f), 7));
    PhysicsBlobShapeSet wheel;
    wheel.m_shapes.push_back(PhysicsBlobShape::Cylinder(0.4f, 0.1f, DataBlobAt(0.0f, 0.0f, 0.0f), 33));
    PhysicsBlobShapeSet ball;
    ball.m_flags = 3;
    ball.m_shapes.push_back(PhysicsBlobShape::Sphere(0.5f, DataBlobAt(0.0f, 1.0f, 0.0f), 71));
    // Disabled shapes are still written and counted; only the flag on the shape tells them apart.
    ball.m_shapes.back().m_disabled = true;
    // Sets are numbered in the order they are added, and the tests look them up by these numbers.
    EXPECT_EQ(writer.AddShapeSet(body), 0);
    EXPECT_EQ(writer.AddShapeSet(wheel), 1);
    EXPECT_EQ(writer.AddShapeSet(ball), 2);
    return writer.Write();
}

TEST(PhysicsDataBlob, AWrittenBlobResolvesInPlaceAndReadsBackWhatWasWritten)
{
    const std::vector<uint8_t> written = WriteSampleBlob();
    // A header of 32 bytes, three table entries of 16 and five shapes of 96 make 560 bytes.
    ASSERT_EQ(written.size(), 32u + 3 * 16u + 5 * 96u);
    AlignedBytes bytes(written);
    PhysicsDataBlob* blob = nullptr;
    ASSERT_TRUE(PhysicsDataBlob::Resolve(bytes.Data(), bytes.Size(), blob));
    // Resolving in place means the blob is the buffer itself, not a copy.
    ASSERT_EQ(static_cast<void*>(blob), bytes.Data());
    ASSERT_EQ(blob->GetShapeSetCount(), 3u);

    ShapeSet* const body = blob->GetShapeSet(0);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetCount(), 3u);
    // The radius must enclose every shape as seen from the set's origin: distance to the shape's
    // centre plus its half diagonal. The three boxes give 2.449, 1.5 + 1 = 2.5 and 1.625 + 1 =
    // 2.625, so the last detail box decides, not the large first one.
    EXPECT_NEAR(body->GetBoundRadius(), std::sqrt(1.0f + 0.64f + 1.0f) + 1.0f, 1e-5f);
    EXPECT_EQ(body->GetFlags(), 0u);
    const CollisionShape* const detail = body->GetShape(2);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->GetKind(), ECollisionShapeKind_Box);
    EXPECT_EQ(detail->GetSurface(), 7);
    EXPECT_TRUE(detail->IsEnabled());
    Vector4 dimensions;
    detail->CopyDimensions(dimensions);
    EXPECT_TRUE(dimensions.NearlyEqual({1.0f, 0.8f, 1.0f, 0.0f}));
    EXPECT_TRUE(detail->GetLocalMatrix().m_rows[3].NearlyEqual({1.0f, 0.0f, 0.0f, 1.0f}));

    const ShapeSet* const wheel = blob->GetShapeSet(1);
    ASSERT_NE(wheel, nullptr);
    ASSERT_EQ(wheel->GetCount(), 1u);
    EXPECT_EQ(wheel->GetShape(0)->GetKind(), ECollisionShapeKind_Cylinder);
    EXPECT_EQ(wheel->GetShape(0)->GetRadius(), 0.4f);
    EXPECT_EQ(wheel->GetShape(0)->GetHalfHeight(), 0.1f);
    EXPECT_EQ(wheel->GetShape(0), body->GetShape(2) + 1) << "shapes follow one another set by set";

    const ShapeSet* const ball = blob->GetShapeSet(2);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->GetFlags(), 3u);
    EXPECT_FALSE(ball->GetShape(0)->IsEnabled());
    EXPECT_EQ(ball->GetShape(0)->GetSurface(), 71);
    // The sphere's centre is 1 above the origin and its radius 0.5. Being disabled does not take
    // it out of the bound.
    EXPECT_EQ(ball->GetBoundRadius(), 1.5f);
}

// Resolve must be repeatable on the same memory, so it may not leave a mark or turn stored offsets
// into pointers. The bytes are copied before the first call and compared after the second.
TEST(PhysicsDataBlob, ResolvingTwiceAnswersTheSameBlobAndLeavesItsBytesAlone)
{
    AlignedBytes bytes(WriteSampleBlob());
    const std::vector<uint8_t> before(bytes.Data(), bytes.Data() + bytes.Size());
    PhysicsDataBlob* first = nullptr;
    PhysicsDataBlob* second = nullptr;
    ASSERT_TRUE(PhysicsDataBlob::Resolve(bytes.Data(), bytes.Size(), first));
    ASSERT_TRUE(PhysicsDataBlob::Resolve(bytes.Data(), bytes.Size(), second));
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::vector<uint8_t>(bytes.Data(), bytes.Data() + bytes.Size()), before);
    EXPECT_EQ(second->GetShapeSet(1)->GetShape(0), first->GetShapeSet(1)->GetShape(0));
}

// Lookups take signed indices, so both ends are tried: -1 and the count itself, which is 3 for the
// sets and for the first set's shapes.
TEST(PhysicsDataBlob, IndicesOutsideTheTablesAnswerNull)
{
    AlignedBytes bytes(WriteSampleBlob());
    PhysicsDataBlob* blob = nullptr;
    ASSERT_TRUE(PhysicsDataBlob::Resolve(bytes.Data(), bytes.Size(), blob));
    EXPECT_EQ(blob->GetShapeSet(-1), nullptr);
    EXPECT_EQ(blob->GetShapeSet(3), nullptr);
    EXPECT_NE(blob->GetShapeSet(2), nullptr);
    ShapeSet* const body = blob->GetShapeSet(0);
    EXPECT_EQ(body->GetShape(-1), nullptr);
    EXPECT_EQ(body->GetShape(3), nullptr);
}

// A blob with no sets is the 32-byte header alone and is valid; even index 0 is then out of range.
TEST(PhysicsDataBlob, AnEmptyBlobResolvesWithNoSets)
{
    AlignedBytes bytes(PhysicsBlobWriter().Write());
    ASSERT_EQ(bytes.Size(), 32u);
    PhysicsDataBlob* blob = nullptr;
    ASSERT_TRUE(PhysicsDataBlob::Resolve(bytes.Data(), bytes.Size(), blob));
    EXPECT_EQ(blob->GetShapeSet(0), nullptr);
}

/// One way to damage the sample blob.
struct DamagedBlobCase
{
    const char* m_name;
    // Edits the written bytes in place and may also shorten them.
    std::function<void(std::vector<uint8_t>&)> m_damage;
};

// Overwrites four bytes in the machine's byte order, using memcpy so that the offset need not be
// aligned. The header has the set count at 0 and the table offset at 8. A table entry starts with
// its shape count, followed by the shape offset, which counts from the entry itself: set 2's entry
// is at 64 and its shapes at 464, so it stores 400, and 398 is misaligned.
void PutWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

// Sample layout: header 0-31, table 32-79 (entries at 32, 48, 64), shapes from 80 (set 0: 80-367,
// set 1: 368-463, set 2: 464-559).
const DamagedBlobCase kDamagedBlobs[] = {
    {"TagByte16Differs", [](std::vector<uint8_t>& b) { b[16] = 'X'; }},
    {"LastTagByteDiffers", [](std::vector<uint8_t>& b) { b[31] = '!'; }},
    {"TagAlreadyResolved",
     [](std::vector<uint8_t>& b) {
         std::memset(b.data() + 16, 0, 16);
         std::memcpy(b.data() + 16, "resolved", 8);
     }},
    {"ShorterThanTheHeader", [](std::vector<uint8_t>& b) { b.resize(31); }},
    {"TruncatedInsideTheShapes", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
    {"SetCountBeyondTheTable", [](std::vector<uint8_t>& b) { PutWord(b, 0, 40); }},
    {"SetCountHuge", [](std::vector<uint8_t>& b) { PutWord(b, 0, 0xFFFFFFFFu); }},
    {"TableBeyondTheBlob", [](std::vector<uint8_t>& b) { PutWord(b, 8, 0x10000); }},
    {"TableInsideTheHeader", [](std::vector<uint8_t>& b) { PutWord(b, 8, 16); }},
    {"TableMisaligned", [](std::vector<uint8_t>& b) { PutWord(b, 8, 34); }},
    {"ShapeCountBeyondTheBlob", [](std::vector<uint8_t>& b) { PutWord(b, 48, 3); }},
    {"ShapeCountHuge", [](std::vector<uint8_t>& b) { PutWord(b, 64, 0x80000000u); }},
    {"ShapeOffsetBeyondTheBlob", [](std::vector<uint8_t>& b) { PutWord(b, 52, 0x7FFFFF00u); }},
    {"ShapeOffsetBackIntoTheHeader", [](std::vector<uint8_t>& b) { PutWord(b, 36, static_cast<uint32_t>(-32)); }},
    {"ShapesOverlapTheTable", [](std::vector<uint8_t>& b) { PutWord(b, 36, 0); }},
    {"ShapeOffsetMisaligned", [](std::vector<uint8_t>& b) { PutWord(b, 68, 398); }},
    {"UnknownShapeKind", [](std::vector<uint8_t>& b) { b[368 + 80] = 3; }},
};

// Runs the refusal test once per entry of the damage table.
class DamagedPhysicsDataBlob : public ::testing::TestWithParam<DamagedBlobCase>
{
};

// Each case changes only what its name says. A shape count of 3 in set 1 needs 368 + 3 * 96 = 656
// bytes, past the 560 there are. A set count of 40 needs a table up to 32 + 40 * 16 = 672.
TEST_P(DamagedPhysicsDataBlob, IsRefusedWithANullBlob)
{
    std::vector<uint8_t> written = WriteSampleBlob();
    GetParam().m_damage(written);
    AlignedBytes bytes(written);
    // Starts as a non-null pointer, so the final check proves that a refusal writes null instead
    // of leaving the caller's value.
    PhysicsDataBlob* blob = reinterpret_cast<PhysicsDataBlob*>(bytes.Data());
    EXPECT_FALSE(PhysicsDataBlob::Resolve(bytes.Data(), bytes.Size(), blob));
    EXPECT_EQ(blob, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedPhysicsDataBlob, ::testing::ValuesIn(kDamagedBlobs),
                         [](const ::testing::TestParamInfo<DamagedBlobCase>& entry) {
                             // GoogleTest needs each name to be unique and limited to letters,
                             // digits and underscores.
                             return std::string(entry.param.m_name);
                         });

TEST(PhysicsDataBlob, NullAndMisalignedDataAreRefused)
{
    PhysicsDataBlob* blob = nullptr;
    // A null pointer is refused even with a size large enough for a header.
    EXPECT_FALSE(PhysicsDataBlob::Resolve(nullptr, 64, blob));
    const std::vector<uint8_t> written = WriteSampleBlob();
    std::vector<uint8_t> shifted(written.size() + 16);
    uint8_t* const base = shifted.data() + (16 - reinterpret_cast<uintptr_t>(shifted.data()) % 16) % 16;
    std::memcpy(base + 2, written.data(), written.size());
    // The bytes are those of a sound blob, so the address, two past a 16-byte boundary, is the
    // reason for the refusal.
    EXPECT_FALSE(PhysicsDataBlob::Resolve(base + 2, written.size(), blob));
    EXPECT_EQ(blob, nullptr);
}

// The id has 16 bits: five for the slot and eleven for the entry. 0x1803 is 00011 followed by
// 00000000011, so both parts are 3. The other values try the limits, entry 2047 and slot 31.
TEST(ShapeSetId, TopFiveBitsPickTheSlotAndTheRestTheEntry)
{
    EXPECT_EQ(ShapeSetId::GetSlot(0x1803), 3);
    EXPECT_EQ(ShapeSetId::GetEntry(0x1803), 3);
    EXPECT_EQ(ShapeSetId::GetSlot(0x07FF), 0);
    EXPECT_EQ(ShapeSetId::GetEntry(0x07FF), 2047);
    EXPECT_EQ(ShapeSetId::GetSlot(0xFFFF), 31);
}

// The kind and size of a set's first shape, and which row of its local matrix must come back as
// the main axis.
struct MainAxisCase
{
    const char* m_name;
    ECollisionShapeKind m_kind;
    Vector4 m_dimensions;
    bool m_found;
    // Counts only when an axis is found.
    int m_row;
};

class ShapeSetMainAxis : public ::testing::TestWithParam<MainAxisCase>
{
};

// The result is recognised by its x value: row 0 holds 1, row 1 holds 2 and so on, so one number
// tells which row was copied.
TEST_P(ShapeSetMainAxis, ComesFromTheFirstShapesLocalRows)
{
    CollisionShape shapes[2];
    std::memset(static_cast<void*>(shapes), 0, sizeof(shapes));
    shapes[0].m_kind = GetParam().m_kind;
    shapes[0].m_dimensions = GetParam().m_dimensions;
    for (int row = 0; row < 4; ++row)
    {
        shapes[0].m_localMatrix.m_rows[row] = {static_cast<float>(row + 1), 0.0f, 0.0f, 0.0f};
    }
    // A long second shape must not matter.
    shapes[1].m_kind = ECollisionShapeKind_Box;
    // If all shapes were searched, this one would win with its x extent of 100.
    shapes[1].m_dimensions = {100.0f, 0.0f, 0.0f, 0.0f};
    ShapeSet set;
    ASSERT_TRUE(set.Initialise(2, shapes, 1.0f, 0));
    // None of the rows holds -7, so the value shows that the output stays untouched when no axis
    // is found.
    Vector4 axis{-7.0f, -7.0f, -7.0f, -7.0f};
    EXPECT_EQ(set.GetMainAxis(axis), GetParam().m_found);
    EXPECT_EQ(axis.x, GetParam().m_found ? static_cast<float>(GetParam().m_row + 1) : -7.0f);
}

// For a box the longest half extent picks the row, and when x and y tie, y is taken. A cylinder
// has a main axis only when its half height exceeds its radius, and the answer is then row 0. A
// sphere has none.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShapeSetMainAxis,
    ::testing::Values(MainAxisCase{"BoxLongInX", ECollisionShapeKind_Box, {3.0f, 1.0f, 2.0f, 0.0f}, true, 0},
                      MainAxisCase{"BoxLongInY", ECollisionShapeKind_Box, {1.0f, 3.0f, 2.0f, 0.0f}, true, 1},
                      MainAxisCase{"BoxLongInZ", ECollisionShapeKind_Box, {1.0f, 2.0f, 3.0f, 0.0f}, true, 2},
                      MainAxisCase{"BoxXTiesY", ECollisionShapeKind_Box, {3.0f, 3.0f, 1.0f, 0.0f}, true, 1},
                      MainAxisCase{"LongCylinder", ECollisionShapeKind_Cylinder, {1.0f, 2.0f, 0.0f, 0.0f}, true, 0},
                      MainAxisCase{"FlatCylinder", ECollisionShapeKind_Cylinder, {2.0f, 1.0f, 0.0f, 0.0f}, false, 0},
                      MainAxisCase{"Sphere", ECollisionShapeKind_Sphere, {5.0f, 0.0f, 0.0f, 0.0f}, false, 0}),
    [](const ::testing::TestParamInfo<MainAxisCase>& entry) { return std::string(entry.param.m_name); });

// A count of zero is accepted. The pointer passed is valid but its shape is never filled in by the
// test, so the answers must follow from the count and not from the shape.
TEST(ShapeSet, AnEmptySetHasNoShapeAndNoMainAxis)
{
    ShapeSet set;
    CollisionShape shape;
    ASSERT_TRUE(set.Initialise(0, &shape, 0.0f, 0));
    EXPECT_EQ(set.GetShape(0), nullptr);
    Vector4 axis;
    EXPECT_FALSE(set.GetMainAxis(axis));
}
} // namespace
