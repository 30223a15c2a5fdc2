// The builder's navigation maps: the run-length coding read back by the game's decoder, the map
// editor's plain map file and row editing, and the demo city's maps.
#include "tools/content/DemoNavMapData.h"
#include "tools/content/NavMapWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Fills a map with runs and lone cells, encodes it and decodes the bytes into a second, untouched
// map, so a match can come only from the payload and not from codes already there.
TEST(NavMapWriter, EveryRowDecodesToTheCodesWritten)
{
    NavMapWriter map;
    // A fixed seed with unsigned arithmetic, which wraps by definition, gives the same codes on
    // every run, so a failing cell can be reproduced.
    uint32_t value = 12345;
    for (int32_t row = 0; row < NavMapWriter::kCells; ++row)
        for (int32_t column = 0; column < NavMapWriter::kCells; ++column)
        {
            // Runs of every length up to past the longest, and lone cells, the last one included.
            value = value * 1103515245u + 12345u;
            // About one cell in five takes a pseudo-random code that breaks up its run. The others
            // form blocks of 1 + row % 31 equal cells: in row 30 the blocks are 31 wide, so column
            // 62 gets code 2.
            const bool lone = (value >> 20) % 5 == 0;
            map.SetCode(column, row, lone ? uint8_t((value >> 8) & 7) : uint8_t((column / (1 + row % 31)) & 7));
        }
    const std::vector<uint8_t> payload = map.EncodePayload();
    NavMapWriter read;
    ASSERT_TRUE(read.DecodePayload(payload.data(), uint32_t(payload.size())));
    for (int32_t row = 0; row < NavMapWriter::kCells; ++row)
        for (int32_t column = 0; column < NavMapWriter::kCells; ++column)
            ASSERT_EQ(read.GetCode(column, row), map.GetCode(column, row)) << column << " " << row;
    // One byte less than the 640 that the row offsets take, so decoding must stop before it reads
    // any row.
    EXPECT_FALSE(read.DecodePayload(payload.data(), 639)) << "no offset table";
}

TEST(NavMapFile, ThePlainFileRoundTripsAndDamagedFilesAreRefused)
{
    NavMapWriter writer;
    writer.SetCode(5, 7, 2);
    const std::vector<uint8_t> payload = writer.EncodePayload();
    NavMapFile::Map map;
    ASSERT_TRUE(NavMapFile::FromPayload(payload.data(), uint32_t(payload.size()), map));
    // Set only after FromPayload, because the slots are no part of the payload: the value has to
    // survive through the file alone, and Payload() below must still equal the original bytes.
    map.m_slots[3] = 9;
    const std::vector<uint8_t> bytes = NavMapFile::Write(map);
    // The file is 640 bytes of row offsets, two for each row, then 320 bytes of slots, then the
    // row data at whatever length it has.
    EXPECT_EQ(bytes.size(), 640u + 320u + map.m_rows.size());
    NavMapFile::Map read;
    std::string error;
    ASSERT_TRUE(NavMapFile::Read(bytes.data(), bytes.size(), read, error)) << error;
    EXPECT_EQ(read.m_slots[3], 9);
    EXPECT_EQ(read.Payload(), payload);

    // The fixed part is 640 + 320 = 960 bytes, so 959 is the longest file that must be refused for
    // its size alone.
    EXPECT_FALSE(NavMapFile::Read(bytes.data(), 959, read, error));
    EXPECT_FALSE(error.empty());
    std::vector<uint8_t> damaged = bytes;
    // Both bytes of row 100's offset become 0xFF, which reads as 65535 in either byte order.
    damaged[2 * 100] = 0xFF;
    damaged[2 * 100 + 1] = 0xFF;
    // Emptied so that the text searched below can come only from the second refusal.
    error.clear();
    EXPECT_FALSE(NavMapFile::Read(damaged.data(), damaged.size(), read, error));
    EXPECT_NE(error.find("row 100"), std::string::npos) << error;
}

TEST(NavMapFile, RowsAreEditedCodeByCodeAndBodiesCopiedWithinTheirSize)
{
    // Row 7 is one run of code 1 across the map while row 8 keeps its initial codes, so the two
    // rows differ before the edit.
    NavMapWriter writer;
    for (int32_t column = 0; column < NavMapWriter::kCells; ++column)
        writer.SetCode(column, 7, 1);
    const std::vector<uint8_t> payload = writer.EncodePayload();
    NavMapFile::Map map;
    ASSERT_TRUE(NavMapFile::FromPayload(payload.data(), uint32_t(payload.size()), map));
    uint8_t row[NavMapFormat::kRowBytes];
    uint8_t other[NavMapFormat::kRowBytes];
    ASSERT_TRUE(NavMapFile::ReadRow(map, 7, row));
    ASSERT_TRUE(NavMapFile::ReadRow(map, 8, other));
    EXPECT_FALSE(NavMapFile::RowsEqual(row, other));
    // WriteCode changes only the local row buffer. The map changes when WriteRow stores that
    // buffer, here into row 8, which is why row 7 still reads 1 at column 10.
    NavMapFile::WriteCode(row, 10, 4);
    NavMapFile::WriteCode(row, 319, 2);
    NavMapFile::WriteRow(map, 8, row);
    ASSERT_TRUE(NavMapFile::ReadRow(map, 8, other));
    EXPECT_TRUE(NavMapFile::RowsEqual(row, other));
    const std::vector<uint8_t> edited = map.Payload();
    NavMapWriter read;
    ASSERT_TRUE(read.DecodePayload(edited.data(), uint32_t(edited.size())));
    EXPECT_EQ(read.GetCode(10, 8), 4);
    // The cells beside an edited one must keep their codes, and column 319 checks the far end of
    // the row.
    EXPECT_EQ(read.GetCode(11, 8), 1);
    EXPECT_EQ(read.GetCode(319, 8), 2);
    EXPECT_EQ(read.GetCode(10, 7), 1) << "row 7 as it was";

    NavMapFile::Map big = map;
    // More row data than a body holds: the copy is cut to kBodyDataBytes, while the offsets are
    // copied unchanged.
    big.m_rows.resize(25000, 0);
    NavMapFile::Map copy;
    NavMapFile::CopyBody(big, copy);
    EXPECT_EQ(copy.m_rows.size(), NavMapWriter::kBodyDataBytes);
    EXPECT_EQ(std::memcmp(copy.m_offsets, big.m_offsets, sizeof(copy.m_offsets)), 0);
}

TEST(DemoNavMapData, TheStartRegionsMapHoldsTheRingRoadItsKerbsThePavementAndATower)
{
    DemoCityData::Table city;
    DemoGroundData::Table ground;
    std::string error;
    ASSERT_TRUE(DemoCityData::ReadTable(TAMSOL_DATA_SRC_DIR, city, error)) << error;
    ASSERT_TRUE(DemoGroundData::ReadTable(TAMSOL_DATA_SRC_DIR, ground, error)) << error;
    const NavMapWriter map = DemoNavMapData::RegionMap(city, ground, 7, 3);
    // Region 7 runs from x -384 and z -1152; column = (x + 384) / 2.4, row = (z + 1152) / 2.4 for
    // even columns.
    const auto code = [&](float x, float z) {
        // The casts truncate, which equals rounding down because the probed points give no
        // negative values. Odd columns sit half a cell further along z, hence the subtraction. For
        // x 0 and z -424 the column is 160 and the row 728 / 2.4 = 303.
        const auto column = int32_t((x + 384.0f) / 2.4f);
        const auto row = int32_t((z + 1152.0f) / 2.4f - 0.5f * float(column & 1));
        return map.GetCode(column, row);
    };
    EXPECT_EQ(code(0.0f, -424.0f), 1) << "the ring road";
    EXPECT_EQ(code(0.0f, -417.0f), 2) << "the inner kerb";
    EXPECT_EQ(code(0.0f, -410.0f), 4) << "the pavement";
    EXPECT_EQ(code(40.0f, -480.0f), 0) << "the tower";
    const std::vector<uint8_t> entry = DemoNavMapData::RegionEntry(city, ground, 7, 3);
    int32_t id = 0;
    float west = 0.0f;
    float south = 0.0f;
    // The entry starts with the id and the region's west and south edges, four bytes each. They
    // are copied out because a byte vector's data should not be read through int or float
    // pointers.
    std::memcpy(&id, entry.data(), 4);
    std::memcpy(&west, entry.data() + 4, 4);
    std::memcpy(&south, entry.data() + 8, 4);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(west, -384.0f);
    EXPECT_EQ(south, -1152.0f);
}
