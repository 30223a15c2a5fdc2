// The property reader's binders on one block the builder wrote: names ignore case, values are
// copied without conversion, references resolve through the mission's tables, and values that
// reach past what they hold are cut.
#include "core/maths/Matrix44.h"
#include "core/registry/ServiceTable.h"
#include "core/text/TextRef.h"
#include "missions/files/MissionInstance.h"
#include "tests/missions/files/MissionFixtures.h"
#include "world/EntityInstance.h"
#include "world/GameWorld.h"

#include <gtest/gtest.h>

using namespace MissionFileLayout;

namespace
{
// Implements just the type id. The tests compare instances by address and need no further
// behaviour.
struct FakeInstance : EntityInstance
{
    uint32_t GetTypeId() const override { return 112; }
};

// Builds a pair list value: a four-byte head whose first byte is the signed pair count, then words
// counting up from 100, so a word read back tells its own position. The count and the number of
// words are independent, which lets a value announce more than it holds. PairValue(10, 6)
// announces ten pairs but carries only the words 100 to 105.
std::vector<uint8_t> PairValue(int8_t n, uint32_t words)
{
    std::vector<uint8_t> value = {uint8_t(n), 0, 0, 0};
    for (uint32_t i = 0; i < words; ++i)
    {
        const std::vector<uint8_t> word = ValueBytes<uint32_t>(100 + i);
        value.insert(value.end(), word.begin(), word.end());
    }
    return value;
}

// Builds a raw data value: 16-bit length, 16-bit alignment, as many padding bytes as the
// alignment, then the data. RawValue(8, 16, 0x5A) is 4 + 16 + 8 = 28 bytes. The padding byte 0xEE
// differs from the fills in use, so a block that starts too early shows in its first byte.
std::vector<uint8_t> RawValue(uint16_t length, uint16_t alignment, uint8_t fill)
{
    std::vector<uint8_t> value = ValueBytes<uint16_t>(length);
    const std::vector<uint8_t> align = ValueBytes<uint16_t>(alignment);
    value.insert(value.end(), align.begin(), align.end());
    value.insert(value.end(), alignment, 0xEE);
    value.insert(value.end(), length, fill);
    return value;
}

// Replaces the properties of the third node of the small mission with one entry per case the
// binders are tried on. The reference values are chosen as indexes into that mission's tables, so
// changing its actors, counters, sets or wire collections can change the answers expected below.
MissionSpec BinderMission()
{
    MissionSpec spec = SmallMission(14);
    std::vector<MissionPropertySpec> properties = {
        Property("flags", EPropertyType_Flags, ValueBytes<uint32_t>(0x10001)),
        Property("Wide Bool", EPropertyType_Boolean, ValueBytes<uint32_t>(256)),
        Property("Byte Bool", EPropertyType_Boolean, {2}),
        Property("Speed", EPropertyType_Scalar, ValueBytes<float>(2.5f)),
        Property("Player", EPropertyType_ActorReference, ValueBytes<int32_t>(-2)),
        Property("Nobody", EPropertyType_ActorReference, ValueBytes<int32_t>(-1)),
        Property("Car", EPropertyType_ActorReference, ValueBytes<int32_t>(0)),
        Property("Far Actor", EPropertyType_ActorReference, ValueBytes<int32_t>(40)),
        Property("Raw", EPropertyType_RawData, RawValue(8, 16, 0x5A)),
        Property("Raw Flat", EPropertyType_RawData, RawValue(4, 0, 0x33)),
        Property("Raw Long", EPropertyType_RawData, {0xFF, 0, 4, 0, 1, 2, 3, 4}),
        Property("Many Pairs", EPropertyType_Integer, PairValue(127, 254)),
        Property("Negative Pairs", EPropertyType_Integer, PairValue(-3, 6)),
        Property("Short Pairs", EPropertyType_Integer, PairValue(10, 6)),
        Property("Wires", EPropertyType_Integer, ValueBytes<int32_t>(0)),
        Property("pWireCollection", EPropertyType_WireCollection, ValueBytes<int32_t>(1)),
        Property("Far Wires", EPropertyType_WireCollection, ValueBytes<int32_t>(2)),
        Property("Hits", EPropertyType_Integer, ValueBytes<int32_t>(1)),
        Property("Far Counter", EPropertyType_Integer, ValueBytes<int32_t>(9)),
        Property("Rivals", EPropertyType_Integer, ValueBytes<int32_t>(0)),
        Property("No Set", EPropertyType_Integer, ValueBytes<int32_t>(1)),
        Property("Message", EPropertyType_LocalisedString, ValueBytes<int32_t>(3)),
        Property("Items", EPropertyType_Block16,
                 [] {
                     // Announces five items but holds bytes for three: 4 + 3 * 16 = 52.
                     std::vector<uint8_t> v = {5, 0, 0, 0};
                     v.resize(4 + 3 * 16, 7);
                     return v;
                 }()),
        Property("Short", EPropertyType_Integer, {0x34, 0x12}),
        Property("Matrix", EPropertyType_Matrix, ValueBytes<Matrix44>(Matrix44::Identity())),
        Property("Text", EPropertyType_UnicodeString, {'H', 0, 0xE9, 0, 0, 0}),
        Property("Text Without End", EPropertyType_UnicodeString, {'a', 0, 'b', 0, 'c', 0}),
        Property("Empty Text", EPropertyType_UnicodeString, {}),
    };
    // A string property carries its text in m_text and leaves the value bytes empty.
    MissionPropertySpec label{"Label", EPropertyType_String, {}, "rivalA"};
    properties.push_back(label);
    // SetUp moves the reader to this same third block, so the index here and the number of steps
    // there must change together.
    spec.m_nodes[2].m_properties = properties;
    return spec;
}

// Gives each test an attached BinderMission, a car and a player to resolve references to, and a
// reader standing on the third node block.
class PropertyReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(MissionFileWriter::Write(BinderMission(), m_data, error)) << error;
        ASSERT_EQ(m_mission.Attach(m_data.data(), m_data.size()), EMissionFileFault_None);
        // Added as the first instance, so an actor reference of 0 resolves to m_car.
        m_mission.Actors().AddInstance(&m_car);
        m_world.SetPlayerInstance(&m_player);
        // The service table is shared by the whole process. The old entry must be saved before it
        // is overwritten, so that TearDown can put it back.
        m_previousWorld = ServiceTable[EWorldService_GameWorld];
        ServiceTable[EWorldService_GameWorld] = &m_world;
        // Rewind fixes the starting point at block 0, and the two steps then lead to block 2.
        Reader().Rewind();
        Reader().NextBlock();
        Reader().NextBlock();
        ASSERT_TRUE(Reader().HasBlock());
    }
    // m_world dies with the fixture, so leaving it in the table would give later tests a dangling
    // pointer.
    void TearDown() override { ServiceTable[EWorldService_GameWorld] = m_previousWorld; }
    PropertyReader& Reader() { return m_mission.NodeProperties(); }

    // Declared before m_mission, so it is destroyed after it and the attached bytes outlive the
    // mission.
    std::vector<uint8_t> m_data;
    MissionInstance m_mission;
    FakeInstance m_car;
    FakeInstance m_player;
    GameWorld m_world;
    void* m_previousWorld = nullptr;
};
} // namespace

TEST_F(PropertyReaderTest, BindersCopyBytesAndResolveThroughTheTables)
{
    PropertyReader& reader = Reader();
    uint32_t flags = 0;
    EXPECT_TRUE(reader.BindFlags("Flags", flags));
    EXPECT_EQ(flags, 0x10001u);
    uint8_t boolean = 9;
    // Only the first byte of the value counts: 256 is stored as 0, 1, 0, 0 and reads as false. The
    // one-byte value 2 below comes back as 1, so any nonzero byte is reduced to 1.
    EXPECT_TRUE(reader.BindBoolean("Wide Bool", boolean));
    EXPECT_EQ(boolean, 0);
    EXPECT_TRUE(reader.BindBoolean("byte bool", boolean));
    EXPECT_EQ(boolean, 1);
    int32_t bits = 0;
    // BindInteger accepts a scalar and hands over its bits unconverted, so 2.5 does not become 2.
    EXPECT_TRUE(reader.BindInteger("Speed", bits));
    const float speed = 2.5f;
    EXPECT_EQ(std::memcmp(&bits, &speed, 4), 0);
    // A shorter value fills only its size.
    int32_t partial = int32_t(0xAABBCCDD);
    // The two bytes 0x34, 0x12 replace the low half of 0xAABBCCDD, and the upper half 0xAABB
    // stays.
    EXPECT_TRUE(reader.BindInteger("Short", partial));
    EXPECT_EQ(uint32_t(partial), 0xAABB1234u);
    Matrix44 matrix{};
    EXPECT_TRUE(reader.BindMatrix("Matrix", matrix));
    const Matrix44 identity = Matrix44::Identity();
    EXPECT_EQ(std::memcmp(&matrix, &identity, sizeof matrix), 0);

    EntityInstance* actor = nullptr;
    // The reference -2 stands for the player, who is found through the game world in the service
    // table and not among the mission's actors.
    EXPECT_TRUE(reader.BindActor("Player", actor));
    EXPECT_EQ(actor, &m_player);
    EXPECT_TRUE(reader.BindActor("Car", actor));
    EXPECT_EQ(actor, &m_car);
    actor = &m_car;
    // BindActor refuses the reference -1, an index past the actors, and a property that is no
    // actor reference. BindActorOrNone accepts -1 as a valid answer and clears the pointer, which
    // is why actor is set to the car first.
    EXPECT_FALSE(reader.BindActor("Nobody", actor));
    EXPECT_FALSE(reader.BindActor("Far Actor", actor));
    EXPECT_FALSE(reader.BindActor("Speed", actor));
    EXPECT_TRUE(reader.BindActorOrNone("Nobody", actor));
    EXPECT_EQ(actor, nullptr);

    WireCollection wires;
    EXPECT_TRUE(reader.BindWireCollection("pWireCollection", wires));
    EXPECT_EQ(wires.m_count, 1u);
    // The value 0 would be a valid collection index, but the property is an integer, so the type
    // alone refuses it. "Far Wires" has the right type and an index past the table.
    EXPECT_FALSE(reader.BindWireCollection("Wires", wires));
    EXPECT_FALSE(reader.BindWireCollection("Far Wires", wires));
    CounterRef counter;
    EXPECT_TRUE(reader.BindCounter("Hits", counter));
    EXPECT_EQ(counter.GetId(), 8);
    // An index past the counters still binds, unlike a missing actor set below. The result is a
    // counter that is none: incrementing it has no effect, its value reads 0 and its id is -1.
    EXPECT_TRUE(reader.BindCounter("Far Counter", counter));
    EXPECT_TRUE(counter.IsNone());
    counter.Increment();
    EXPECT_EQ(counter.GetValue(), 0);
    EXPECT_EQ(counter.GetId(), -1);
    ActorSetView set;
    EXPECT_TRUE(reader.BindActorSet("Rivals", set));
    EXPECT_EQ(set.m_count, 2u);
    EXPECT_FALSE(reader.BindActorSet("No Set", set));

    TextRef message;
    EXPECT_TRUE(reader.BindLocalisedText("Message", message));
    EXPECT_EQ(message.GetTextId(), 3);
    // The table key is the id of the mission, 14 from BinderMission, so the same text id can mean
    // different texts in different missions.
    EXPECT_EQ(message.GetTableKey(), 14);
    const char* label = nullptr;
    EXPECT_TRUE(reader.BindString("Label", label));
    EXPECT_STREQ(label, "rivalA");

    // A missing key leaves the destination.
    int32_t kept = 77;
    EXPECT_FALSE(reader.BindInteger("Missing", kept));
    EXPECT_EQ(kept, 77);
}

TEST_F(PropertyReaderTest, ListsAreCutToTheirArraysAndValues)
{
    PropertyPairLists pairs;
    // All 254 words are present, so the limit here is the array of 20. The second list starts
    // after the 127 announced pairs, not after the 20 kept: its first word is 100 + 127 = 227,
    // while the last kept word of the first list is 100 + 19 = 119.
    EXPECT_TRUE(Reader().BindPairLists("Many Pairs", pairs));
    EXPECT_EQ(pairs.m_count, 20);
    EXPECT_EQ(pairs.m_first[19], 119u);
    EXPECT_EQ(pairs.m_second[0], 100u + 127u);
    EXPECT_TRUE(Reader().BindPairLists("Negative Pairs", pairs));
    EXPECT_EQ(pairs.m_count, 0);
    // Ten pairs announced, six words held: the second list reaches no further than the value.
    EXPECT_TRUE(Reader().BindPairLists("Short Pairs", pairs));
    // With ten pairs announced the second list would start at word 10, but the value ends after
    // word 5, so no complete pair is left.
    EXPECT_EQ(pairs.m_count, 0);

    uint8_t items[2][kItemBytes] = {};
    int32_t count = -1;
    // The count is the smallest of the items announced, held and fitting: 5, 3 and 2 give 2 here,
    // and with room for 8 the three held items decide.
    EXPECT_TRUE(Reader().BindItems16("Items", count, items, 2));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(items[1][15], 7);
    uint8_t more[8][kItemBytes] = {};
    EXPECT_TRUE(Reader().BindItems16("Items", count, more, 8));
    EXPECT_EQ(count, 3);
}

TEST_F(PropertyReaderTest, ARawBlockIsPlacedOnceAndLoadedDataStaysUnchanged)
{
    // Copied before the first request, so the later comparison proves that placing the block wrote
    // nothing into the loaded bytes.
    const std::vector<uint8_t> before = m_data;
    const uint8_t* const first = Reader().GetRawBlock("Raw");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    EXPECT_EQ(first[0], 0x5A);
    EXPECT_EQ(first[7], 0x5A);
    // The same address for a second request, spelled in another case, shows that the block is
    // reused and not placed again.
    EXPECT_EQ(Reader().GetRawBlock("RAW"), first);
    EXPECT_EQ(m_data, before);
    const uint8_t* const flat = Reader().GetRawBlock("Raw Flat");
    ASSERT_NE(flat, nullptr);
    // With alignment 0 there is no padding, so the data starts directly after the four-byte head.
    EXPECT_EQ(flat[0], 0x33);
    // The head claims 255 bytes but only four follow it, so there is no block to hand out. "Speed"
    // is refused for its type.
    EXPECT_EQ(Reader().GetRawBlock("Raw Long"), nullptr);
    EXPECT_EQ(Reader().GetRawBlock("Speed"), nullptr);
}

TEST_F(PropertyReaderTest, BlocksWalkInOrderAndEndAfterTheLast)
{
    PropertyReader& reader = Reader();
    reader.Rewind();
    // The first two nodes have collections of different sizes, 2 and 1, so the count shows which
    // block the reader stands on.
    WireCollection wires;
    EXPECT_TRUE(reader.BindWireCollection("pWireCollection", wires));
    EXPECT_EQ(wires.m_count, 2u);
    reader.NextBlock();
    EXPECT_TRUE(reader.BindWireCollection("pWireCollection", wires));
    EXPECT_EQ(wires.m_count, 1u);
    reader.NextBlock();
    reader.NextBlock();
    EXPECT_FALSE(reader.HasBlock());
    // Stepping on after the end is harmless to the walk: the reader stays ended, and binding a
    // name then fails even though the third block has it.
    reader.NextBlock();
    EXPECT_FALSE(reader.HasBlock());
    int32_t value = 0;
    EXPECT_FALSE(reader.BindInteger("Hits", value));
}

// Damages the name of one property entry in the built chunks and shows that an intact entry behind
// it is no longer found.
TEST(PropertyReaderNames, ANameIndexOutsideTheStringsEndsTheSearch)
{
    MissionSpec spec = SmallMission(11);
    spec.m_nodes[2].m_properties = {Property("First", EPropertyType_Integer, ValueBytes<int32_t>(1)),
                                    Property("Second", EPropertyType_Integer, ValueBytes<int32_t>(2))};
    std::vector<MissionChunkBytes> chunks = MissionFileWriter::BuildChunks(spec);
    // The first entry of the third node block names string 0x7000.
    for (MissionChunkBytes& chunk : chunks)
    {
        if (chunk.m_tag != kNodeChunkTag)
            continue;
        std::vector<uint8_t>& bytes = chunk.m_children[1].m_bytes;
        // The third block is the last in the chunk and takes a 4-byte head and two 12-byte
        // entries, so its start is found by counting 28 bytes back from the end. Adding a property
        // above would shift this.
        const size_t third = bytes.size() - 4 - 2 * 12;
        // The name index is little endian, so the byte at offset + 1 is its high byte.
        bytes[third + 4 + kEntryNameOffset + 1] = 0x70;
    }
    std::vector<uint8_t> data;
    std::string error;
    // The image is written from the changed chunks; writing from the spec would build the names
    // anew and lose the change.
    ASSERT_TRUE(MissionFileWriter::WriteImage(chunks, data, error)) << error;
    MissionInstance mission;
    // Attach accepts the bad index, so the property search itself has to deal with it.
    ASSERT_EQ(mission.Attach(data.data(), data.size()), EMissionFileFault_None);
    PropertyReader& reader = mission.NodeProperties();
    reader.NextBlock();
    reader.NextBlock();
    int32_t value = 0;
    EXPECT_FALSE(reader.BindInteger("Second", value));
    EXPECT_EQ(value, 0);
}

TEST(PropertyTypeNames, NamesAndTheFallback)
{
    EXPECT_STREQ(PropertyTypeName(0), "no property");
    // 0 to 22 are the known types, and the fallback is tried directly outside both ends.
    EXPECT_STREQ(PropertyTypeName(22), "raw data block");
    EXPECT_STREQ(PropertyTypeName(23), "Invalid\\Illegal property type");
    EXPECT_STREQ(PropertyTypeName(-1), "Invalid\\Illegal property type");
}

TEST(MissionByteStream, StreamsAndCursorsStopAtTheDataEnd)
{
    // The first byte is the length 8 and the fourth the alignment 8. The data therefore starts at
    // offset 8 and not directly after the head at 4, and its eight bytes reach exactly to the end.
    // The alignas makes offsets and addresses align alike.
    alignas(16) const uint8_t data[16] = {8, 0, 0, 8, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    ByteStream stream(data, sizeof data);
    // An alignment of 3 is refused and 0 asks for none; neither moves the stream, as the cursor
    // below still reads its head from the first byte.
    EXPECT_FALSE(stream.Align(3));
    EXPECT_TRUE(stream.Align(0));
    ByteStreamCursor cursor;
    cursor.Read(stream);
    EXPECT_EQ(cursor.GetLength(), 8u);
    EXPECT_EQ(cursor.GetData(), data + 8);
    EXPECT_TRUE(stream.AtEnd());
    // Reading past the end answers 0 and does not touch memory behind the data, and a cursor read
    // there is emptied of its earlier content.
    EXPECT_EQ(stream.ReadWord(), 0u);
    cursor.Read(stream);
    EXPECT_EQ(cursor.GetData(), nullptr);
    EXPECT_EQ(cursor.GetLength(), 0u);

    // A length past the end, and an alignment that is not a power of two, give empty cursors.
    alignas(16) const uint8_t longer[8] = {0xFF, 0, 0, 0, 1, 2, 3, 4};
    ByteStream past(longer, sizeof longer);
    cursor.Read(past);
    EXPECT_EQ(cursor.GetData(), nullptr);
    // The failed read also moves the stream to its end, so a loop that runs until AtEnd stops.
    EXPECT_TRUE(past.AtEnd());
    alignas(16) const uint8_t odd[8] = {2, 0, 0, 3, 1, 2, 3, 4};
    ByteStream oddStream(odd, sizeof odd);
    // Two bytes would fit after the head, so it is the alignment of 3 alone that empties the
    // cursor.
    cursor.Read(oddStream);
    EXPECT_EQ(cursor.GetData(), nullptr);
}

TEST_F(PropertyReaderTest, UnicodeTextIsAnsweredOnlyWithItsEndInsideTheValue)
{
    const char16_t* const text = Reader().GetUnicodeText("text");
    ASSERT_NE(text, nullptr);
    // The string constructor reads up to the U+0000, which GetUnicodeText has found inside the six
    // bytes of the value: H, U+00E9 and the end.
    EXPECT_EQ(std::u16string(text), u"H\u00e9");
    // A reader of the answer reads up to the U+0000: without one inside the value there is none.
    EXPECT_EQ(Reader().GetUnicodeText("Text Without End"), nullptr);
    // An empty value has no room even for the end mark, so it gives null and not an empty text.
    EXPECT_EQ(Reader().GetUnicodeText("Empty Text"), nullptr);
    EXPECT_EQ(Reader().GetUnicodeText("Speed"), nullptr);
}
