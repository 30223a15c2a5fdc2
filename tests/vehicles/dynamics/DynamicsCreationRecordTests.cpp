/*
 * Writes one known sample as a creation record, changes the bytes and checks what
 * ReadCreationRecord still takes from them. The helpers return the record as a byte vector, so a
 * test can cut or patch it before reading. With eight wheels the record is three blocks of 36
 * bytes, each opening with a four-byte header: wheel compressions, then position and orientation,
 * then the two velocities. A block's second byte is its size and leads to the next block; the
 * third byte of the record tells whether motion follows. Values that can't be read keep their
 * defaults.
 */
#include "vehicles/dynamics/DynamicsCreationRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Sets the size of the first block: 4 header bytes + 8 x 4 = 36. The fixed byte offsets in these
// tests hold only for this count.
constexpr int32_t kCreationCarWheels = 8;

/// A record of a car at (1, 2, 3) turned by a quaternion, its wheels at 0.1, 0.2 ... and, with
/// motion, moving at (4, 5, 6) and turning at (7, 8, 9).
DynamicsCreation MakeCreationSample(bool moving)
{
    DynamicsCreation creation;
    for (int32_t i = 0; i < kCreationCarWheels; ++i)
        creation.m_wheelCompressions[i] = 0.1f * float(i + 1);
    creation.m_position = {1.0f, 2.0f, 3.0f, 1.0f};
    // Unit length (0.36 + 0.64 = 1), so it is a proper turn about the y axis and differs from the
    // default in both y and w.
    creation.m_orientation = Quaternion{0.0f, 0.6f, 0.0f, 0.8f};
    creation.m_hasMotion = moving;
    creation.m_linearVelocity = {4.0f, 5.0f, 6.0f, 0.0f};
    creation.m_angularVelocity = {7.0f, 8.0f, 9.0f, 0.0f};
    return creation;
}

std::vector<uint8_t> CreationBytes(const DynamicsCreation& creation)
{
    DynamicsCreationRecord record;
    WriteCreationRecord(creation, kCreationCarWheels, record);
    // Copies the used bytes out, so the result outlives the local record and can be resized
    // freely.
    return {record.m_bytes, record.m_bytes + record.m_size};
}

// Overwrites four bytes in place without a bounds check: offset + 4 must not exceed the size of
// the vector.
void PutCreationFloat(std::vector<uint8_t>& bytes, size_t offset, float value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}
} // namespace

TEST(DynamicsCreationRecord, AWrittenRecordReadsBack)
{
    const DynamicsCreation written = MakeCreationSample(true);
    const std::vector<uint8_t> bytes = CreationBytes(written);
    // Three blocks of 36 bytes; without motion the last one is left out and 72 remain.
    ASSERT_EQ(bytes.size(), 108u);
    const DynamicsCreation read = ReadCreationRecord(bytes, kCreationCarWheels);
    for (int32_t i = 0; i < kCreationCarWheels; ++i)
        EXPECT_EQ(read.m_wheelCompressions[i], written.m_wheelCompressions[i]);
    EXPECT_EQ(read.m_position.y, 2.0f);
    EXPECT_EQ(read.m_orientation.y, 0.6f);
    EXPECT_EQ(read.m_orientation.w, 0.8f);
    EXPECT_TRUE(read.m_hasMotion);
    EXPECT_EQ(read.m_linearVelocity.z, 6.0f);
    EXPECT_EQ(read.m_angularVelocity.x, 7.0f);
}

TEST(DynamicsCreationRecord, AFirstBlockOfFortyBytesIsReadAsThirtySixAndTheNextStartsFortyOn)
{
    DynamicsCreation creation = MakeCreationSample(false);
    std::vector<uint8_t> bytes = CreationBytes(creation);
    // Four more bytes after block 1, holding a value that must not be read as a wheel.
    bytes.insert(bytes.begin() + 36, 4, 0);
    // The size byte must grow with the inserted bytes, since the reader finds block 2 by it: 0 +
    // 40 = 40.
    bytes[1] = 40;
    PutCreationFloat(bytes, 36, 99.0f);
    const DynamicsCreation read = ReadCreationRecord(bytes, kCreationCarWheels);
    // The eighth wheel lies at 4 + 7 x 4 = 32, directly before the inserted 99, so reading one
    // float too far would show here.
    EXPECT_FLOAT_EQ(read.m_wheelCompressions[7], 0.8f);
    EXPECT_EQ(read.m_position.x, 1.0f);
    EXPECT_EQ(read.m_position.z, 3.0f);
    EXPECT_EQ(read.m_orientation.w, 0.8f);
}

TEST(DynamicsCreationRecord, WithoutTheMotionBitAThirdBlockIsNotRead)
{
    std::vector<uint8_t> bytes = CreationBytes(MakeCreationSample(true));
    // Clears the motion bit but leaves the 36 bytes of block 3 in place, so the bit alone decides.
    bytes[2] = 0;
    const DynamicsCreation read = ReadCreationRecord(bytes, kCreationCarWheels);
    EXPECT_FALSE(read.m_hasMotion);
    EXPECT_EQ(read.m_linearVelocity.x, 0.0f);
    EXPECT_EQ(read.m_angularVelocity.y, 0.0f);
}

struct ShortCreationCase
{
    const char* m_name;
    // Bytes kept from the full 108-byte record.
    size_t m_length;
    bool m_positionRead;
    bool m_orientationRead;
};

class DynamicsCreationShortRecord : public testing::TestWithParam<ShortCreationCase>
{
};

TEST_P(DynamicsCreationShortRecord, FieldsPastTheEndKeepTheirDefaults)
{
    const ShortCreationCase& c = GetParam();
    // Written with motion, so each tested length is a real cut of the record.
    std::vector<uint8_t> bytes = CreationBytes(MakeCreationSample(true));
    bytes.resize(c.m_length);
    const DynamicsCreation read = ReadCreationRecord(bytes, kCreationCarWheels);
    EXPECT_EQ(read.m_position.x, c.m_positionRead ? 1.0f : 0.0f);
    EXPECT_EQ(read.m_position.w, 1.0f);
    // The default is the identity turn, w = 1. A turn is taken whole or not at all: at 70 bytes y
    // (60 to 64) is still complete, yet it reads as 0 because w is cut.
    EXPECT_EQ(read.m_orientation.w, c.m_orientationRead ? 0.8f : 1.0f);
    EXPECT_EQ(read.m_orientation.y, c.m_orientationRead ? 0.6f : 0.0f);
    EXPECT_EQ(read.m_linearVelocity.x, 0.0f);
}

// Position occupies bytes 40 to 56 and orientation 56 to 72, so 56 and 72 are the shortest lengths
// that yield each of them.
INSTANTIATE_TEST_SUITE_P(
    Lengths, DynamicsCreationShortRecord,
    testing::Values(ShortCreationCase{"Empty", 0, false, false}, ShortCreationCase{"HeaderOnly", 4, false, false},
                    ShortCreationCase{"FirstBlockOnly", 36, false, false},
                    ShortCreationCase{"PositionWithoutOrientation", 56, true, false},
                    ShortCreationCase{"OrientationCutShort", 70, true, false},
                    ShortCreationCase{"PlacementWithoutMotion", 72, true, true}),
    [](const auto& entry) { return std::string(entry.param.m_name); });

TEST(DynamicsCreationRecord, SizeBytesBelowAHeaderEndTheChain)
{
    // A size must cover at least the four header bytes. A step of 0 would leave the reader on the
    // same block, so such a size ends the reading and even the first block's wheels stay at their
    // defaults.
    for (uint8_t size : {uint8_t(0), uint8_t(1), uint8_t(2), uint8_t(3)})
    {
        std::vector<uint8_t> bytes = CreationBytes(MakeCreationSample(true));
        bytes[1] = size;
        const DynamicsCreation read = ReadCreationRecord(bytes, kCreationCarWheels);
        EXPECT_EQ(read.m_position.x, 0.0f) << int(size);
        EXPECT_EQ(read.m_orientation.w, 1.0f) << int(size);
        EXPECT_EQ(read.m_wheelCompressions[0], 0.0f) << int(size);
    }
}

TEST(DynamicsCreationRecord, ABlockLongerThanTheRecordIsCutAtItsEnd)
{
    std::vector<uint8_t> bytes = CreationBytes(MakeCreationSample(false));
    // The size byte of block 2. It claims an end at 36 + 255 = 291 in a record of 72 bytes; the
    // fields that do fit are still read.
    bytes[36 + 1] = 255;
    const DynamicsCreation read = ReadCreationRecord(bytes, kCreationCarWheels);
    EXPECT_EQ(read.m_position.y, 2.0f);
    EXPECT_EQ(read.m_orientation.w, 0.8f);
}

TEST(DynamicsCreationRecord, ValuesThatAreNotNumbersReadAsTheirDefaultsAndAZeroTurnAsNone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Block 1 holds the wheels from 4, block 2 (from 36) the position from 40 and the turn from 56,
    // block 3 (from 72) the velocities from 76 and 92.
    std::vector<uint8_t> bytes = CreationBytes(MakeCreationSample(true));
    // These four offsets hit wheel 0, position y, linear velocity x and angular velocity y. Their
    // neighbours stay intact, which shows that each bad number is replaced alone.
    PutCreationFloat(bytes, 4, nan);
    PutCreationFloat(bytes, 44, inf);
    PutCreationFloat(bytes, 76, nan);
    PutCreationFloat(bytes, 96, -inf);
    // All four components become 0, a quaternion without length that can't be normalised.
    for (size_t at = 56; at < 72; at += 4)
        PutCreationFloat(bytes, at, 0.0f);
    const DynamicsCreation read = ReadCreationRecord(bytes, kCreationCarWheels);
    const DynamicsCreation defaults;
    EXPECT_EQ(read.m_wheelCompressions[0], defaults.m_wheelCompressions[0]);
    EXPECT_FLOAT_EQ(read.m_wheelCompressions[1], 0.2f);
    EXPECT_FLOAT_EQ(read.m_position.x, 1.0f);
    EXPECT_EQ(read.m_position.y, defaults.m_position.y);
    EXPECT_FLOAT_EQ(read.m_position.z, 3.0f);
    EXPECT_EQ(read.m_linearVelocity.x, defaults.m_linearVelocity.x);
    EXPECT_FLOAT_EQ(read.m_linearVelocity.y, 5.0f);
    EXPECT_EQ(read.m_angularVelocity.y, defaults.m_angularVelocity.y);
    EXPECT_FLOAT_EQ(read.m_angularVelocity.z, 9.0f);
    EXPECT_EQ(read.m_orientation.x, 0.0f);
    EXPECT_EQ(read.m_orientation.y, 0.0f);
    EXPECT_EQ(read.m_orientation.z, 0.0f);
    EXPECT_EQ(read.m_orientation.w, 1.0f) << "no turn";

    // A turn with one component that is not a number is no turn either.
    bytes = CreationBytes(MakeCreationSample(false));
    // Offset 60 is the turn's y. One bad component discards the whole turn, so w reads 1 and not
    // the written 0.8.
    PutCreationFloat(bytes, 60, nan);
    EXPECT_EQ(ReadCreationRecord(bytes, kCreationCarWheels).m_orientation.w, 1.0f);
}
