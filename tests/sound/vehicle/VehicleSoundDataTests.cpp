// The vehicle sound data as read: the curves, the vehicle sound file and the tyre tables.
#include "sound/vehicle/SurfaceSoundTables.h"
#include "sound/vehicle/VehicleSoundFile.h"
#include "sound/vehicle/VehicleSoundParamBlock.h"
#include "tests/sound/vehicle/VehicleSoundTestBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(VehicleSoundCurve, TrapezoidsStepsAndPitches)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each curve is a reference speed followed by four corners: the value rises between the first
    // two, holds at 1 and falls between the last two. At 2500 that gives (3000 - 2500) / 1000 =
    // 0.5. The pitch is the speed over the reference, here 2.5, also where the curve is silent.
    const struct
    {
        VehicleSoundCurve m_curve;
        float m_speed;
        float m_value;
        float m_pitch;
    } cases[] = {
        {{1000.0f, {0.0f, 1000.0f, 2000.0f, 3000.0f}}, 500.0f, 0.5f, 0.5f},
        {{1000.0f, {0.0f, 1000.0f, 2000.0f, 3000.0f}}, 1500.0f, 1.0f, 1.5f},
        {{1000.0f, {0.0f, 1000.0f, 2000.0f, 3000.0f}}, 2500.0f, 0.5f, 2.5f},
        // Not covering the speed: silent.
        {{1000.0f, {0.0f, 1000.0f, 2000.0f, 3000.0f}}, 3500.0f, 0.0f, 3.5f},
        {{1000.0f, {500.0f, 1000.0f, 2000.0f, 3000.0f}}, 100.0f, 0.0f, 0.1f},
        // Equal corners make steps, not divisions by zero.
        {{1000.0f, {1000.0f, 1000.0f, 2000.0f, 2000.0f}}, 1000.0f, 1.0f, 1.0f},
        {{1000.0f, {1000.0f, 1000.0f, 2000.0f, 2000.0f}}, 2000.0f, 1.0f, 2.0f},
        // No reference speed: pitch 0; a speed that is not a number: nothing.
        {{0.0f, {0.0f, 0.0f, 2000.0f, 3000.0f}}, 1000.0f, 1.0f, 0.0f},
        {{1000.0f, {0.0f, 0.0f, 2000.0f, 3000.0f}}, nan, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        // A result that is not a number equals nothing, so this check would also catch one
        // slipping through from a division by zero.
        EXPECT_FLOAT_EQ(c.m_curve.Value(c.m_speed), c.m_value) << c.m_speed;
        EXPECT_FLOAT_EQ(c.m_curve.Pitch(c.m_speed), c.m_pitch) << c.m_speed;
    }
}

namespace
{
// Builds a file with its header, the bank list at byte 12 (a count, then the 16-bit banks 4, 5 and
// so on) and a parameter block at the end. The offset is written as given and does not move the
// block: with one bank the block really starts at 12 + 2 + 2 = 16.
std::vector<uint8_t> MakeSoundFile(uint16_t banks, uint32_t blockOffset)
{
    std::vector<uint8_t> file(12, 0);
    std::memcpy(file.data(), "VB10", 4);
    PutValue<uint32_t>(file, 4, 12);
    PutValue<uint32_t>(file, 8, blockOffset);
    PutValue<uint16_t>(file, 12, banks);
    for (uint16_t n = 0; n < banks; ++n)
        PutValue<uint16_t>(file, 14 + 2u * n, uint16_t(4 + n));
    const std::vector<uint8_t> block = MakeTestParamBlock(0);
    file.resize(std::max<size_t>(file.size(), 16));
    file.insert(file.end(), block.begin(), block.end());
    return file;
}

// Takes the file by value, so the caller's intact copy can serve for further cases.
std::vector<uint8_t> Patched(std::vector<uint8_t> file, size_t at, uint16_t value)
{
    PutValue<uint16_t>(file, at, value);
    return file;
}
} // namespace

TEST(VehicleSoundFile, ReadsItsBanksAndDefaultBlockAndRefusesWhatLiesPastTheEnd)
{
    VehicleSoundFile read;
    std::vector<uint8_t> file = MakeSoundFile(1, 16);
    ASSERT_EQ(read.Read(file.data(), uint32_t(file.size())), nullptr);
    EXPECT_EQ(read.m_bankCount, 1u);
    EXPECT_EQ(read.m_banks[0], 4);
    // The default block is a pointer into the caller's bytes and not a copy, so the file must
    // outlive what was read from it.
    EXPECT_EQ(read.m_defaultBlock, file.data() + 16);

    // Each case breaks one rule. Eight bytes are less than the 12-byte header, 400 banks would
    // need 800 bytes from byte 14 on, an offset of 40 pushes the block's end 24 bytes past the
    // file, and dropping one byte cuts the block's tail. The last has no valid magic.
    const struct
    {
        std::vector<uint8_t> m_file;
        const char* m_why;
    } damaged[] = {
        {std::vector<uint8_t>(file.begin(), file.begin() + 8), "shorter than its header"},
        {Patched(file, 12, 400), "its bank list lies outside the file"},
        {MakeSoundFile(1, 40), "its default block lies outside the file"},
        {std::vector<uint8_t>(file.begin(), file.end() - 1), "its default block lies outside the file"},
        {std::vector<uint8_t>(400, 0), "not a vehicle sound file"},
    };
    for (const auto& d : damaged)
    {
        // A new object for each case, so a null block cannot be mistaken for, or hidden by, the
        // result of an earlier read.
        VehicleSoundFile refused;
        const char* const why = refused.Read(d.m_file.data(), uint32_t(d.m_file.size()));
        ASSERT_NE(why, nullptr) << d.m_why;
        EXPECT_STREQ(why, d.m_why);
        EXPECT_EQ(refused.m_defaultBlock, nullptr);
    }
}

TEST(SurfaceSoundTables, ChooseBySurfaceTyresAndFlatTyreAndMatchNothingOutsideTheMask)
{
    // Skid: surface 1 for tyre type 2 only, then surface 1 and 63 for any tyre; rolling: surface 5.
    const std::vector<uint8_t> data =
        MakeTyreTableData({{uint64_t(1) << 1, 7, 50, 8, 40, 3, 2u, 1.5f, 0.5f},
                           {(uint64_t(1) << 1) | (uint64_t(1) << 63), 1, 100, 2, 80, 2, ~0u, 1.0f, 0.8f}},
                          {{uint64_t(1) << 5, 3, 60, 4, 90, 1, 0u, 1.2f, 0.7f}});
    SurfaceSoundTables tables;
    tables.Attach(GameSoundData(data.data(), uint32_t(data.size())));
    EXPECT_EQ(tables.TableABank(), kTestVehicleBank);
    EXPECT_EQ(tables.TableBBank(), kTestVehicleBank);

    // Tyre types are bits: 1u is type 1 and 2u is type 2. The first entry accepts 2u alone, so
    // type 1 falls through to the second.
    SurfaceSoundChoice choice = tables.LookupSkid(1u, 1, false);
    EXPECT_EQ(choice.m_sound, 1) << "tyre type 1 passes over the first entry";
    EXPECT_EQ(choice.m_priority, 2);
    // Both entries cover surface 1 for this tyre, and the earlier one wins. Its flat-tyre half
    // gives sound 8 at 40 percent, and priority 3 becomes 13.
    choice = tables.LookupSkid(2u, 1, true);
    EXPECT_EQ(choice.m_sound, 8);
    EXPECT_EQ(choice.m_priority, 13) << "a flat tyre's sound ranks ten higher";
    EXPECT_FLOAT_EQ(choice.m_pitch, 0.5f);
    EXPECT_FLOAT_EQ(choice.m_volume, 0.4f);
    EXPECT_EQ(tables.LookupSkid(1u, 63, false).m_sound, 1);
    // Taken modulo 64, -1 would land on surface 63 and 65 on surface 1, which both have sounds
    // here. The full tyre mask leaves the surface as the only reason to refuse.
    for (const int32_t outside : {-1, 64, 65, 100, 1 << 20})
        EXPECT_FALSE(tables.LookupSkid(~0u, outside, false).HasSound()) << outside;
    // Surface 5 is in the rolling table alone, so the two tables must not be mixed up.
    EXPECT_FALSE(tables.LookupSkid(1u, 5, false).HasSound());

    // The entry's tyre mask is 0 and still matches: the rolling lookup takes no tyre type.
    choice = tables.LookupRoll(5, false);
    EXPECT_EQ(choice.m_sound, 3);
    EXPECT_FLOAT_EQ(choice.m_pitch, 1.2f);
    EXPECT_FLOAT_EQ(choice.m_volume, 0.6f);
    EXPECT_FALSE(tables.LookupRoll(1, false).HasSound());

    // A table past the image's end is left empty.
    std::vector<uint8_t> cut(data.begin(), data.end() - 1);
    tables.Attach(GameSoundData(cut.data(), uint32_t(cut.size())));
    // One missing byte at the end is enough to drop the rolling table, and attaching again must
    // also clear the bank read before.
    EXPECT_EQ(tables.TableBBank(), -1);
    EXPECT_FALSE(tables.LookupRoll(5, false).HasSound());
}
