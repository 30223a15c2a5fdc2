// The seed corpora of the save and user configuration fuzz targets are written by the builder's
// profile file writers: run this test with TAMSOL_WRITE_PROFILE_SEEDS=<folder> to (re)write them
// there (saves in <folder>/profile_save, configurations in <folder>/user_config).
#include "core/files/SaveHeader.h"
#include "game/codec/ProfileLayout.h"
#include "game/codec/SavePayloadCheck.h"
#include "game/codec/UserConfigBlock.h"
#include "tools/content/ProfileFileWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Passed to the save check as the number of levels, so valid level indices in the seeds are 0 and
// 1.
constexpr int32_t kSeedLevelCount = 2;

// A complete save file, header included, with the result its payload must give. The name is also
// the file name in the corpus, so two seeds must not share one.
struct ProfileSeed
{
    std::string m_name;
    std::vector<uint8_t> m_bytes;
    ESavePayloadCheck m_check;
};

// The counterpart for configurations, whose bytes are checked from the start with no header to
// skip.
struct ConfigSeed
{
    std::string m_name;
    std::vector<uint8_t> m_bytes;
    EUserConfigCheck m_check;
};

// Starts from a fresh payload, lets the edit change it in place and seals it last, so that the
// checksum covers the change. Pass false for seal to keep the old checksum and get a payload that
// fails on it. The edit gets only a pointer: it cannot change the size and must stay within the
// payload.
template <typename Edit>
std::vector<uint8_t> EditedSavePayload(Edit edit, bool seal = true)
{
    std::vector<uint8_t> payload = ProfileFileWriter::FreshSavePayload();
    edit(payload.data());
    if (seal)
        ProfileFileWriter::SealSavePayload(payload);
    return payload;
}

std::vector<ProfileSeed> MakeProfileSeeds()
{
    using namespace ProgressLayout;
    std::vector<ProfileSeed> seeds;
    // Wraps the payload into a save file, so callers hand over bare payloads and the tests have to
    // locate the payload again.
    auto add = [&seeds](const char* name, std::vector<uint8_t> payload, ESavePayloadCheck check) {
        seeds.push_back({name, ProfileFileWriter::SaveFile(u"Seed", payload), check});
    };
    add("fresh.QVRSave", ProfileFileWriter::FreshSavePayload(), ESavePayloadCheck_Ok);
    add("story.QVRSave", ProfileFileWriter::ProgressSavePayload({11, 12}, 5000), ESavePayloadCheck_Ok);
    add("full.QVRSave", EditedSavePayload([](uint8_t* p) {
            // Fills the progress list with 256 entries of 8 bytes, a mission number and then its
            // state. The numbers run from 15 to 270, and 3 is the state that the progress test
            // below reads as completed.
            StoreU32(p, kProgressCount, 256);
            for (uint32_t i = 0; i < 256; ++i)
            {
                StoreU32(p, kProgressEntries + 8 * i, 15 + i);
                StoreU32(p, kProgressEntries + 8 * i + 4, 3);
            }
            for (size_t word = 0; word < kVehicleSetWords; ++word)
                StoreU32(p, kVehicleSet + 4 * word, 0xFFFFFFFF);
            // Sets the lowest 18 bits.
            StoreU32(p, kWeaponMask, 0x3FFFF);
            for (int type = 0; type < kWeaponTypes; ++type)
                StoreI32(p, kAmmunition + 4 * size_t(type), 100 + type);
            StoreI32(p, kMoney, 654321);
            StoreF32(p, kDistance, 1500000.0f);
            for (int era = 0; era < 2; ++era)
            {
                // The count is a single byte, while the list entries are 8 bytes apart; only the
                // first four bytes of an entry are written, the rest stays as in the fresh
                // payload.
                p[kPickupCount[era]] = 50;
                for (int i = 0; i < 50; ++i)
                    StoreI32(p, kPickupList[era] + 8 * size_t(i), i);
            }
            // Starts at 1, so slot 0 keeps what the fresh payload holds; slots 1 to 19 get their
            // own number as the model.
            for (int slot = 1; slot < 20; ++slot)
                StoreU32(p, SavePayloadLayout::kGarage + GarageLayout::SlotOffset(slot) + GarageLayout::kModelWord,
                         uint32_t(slot));
        }),
        ESavePayloadCheck_Ok);
    // Puts three fields on the last value that still passes. With two levels the level index is 2
    // - 1 = 1; one more in any of these fields belongs to the refused side.
    add("limits.QVRSave", EditedSavePayload([](uint8_t* p) {
            StoreI32(p, kLevelIndex, kSeedLevelCount - 1);
            StoreI32(p, kGarageIndex, kLastGarage);
            StoreI32(p, kMoney, kMaxMoney);
        }),
        ESavePayloadCheck_Ok);
    // Flips one bit and leaves the payload unsealed, so the stored checksum no longer fits.
    add("checksum.QVRSave", EditedSavePayload([](uint8_t* p) { p[3000] ^= 4; }, false), ESavePayloadCheck_WrongChecksum);
    // From here to the distance seed the payload is sealed after the edit, so the checksum fits
    // and the edited field alone is the reason for the refusal.
    add("version.QVRSave", EditedSavePayload([](uint8_t* p) { StoreU32(p, kVersionWord, 0x00010014); }),
        ESavePayloadCheck_WrongVersion);
    // At 8 bytes an entry this count would need more than 32 bits for the byte size of the list,
    // so the count has to be refused before it is used for an offset.
    add("progress.QVRSave", EditedSavePayload([](uint8_t* p) { StoreU32(p, kProgressCount, 0x7FFFFFFF); }),
        ESavePayloadCheck_TooManyProgress);
    add("pickups.QVRSave", EditedSavePayload([](uint8_t* p) { p[kPickupCount[1]] = 200; }),
        ESavePayloadCheck_TooManyPickups);
    add("level.QVRSave", EditedSavePayload([](uint8_t* p) { StoreI32(p, kLevelIndex, 100000); }),
        ESavePayloadCheck_LevelOutside);
    add("garage.QVRSave", EditedSavePayload([](uint8_t* p) { StoreI32(p, kGarageIndex, 9); }),
        ESavePayloadCheck_GarageOutside);
    add("money.QVRSave", EditedSavePayload([](uint8_t* p) { StoreI32(p, kMoney, -50); }),
        ESavePayloadCheck_MoneyOutside);
    // Comparisons with NaN are false, so a test that only asks whether the value is below or above
    // a limit would let it pass.
    add("distance.QVRSave", EditedSavePayload([](uint8_t* p) {
            StoreF32(p, kDistance, std::numeric_limits<float>::quiet_NaN());
        }),
        ESavePayloadCheck_BadDistance);
    // Built by hand because EditedSavePayload cannot change the size. Sealing after the byte is
    // removed leaves the size as the fault.
    std::vector<uint8_t> shortPayload = ProfileFileWriter::FreshSavePayload();
    shortPayload.pop_back();
    ProfileFileWriter::SealSavePayload(shortPayload);
    add("short.QVRSave", shortPayload, ESavePayloadCheck_WrongSize);
    return seeds;
}

std::vector<ConfigSeed> MakeConfigSeeds()
{
    using namespace SettingsLayout;
    std::vector<ConfigSeed> seeds;
    seeds.push_back({"default.QVRUser", ProfileFileWriter::DefaultUserConfig(), EUserConfigCheck_Ok});
    UserConfigDefaults japan;
    japan.m_territory = 3;
    japan.m_era = 1;
    seeds.push_back({"japan-now.QVRUser", ProfileFileWriter::DefaultUserConfig(japan), EUserConfigCheck_Ok});
    // Holds field values beyond their usual ranges, yet Ok is expected: the check does not judge
    // these fields, so code that reads them cannot take Ok as a promise about their values.
    std::vector<uint8_t> ranges = ProfileFileWriter::DefaultUserConfig();
    StoreU32(ranges.data(), kCameraMode, 5);
    StoreF32(ranges.data(), kGamma, std::numeric_limits<float>::infinity());
    ranges[kSoundDevice] = 0x80;
    ranges[kNumberOfTracks] = 200;
    // Fills the whole span of the name and leaves no terminating zero in it, which a reader that
    // looks for one must survive.
    for (size_t i = 0; i < kTrackNameBytes; ++i)
        ranges[kMusicTracks + i] = 'x';
    for (int reward = 0; reward < kRewardFlagCount; ++reward)
        ranges[kRewardFlags + reward] = 3;
    // Comes after the last edit, as a later change would turn this seed into a checksum failure.
    ProfileFileWriter::SealUserConfig(ranges);
    seeds.push_back({"out-of-range.QVRUser", ranges, EUserConfigCheck_Ok});
    // Not sealed again, since the missing byte has to be reported before the checksum matters.
    std::vector<uint8_t> shortConfig = ProfileFileWriter::DefaultUserConfig();
    shortConfig.pop_back();
    seeds.push_back({"short.QVRUser", shortConfig, EUserConfigCheck_Short});
    std::vector<uint8_t> old = ProfileFileWriter::DefaultUserConfig();
    StoreU32(old.data(), kVersionWord, 0x00010007);
    // Sealed again so that the version, and not the checksum, is what fails.
    ProfileFileWriter::SealUserConfig(old);
    seeds.push_back({"old-version.QVRUser", old, EUserConfigCheck_WrongVersion});
    std::vector<uint8_t> damaged = ProfileFileWriter::DefaultUserConfig();
    // Left unsealed on purpose: the flipped bit must disagree with the stored checksum.
    damaged[2000] ^= 1;
    seeds.push_back({"damaged.QVRUser", damaged, EUserConfigCheck_WrongChecksum});
    return seeds;
}

// Creates the corpus folder if needed and replaces a file of the same name. Binary mode keeps
// line-end bytes unchanged on Windows. The assertion needs a void function and leaves only this
// helper, so the caller goes on with its next seed.
void WriteProfileSeed(const char* folder, const char* corpus, const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path directory = std::filesystem::path(folder) / corpus;
    std::filesystem::create_directories(directory);
    std::ofstream file(directory / name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << name;
}

TEST(ProfileSeeds, WrittenSavesPassOrFailTheChecksTheyStandFor)
{
    // Null when the variable is not set; the seeds are then checked but nothing is written.
    const char* const folder = std::getenv("TAMSOL_WRITE_PROFILE_SEEDS");
    for (const ProfileSeed& seed : MakeProfileSeeds())
    {
        size_t offset = 0;
        // Sets offset to where the payload begins; without it the check below would read the
        // header as payload, so a failure ends the test.
        ASSERT_TRUE(ProfileFileWriter::SavePayloadOf(seed.m_bytes, offset)) << seed.m_name;
        EXPECT_EQ(offset, SaveHeader::kSize);
        // A mismatch does not stop the loop, so the other seeds are still checked and, when a
        // folder is given, written.
        EXPECT_EQ(CheckSavePayload(seed.m_bytes.data() + offset, seed.m_bytes.size() - offset, kSeedLevelCount),
                  seed.m_check)
            << seed.m_name;
        if (folder != nullptr)
            WriteProfileSeed(folder, "profile_save", seed.m_name, seed.m_bytes);
    }
}

TEST(ProfileSeeds, AProgressSaveHoldsItsCompletedMissionsInOrderAndItsMoneyWithinRange)
{
    using namespace ProgressLayout;
    const std::vector<uint8_t> story = ProfileFileWriter::ProgressSavePayload({11, 12, 13}, 5000);
    // The count is asserted before the entries are read, because entries beyond it mean nothing.
    ASSERT_EQ(LoadU32(story.data(), kProgressCount), 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(LoadI32(story.data(), kProgressEntries + 8 * i), int32_t(11 + i));
        EXPECT_EQ(LoadI32(story.data(), kProgressEntries + 8 * i + 4), 3) << "completed";
    }
    EXPECT_EQ(LoadI32(story.data(), kMoney), 5000);
    // The missions the completed ones opened follow them, available.
    const std::vector<uint8_t> opened = ProfileFileWriter::ProgressSavePayload({11, 12, 13}, 0, {14});
    // Three completed missions and one opened make four entries; the opened one is at index 3,
    // after mission 13 at index 2.
    ASSERT_EQ(LoadU32(opened.data(), kProgressCount), 4u);
    EXPECT_EQ(LoadI32(opened.data(), kProgressEntries + 8 * 2), 13);
    EXPECT_EQ(LoadI32(opened.data(), kProgressEntries + 8 * 3), 14);
    EXPECT_EQ(LoadI32(opened.data(), kProgressEntries + 8 * 3 + 4), 1) << "available";
    EXPECT_EQ(CheckSavePayload(opened.data(), opened.size(), kSeedLevelCount), ESavePayloadCheck_Ok);
    // One above the limit must be cut down to the limit, not refused or wrapped, so that the
    // written save still passes the check.
    const std::vector<uint8_t> rich = ProfileFileWriter::ProgressSavePayload({}, kMaxMoney + 1);
    EXPECT_EQ(LoadI32(rich.data(), kMoney), kMaxMoney);
    EXPECT_EQ(CheckSavePayload(rich.data(), rich.size(), kSeedLevelCount), ESavePayloadCheck_Ok);
}

TEST(ProfileSeeds, WrittenConfigurationsPassOrFailTheChecksTheyStandFor)
{
    const char* const folder = std::getenv("TAMSOL_WRITE_PROFILE_SEEDS");
    for (const ConfigSeed& seed : MakeConfigSeeds())
    {
        // Takes the whole file as it is, so the size given here is the one the short seed fails
        // on.
        EXPECT_EQ(CheckUserConfigBytes(seed.m_bytes.data(), seed.m_bytes.size()), seed.m_check) << seed.m_name;
        if (folder != nullptr)
            WriteProfileSeed(folder, "user_config", seed.m_name, seed.m_bytes);
    }
}
}  // namespace
