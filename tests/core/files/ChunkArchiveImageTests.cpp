/*
 * Checks how ChunkArchive reads an image, an archive that lies whole in memory. Apart from the
 * header test, which works on bare 16-byte headers, the tests build the bytes with Write, hand
 * them to AttachImage and compare the answers with the entries that went in. The archive answers
 * with pointers into those bytes, so each test keeps its vector alive for as long as the archive
 * is used.
 */
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/files/FourCC.h"
#include "tests/core/files/ChunkArchiveTestData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace ChunkTest;

namespace
{
std::vector<uint8_t> Header(uint32_t magic, uint32_t version)
{
    std::vector<uint8_t> bytes(16, 0);
    // The word at offset 8 stays zero, and the size word says 16, the length of a header with
    // nothing after it.
    ChunkFormat::WriteU32(magic, bytes.data());
    ChunkFormat::WriteU32(16, bytes.data() + 4);
    ChunkFormat::WriteU32(version, bytes.data() + 12);
    return bytes;
}

std::vector<EntrySpec> MixedEntries(uint8_t shift)
{
    // One entry has no name, one no data, one a 255-character name, and the tag GEPM comes twice
    // with different versions, so a reader that looked entries up by tag instead of by index would
    // fail.
    return {
        {fourCC("GEPM"), 3, Noise(10, 1), "abcde", shift},
        {fourCC("OCGD"), 5, Text(3000, 2), "", shift},
        {fourCC("MDXB"), 9, {}, "empty", shift},
        {fourCC("LOCT"), 1, Noise(1, 3), std::string(255, 'n'), shift},
        {fourCC("GEPM"), 4, Noise(4096, 4), "same tag later", shift},
    };
}
} // namespace

TEST(ChunkHeaderVersion, AnswersTheWordForCHNKVersionsOneToThreeAndMinusOneOtherwise)
{
    struct Case
    {
        uint32_t m_magic;
        uint32_t m_version;
        int64_t m_expected;
    };
    // The signed 64-bit answer lets 0x80000003 come back as 2147483651, which cannot be mistaken
    // for -1. The top bit alone is not enough: 0x80000000 leaves version 0 below it and is
    // refused.
    const Case cases[] = {
        {fourCC("CHNK"), 1, 1},
        {fourCC("CHNK"), 2, 2},
        {fourCC("CHNK"), 3, 3},
        {fourCC("CHNK"), 0x80000003u, 0x80000003ll},   // packed: a word with the top bit, not a failure
        {fourCC("CHNK"), 0, -1},
        {fourCC("CHNK"), 4, -1},
        {fourCC("CHNK"), 0x80000000u, -1},
        {fourCC("CHNG"), 3, -1},
    };
    for (const Case& c : cases)
    {
        const auto bytes = Header(c.m_magic, c.m_version);
        EXPECT_EQ(ChunkArchive::ChunkHeaderVersion(bytes.data(), bytes.size()), c.m_expected)
            << std::hex << c.m_version;
    }
    const auto good = Header(fourCC("CHNK"), 3);
    // 15 is one byte short of a header, so the length must be checked before the version at offset
    // 12 is read.
    EXPECT_EQ(ChunkArchive::ChunkHeaderVersion(good.data(), 15), -1);
    EXPECT_EQ(ChunkArchive::ChunkHeaderVersion(nullptr, 16), -1);
}

TEST(ChunkArchiveImage, EntryOfTenBytesWithAFiveByteNameAtShiftFourStoresThirtyTwoInA2048Buffer)
{
    const auto bytes = Write(EChunkLayout_Image, {{fourCC("TEST"), 1, Noise(10, 7), "abcde", 4}});
    ChunkArchive archive;
    ASSERT_TRUE(archive.AttachImage(bytes.data(), bytes.size()));
    EXPECT_EQ(archive.EntryStoredSize(0), 32u);
    // The second argument is the size to round up to, 2048 when left out. The stored 32 bytes
    // become 2048 or 4096, and stay 32 for 16, being a multiple of it already.
    EXPECT_EQ(archive.EntryBufferSize(0), 2048u);
    EXPECT_EQ(archive.EntryBufferSize(0, 4096), 4096u);
    EXPECT_EQ(archive.EntryBufferSize(0, 16), 32u);
    // The block: data, name, then filler up to the stored size.
    const uint8_t* const block = archive.EntryData(0);
    // Ten bytes of data and five of name take indexes 0 to 14, so the filler starts at 15.
    for (uint32_t i = 15; i < 32; ++i)
        EXPECT_EQ(block[i], ChunkFormat::kFillerByte) << i;
}

TEST(ChunkArchiveImage, ArchiveWithoutEntriesAttaches)
{
    const auto bytes = Write(EChunkLayout_Image, {});
    EXPECT_EQ(bytes.size(), 16u);
    ChunkArchive archive;
    ASSERT_TRUE(archive.AttachImage(bytes.data(), bytes.size()));
    EXPECT_EQ(archive.EntryCount(), 0u);
    EXPECT_EQ(archive.EntryData(0), nullptr);
}

class ChunkArchiveImageRoundTrip : public ::testing::TestWithParam<uint8_t>
{
};

TEST_P(ChunkArchiveImageRoundTrip, ReadsBackEveryEntryByteExactAtItsAlignment)
{
    const uint8_t shift = GetParam();
    const auto entries = MixedEntries(shift);
    const auto bytes = Write(EChunkLayout_Image, entries);

    ChunkArchive archive;
    ASSERT_TRUE(archive.AttachImage(bytes.data(), bytes.size()));
    EXPECT_FALSE(archive.IsPacked());
    EXPECT_FALSE(archive.IsStreamed());
    EXPECT_EQ(ChunkFormat::ReadU32(bytes.data() + 4), bytes.size());   // total size = end of the last block
    ASSERT_EQ(archive.EntryCount(), entries.size());

    const uint64_t alignment = uint64_t(1) << shift;
    // The first block can start only behind the header and the table: 16 + 16 * 5 = 96 for the
    // five entries. At shift 4 that is aligned already, at shift 11 the block moves up to 2048.
    uint64_t previousEnd = 16 + 16 * entries.size();
    for (uint32_t i = 0; i < entries.size(); ++i)
    {
        ExpectEntry(archive, i, entries[i]);
        // The subtraction is valid only because the archive points into the attached bytes and
        // does not copy them.
        const uint64_t offset = archive.EntryData(i) - bytes.data();
        EXPECT_EQ(offset % alignment, 0u);
        // Each block begins at the end of the one before, rounded up to its alignment.
        EXPECT_EQ(offset, ChunkFormat::RoundUp(previousEnd, alignment));
        previousEnd = offset + archive.EntryStoredSize(i);
        EXPECT_EQ(archive.Entry(i)->m_reserved, ChunkFormat::kImageOwnedMark);
        EXPECT_EQ(archive.EntryBounds(i).Size(), entries[i].m_data.size());
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + offset, bytes.begin() + offset + archive.EntryStoredSize(i)),
                  StoredBlock(entries[i]));
    }
    EXPECT_EQ(previousEnd, bytes.size());

    archive.Close();
    EXPECT_FALSE(archive.IsOpen());
    EXPECT_EQ(archive.EntryCount(), 0u);
    EXPECT_EQ(archive.EntryData(0), nullptr);
}

// The shifts stand for alignments of 1, 4, 16 and 2048 bytes.
INSTANTIATE_TEST_SUITE_P(AlignmentShifts, ChunkArchiveImageRoundTrip, ::testing::Values(0, 2, 4, 11),
                         [](const auto& entry) { return "Shift" + std::to_string(entry.param); });

TEST(ChunkArchiveImage, AnswersNothingForAnIndexOutOfRange)
{
    const auto bytes = Write(EChunkLayout_Image, MixedEntries(4));
    ChunkArchive archive;
    ASSERT_TRUE(archive.AttachImage(bytes.data(), bytes.size()));
    const uint32_t past = archive.EntryCount();
    EXPECT_EQ(archive.EntryTag(past), 0u);
    EXPECT_EQ(archive.EntrySize(past), 0u);
    EXPECT_EQ(archive.EntryStoredSize(past), 0u);
    EXPECT_EQ(archive.EntryBufferSize(past), 0u);
    EXPECT_EQ(archive.EntryData(past), nullptr);
    EXPECT_TRUE(archive.EntryName(past).empty());
    EXPECT_TRUE(archive.EntryBounds(past).IsEmpty());
    EXPECT_EQ(archive.Entry(past), nullptr);
    // An image holds its entries already: there is nothing to load.
    GuardedBuffer buffer(2048);
    // Entry 0 would fit into 2048 bytes, so the refusal comes from the archive being an image and
    // not from the buffer.
    EXPECT_EQ(archive.LoadEntry(0, buffer.Data(), 2048, true), nullptr);
    EXPECT_EQ(archive.LastError(), EChunkArchiveError_NotStreamed);
}

TEST(ChunkArchiveImage, OnlyAnUnpackedVersionThreeImageAttaches)
{
    for (const uint32_t version : {1u, 2u, 0x80000003u})
    {
        auto bytes = Write(EChunkLayout_Image, MixedEntries(4));
        // Only the version word of a valid image is changed, so nothing else can cause the
        // refusal. ChunkHeaderVersion accepts all three of these words; AttachImage is stricter.
        ChunkFormat::WriteU32(version, bytes.data() + 12);
        ChunkArchive archive;
        EXPECT_FALSE(archive.AttachImage(bytes.data(), bytes.size())) << version;
        EXPECT_EQ(archive.LastError(), EChunkArchiveError_UnsupportedVersion);
        EXPECT_FALSE(archive.IsOpen());
        EXPECT_EQ(archive.EntryCount(), 0u);
    }
}

TEST(ChunkArchiveImage, AttachingAgainReplacesTheEarlierImage)
{
    const auto first = Write(EChunkLayout_Image, MixedEntries(4));
    const std::vector<EntrySpec> secondEntries = {{fourCC("FBNK"), 2, Noise(100, 9), "font", 4}};
    const auto second = Write(EChunkLayout_Image, secondEntries);
    ChunkArchive archive;
    ASSERT_TRUE(archive.AttachImage(first.data(), first.size()));
    // There is no Close in between: the second attach itself must drop the five earlier entries.
    ASSERT_TRUE(archive.AttachImage(second.data(), second.size()));
    ASSERT_EQ(archive.EntryCount(), 1u);
    ExpectEntry(archive, 0, secondEntries[0]);
}
