// The seed corpus of the creation-record fuzz target is written by the car's own snapshots: run this
// test with TAMSOL_WRITE_DYNAMICS_RECORD_SEEDS=<folder> to (re)write the seed files there.
#include "tests/vehicles/dynamics/CarDynamicsFixture.h"

#include "vehicles/dynamics/DynamicsCreationRecord.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
struct DynamicsRecordSeed
{
    std::string m_name;
    std::vector<uint8_t> m_bytes;
};

std::vector<uint8_t> SeedBytesOf(const DynamicsCreationRecord& record)
{
    // Takes only the m_size bytes in use, not the whole buffer of the record.
    return {record.m_bytes, record.m_bytes + record.m_size};
}
} // namespace

TEST_F(CarDynamicsFixture, SnapshotSeedsReadBackAsTheCarsThatWroteThem)
{
    std::vector<DynamicsRecordSeed> seeds;
    CarDynamics& car = MakeCar({12.0f, 1.5f, -30.0f, 1.0f});
    DynamicsCreationRecord record;
    DynamicsSnapshotHeader header;
    car.WriteSnapshot(record, header);
    seeds.push_back({"car-at-rest.bin", SeedBytesOf(record)});

    car.GetPhysicsBody()->SetLinearVelocity({4.0f, 0.0f, 9.0f, 0.0f});
    car.GetPhysicsBody()->SetAngularVelocity({0.0f, 0.5f, 0.0f, 0.0f});
    car.WriteSnapshot(record, header);
    seeds.push_back({"car-moving.bin", SeedBytesOf(record)});
    // The last seed so far is the moving car, read back from its bytes as a consumer would.
    const DynamicsCreation moving = ReadCreationRecord(seeds.back().m_bytes, 8);
    EXPECT_TRUE(moving.m_hasMotion);
    EXPECT_FLOAT_EQ(moving.m_position.x, 12.0f);
    EXPECT_FLOAT_EQ(moving.m_linearVelocity.z, 9.0f);
    EXPECT_FLOAT_EQ(moving.m_angularVelocity.y, 0.5f);
    EXPECT_EQ(moving.m_wheelCompressions[0], car.GetWheel(0)->m_compression);

    std::vector<uint8_t> longFirst = seeds.back().m_bytes;
    // Four filler bytes go in at offset 36, the end of the first block. Byte 1 holds that block's
    // size and becomes 40, so the size still leads to the block behind it.
    longFirst.insert(longFirst.begin() + 36, 4, 0xFF);
    longFirst[1] = 40;
    seeds.push_back({"first-block-40.bin", longFirst});
    // This copies the lengthened seed just added, so the filler bytes stay in while the size says
    // 0.
    std::vector<uint8_t> zeroSize = seeds.back().m_bytes;
    zeroSize[1] = 0;
    seeds.push_back({"first-block-size-0.bin", zeroSize});
    // Starts again from the unchanged moving car. Its record has 108 bytes against 72 without
    // motion, so 90 bytes are too few for the motion block.
    std::vector<uint8_t> cut = seeds[1].m_bytes;
    cut.resize(90);
    seeds.push_back({"motion-cut-short.bin", cut});

    // Without the variable nothing is written and the test only does its checks.
    if (const char* const folder = std::getenv("TAMSOL_WRITE_DYNAMICS_RECORD_SEEDS"))
    {
        for (const DynamicsRecordSeed& seed : seeds)
        {
            // Binary mode keeps the bytes from being changed as line ends on Windows. The stream
            // does not create the folder, so it has to exist; if not, the check after the write
            // fails.
            std::ofstream file(std::filesystem::path(folder) / seed.m_name, std::ios::binary);
            file.write(reinterpret_cast<const char*>(seed.m_bytes.data()), std::streamsize(seed.m_bytes.size()));
            ASSERT_TRUE(file.good()) << seed.m_name;
        }
    }
}
