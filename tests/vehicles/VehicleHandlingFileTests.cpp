/*
 * Builds handling images word by word, applies them to a block that starts as the preset, and
 * compares the block with what the image should have changed. Similar images then go through the
 * in-memory game folder, which adds a size limit, missing files and path building. Whole
 * definitions are initialised too, where a registry blob, a file and the preset compete for the
 * same value. The folder and the service table entries come from the scope, a new one for each
 * test that uses the fixture.
 */
#include "tests/vehicles/VehicleDataTestScope.h"
#include "vehicles/VehicleDefaultHandling.h"
#include "vehicles/VehicleHandlingFile.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace
{
// Written low byte first, the word gives the bytes K, V, O, 3 that the short header case spells
// out.
constexpr uint32_t kMagicWord = 0x334F564B;
constexpr uint32_t kEnd = 0xAAAAFFFFu;

/// An image of raw words after the magic and version: the count first.
std::vector<uint8_t> ImageOfWords(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (const uint32_t word : {kMagicWord, 1u})
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(word >> (8 * i)));
    for (const uint32_t word : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(word >> (8 * i)));
    return bytes;
}

uint32_t Tag(uint32_t index)
{
    // The index must stay below 0x10000, or it would disturb the marker in the high half; 293
    // gives 0xAAAA0125.
    return index | 0xAAAA0000u;
}

uint32_t FloatWord(float value)
{
    return std::bit_cast<uint32_t>(value);
}

struct ImageCase
{
    const char* m_name;
    std::vector<uint8_t> m_image;
    // What ReadImage must return; the two refused images must also leave the whole block at the
    // preset.
    bool m_applies;
    std::vector<std::pair<int32_t, uint32_t>> m_changed; ///< every other value keeps the preset
};

class VehicleHandlingImageTest : public testing::TestWithParam<ImageCase>
{
};

TEST_P(VehicleHandlingImageTest, ChangesExactlyTheNamedValues)
{
    HandlingBlock block = VehicleDefaultHandling();
    const std::vector<uint8_t>& image = GetParam().m_image;
    // The image is copied to memory of its own size so that a read past it is caught.
    const std::unique_ptr<uint8_t[]> exact(new uint8_t[image.size()]);
    std::memcpy(exact.get(), image.data(), image.size());
    EXPECT_EQ(VehicleHandlingFile::ReadImage(block, exact.get(), image.size()), GetParam().m_applies);
    // Starts from a fresh preset, so a value the case does not list fails the loop below if the
    // reader touched it.
    HandlingBlock expected = VehicleDefaultHandling();
    for (const auto& [index, word] : GetParam().m_changed)
        expected.SetWord(index, word);
    for (int32_t i = 0; i < HandlingBlock::kCount; ++i)
        EXPECT_EQ(block.GetWord(i), expected.GetWord(i)) << "value " << i;
}

// An entry is a tag and then its value. In the count-three image the fourth pair is left unread.
// Index 292 still applies; skipping 293 must drop that one word, because dropping a pair would
// swallow the tag of 7. The huge count ends at a tag for 6 with no value behind it, so 6 keeps the
// preset.
INSTANTIATE_TEST_SUITE_P(
    Images, VehicleHandlingImageTest,
    testing::Values(
        ImageCase{"CountThreeStopsAfterThreeTags",
                  ImageOfWords({3, Tag(0), FloatWord(1.0f), Tag(1), FloatWord(2.0f), Tag(2), FloatWord(3.0f), Tag(3),
                                FloatWord(4.0f), kEnd}),
                  true,
                  {{0, FloatWord(1.0f)}, {1, FloatWord(2.0f)}, {2, FloatWord(3.0f)}}},
        ImageCase{"EndTagAfterTwoOfFive",
                  ImageOfWords({5, Tag(10), FloatWord(5.0f), Tag(11), FloatWord(6.0f), kEnd, Tag(12), FloatWord(7.0f)}),
                  true,
                  {{10, FloatWord(5.0f)}, {11, FloatWord(6.0f)}}},
        ImageCase{"AFloatWhereATagIsExpectedIsSkippedAlone",
                  ImageOfWords({3, 0x3F800000u, Tag(4), FloatWord(9.0f), kEnd}),
                  true,
                  {{4, FloatWord(9.0f)}}},
        ImageCase{"Index292AppliesAnd293IsSkippedAlone",
                  ImageOfWords({4, Tag(292), FloatWord(2.5f), 0xAAAA0125u, Tag(7), FloatWord(1.5f), kEnd}),
                  true,
                  {{292, FloatWord(2.5f)}, {7, FloatWord(1.5f)}}},
        ImageCase{"ALaterEntryWins",
                  ImageOfWords({2, Tag(3), FloatWord(1.0f), Tag(3), FloatWord(2.0f), kEnd}),
                  true,
                  {{3, FloatWord(2.0f)}}},
        ImageCase{"AHugeCountReadsOnlyTheBytesThereAre",
                  ImageOfWords({0xFFFFFFFFu, Tag(5), FloatWord(8.0f), Tag(6)}),
                  true,
                  {{5, FloatWord(8.0f)}}},
        ImageCase{"AWrongMagicLeavesThePreset",
                  [] {
                      std::vector<uint8_t> image = ImageOfWords({1, Tag(0), FloatWord(1.0f), kEnd});
                      // Turns the magic's last byte from 3 to X; the entries stay well formed, so
                      // the magic alone decides the refusal.
                      image[3] = 'X';
                      return image;
                  }(),
                  false,
                  {}},
        ImageCase{
            "AnImageShorterThanItsHeaderIsRefused", std::vector<uint8_t>{'K', 'V', 'O', '3', 1, 0, 0, 0}, false, {}}),
    [](const testing::TestParamInfo<ImageCase>& entry) { return std::string(entry.param.m_name); });

/// An image padded to exactly `size` bytes after its end tag.
std::vector<uint8_t> PaddedImage(size_t size)
{
    std::vector<uint8_t> image = ImageOfWords({1, Tag(0), FloatWord(321.0f), kEnd});
    // The image itself takes six words, 24 bytes, and a smaller size would cut it.
    image.resize(size, 0);
    return image;
}

class VehicleHandlingFileTest : public testing::Test
{
protected:
    VehicleDataTestScope m_scope;
};

TEST_F(VehicleHandlingFileTest, AFileOf4096BytesIsReadAndOneOf4097Refused)
{
    ASSERT_TRUE(m_scope.m_files.IsReady());
    // Put with forward slashes and read with backslashes: the folder has to take both for one
    // path.
    m_scope.m_files.Put("Vehicles/Configs/Full.VO3", PaddedImage(4096));
    m_scope.m_files.Put("Vehicles/Configs/Over.VO3", PaddedImage(4097));
    HandlingBlock block = VehicleDefaultHandling();
    EXPECT_TRUE(VehicleHandlingFile::ReadFile(block, "Vehicles\\Configs\\Full.VO3"));
    EXPECT_EQ(block.GetFloat(0), 321.0f);
    HandlingBlock refused = VehicleDefaultHandling();
    EXPECT_FALSE(VehicleHandlingFile::ReadFile(refused, "Vehicles\\Configs\\Over.VO3"));
    EXPECT_EQ(refused.GetWord(0), VehicleDefaultHandling().GetWord(0));
    EXPECT_FALSE(VehicleHandlingFile::ReadFile(refused, "Vehicles\\Configs\\Missing.VO3"));
    EXPECT_FALSE(VehicleHandlingFile::ReadFile(refused, nullptr));
}

TEST_F(VehicleHandlingFileTest, AShortFileIsReadOnlyWithinItsOwnBytes)
{
    // The count asks for more entries than the 20 bytes hold; the rest of the buffer is not read.
    m_scope.m_files.Put("Vehicles/Configs/Short.VO3", ImageOfWords({100, Tag(9), FloatWord(4.0f)}));
    HandlingBlock block = VehicleDefaultHandling();
    EXPECT_TRUE(VehicleHandlingFile::ReadFile(block, "Vehicles\\Configs\\Short.VO3"));
    EXPECT_EQ(block.GetFloat(9), 4.0f);
}

TEST_F(VehicleHandlingFileTest, ADefinitionTakesItsBlobBeforeItsFile)
{
    m_scope.SetRows(
        {DemoVehicleData::VehicleRow{7, "Both", 1, 0x02}, DemoVehicleData::VehicleRow{8, "FileOnly", 1, 0x02}});
    m_scope.m_files.Put("Vehicles/Configs/Both.VO3", DemoVehicleData::BuildHandlingImage({{0, FloatWord(111.0f)}}));
    m_scope.m_files.Put("Vehicles/Configs/FileOnly.VO3", DemoVehicleData::BuildHandlingImage({{0, FloatWord(222.0f)}}));
    // A blob is the model id in four bytes, low byte first, followed by a handling image.
    std::vector<uint8_t> blob = {7, 0, 0, 0};
    const std::vector<uint8_t> image = DemoVehicleData::BuildHandlingImage({{0, FloatWord(333.0f)}});
    blob.insert(blob.end(), image.begin(), image.end());
    ASSERT_TRUE(m_scope.m_registry.AddBlob(blob.data(), blob.size()));

    // Each source gives value 0 its own number, so the result names the source: model 7 has both
    // and takes 333 from the blob, not 111 from its file.
    VehicleModelSpec spec = DemoVehicleData::CarModel(7);
    EXPECT_EQ(m_scope.Initialise(spec).GetHandling().GetFloat(0), 333.0f);
    spec.m_modelId = 8;
    EXPECT_EQ(m_scope.Initialise(spec).GetHandling().GetFloat(0), 222.0f);
    spec.m_modelId = 9; // no record: "unknown", no file
    EXPECT_EQ(m_scope.Initialise(spec).GetHandling().GetWord(0), VehicleDefaultHandling().GetWord(0));
}

TEST_F(VehicleHandlingFileTest, AModelNameThatLeavesTheFolderBuildsNoPath)
{
    // The name becomes part of the path, so one with a parent step must give null. Id 3 has no row
    // and falls back to the name unknown.
    m_scope.SetRows({DemoVehicleData::VehicleRow{1, "..\\Save", 1, 0}, DemoVehicleData::VehicleRow{2, "Plain", 1, 0}});
    EXPECT_EQ(VehicleHandlingFile::BuildFileName(1), nullptr);
    EXPECT_STREQ(VehicleHandlingFile::BuildFileName(2), "Vehicles\\Configs\\Plain.VO3");
    EXPECT_STREQ(VehicleHandlingFile::BuildFileName(3), "Vehicles\\Configs\\unknown.VO3");
}

TEST(VehicleConfigRegistryTest, ABlobUnderSixteenBytesIsRefused)
{
    VehicleConfigRegistry registry;
    // The id and the image's three leading words come to 16 bytes, one more than this. The first
    // byte is 7, so the lookup for 7 would find the blob if it had been kept.
    const uint8_t small[15] = {7};
    EXPECT_FALSE(registry.AddBlob(small, sizeof small));
    size_t size = 0;
    EXPECT_EQ(registry.FindImage(7, size), nullptr);
}
} // namespace
