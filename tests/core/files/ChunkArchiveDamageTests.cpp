/*
 * Damages well-formed chunk archives one way at a time and checks that each is refused with the
 * expected error and entry number. A case names the layout to write, the change to its bytes and
 * the stage that must fail: attaching an image, opening a file or loading an entry. The test
 * builds fresh bytes, applies the change and takes the path for that stage. The expected entry
 * numbers depend on the order of BaseEntries, so the two have to change together.
 */
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/files/FourCC.h"
#include "tests/core/files/ChunkArchiveTestData.h"
#include "tests/support/FileSystemTestScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

using namespace ChunkTest;

namespace
{
// Fields of table entry i.
uint32_t EntryField(uint32_t index, uint32_t field)
{
    // Table entries follow the header directly, so entry 2 starts two entry sizes after it. The
    // index is not checked against the count.
    return ChunkFormat::kHeaderBytes + index * ChunkFormat::kEntryBytes + field;
}
// Byte positions inside a table entry. Offset and size are 32-bit values changed through Set,
// while name length and shift are single bytes written directly.
constexpr uint32_t kOffsetField = 4;
constexpr uint32_t kNameLengthField = 9;
// Shifting a 32-bit value by 32 or more is undefined in C++, so 32 and 255 must be refused before
// the shift is used. 31 is still a valid shift but asks for 2 GiB alignment, which the entry's
// offset does not meet, hence the different error.
constexpr uint32_t kShiftField = 10;
// Offset plus size has to be checked without 32-bit wrapping. With a size of 0xFFFFFFF0 and an
// offset of, say, 0x40, the wrapped sum is 0x30, which would look as if it fitted.
constexpr uint32_t kSizeField = 12;

// Reads a 32-bit value at a byte position. The position must leave four bytes in the vector, as
// nothing checks it.
uint32_t Get(const std::vector<uint8_t>& bytes, uint32_t at)
{
    return ChunkFormat::ReadU32(bytes.data() + at);
}
// Overwrites four bytes in place, so the size of the archive stays the same and only the chosen
// field is wrong. Like Get, it does not check the position.
void Set(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value)
{
    ChunkFormat::WriteU32(value, bytes.data() + at);
}

/// Where a damaged archive must be refused.
enum EWhere
{
    EWhere_Attach,   ///< AttachImage of an image
    EWhere_Open,     ///< OpenStreamed of a streamed or packed file
    EWhere_Load,     ///< the file opens; LoadEntry of the named entry fails
};

// One kind of damage and the refusal it must cause. The damage is a plain function pointer, so the
// lambdas in the table cannot capture anything and must find what they change from the bytes
// alone.
struct DamageCase
{
    const char* m_name;
    EChunkLayout m_layout;
    void (*m_damage)(std::vector<uint8_t>&);
    EWhere m_where;
    EChunkArchiveError m_error;
    // Header and table errors belong to no single entry and use -1. When two blocks overlap, it is
    // the one whose offset was changed in these cases.
    int64_t m_entry;   ///< the entry the error names, or -1
};

// GoogleTest finds this by argument lookup and prints the name of a failing case instead of its
// raw bytes.
void PrintTo(const DamageCase& damage, std::ostream* out)
{
    *out << damage.m_name;
}

// Three entries, so that damage can hit the first, a middle or the last one, and neighbours exist
// for the overlap and order cases.
std::vector<EntrySpec> BaseEntries(EChunkLayout layout)
{
    if (layout == EChunkLayout_Packed)
    {
        // One entry for each pack form: 0 is compressed, 1 is a copy and 2 is stored. The load
        // cases pick their target by these numbers. The sizes matter too: the copy entry's 3000
        // bytes take 4096 in the file, while the stored entry's 2000 take 2048.
        return {
            {fourCC("GEPM"), 3, Text(9000, 1), "compressed", 4, EChunkPackForm_Compressed},
            {fourCC("OCGD"), 5, Noise(3000, 2), "copy", 4, EChunkPackForm_Copy},
            {fourCC("MDXB"), 9, Noise(2000, 3), "x", 4, EChunkPackForm_Stored},
        };
    }
    return {
        {fourCC("GEPM"), 3, Noise(100, 1), "alpha", 4},
        {fourCC("OCGD"), 5, Noise(3000, 2), "beta", 4},
        {fourCC("MDXB"), 9, Noise(500, 3), "gamma", 4},
    };
}

// The header cases change the total size at byte 4, the count at byte 8 and the version at byte
// 12. Huge counts test the size arithmetic: with 16-byte entries, 0x10000000 of them make exactly
// 2^32 bytes, which is 0 in 32 bits and would seem to fit. The offset 48 lies inside the table
// because header and entries take at least 16 bytes each, so three entries reach to byte 64 or
// beyond. Damage in one field can break several rules, so the expected error also fixes which
// check comes first.
const DamageCase kCases[] = {
    // Header and table.
    {"BadMagic", EChunkLayout_Image, [](auto& b) { b[0] = 'X'; }, EWhere_Attach, EChunkArchiveError_BadMagic, -1},
    {"VersionFour", EChunkLayout_Image, [](auto& b) { Set(b, 12, 4); }, EWhere_Attach, EChunkArchiveError_BadVersion,
     -1},
    {"VersionZero", EChunkLayout_Streamed, [](auto& b) { Set(b, 12, 0); }, EWhere_Open, EChunkArchiveError_BadVersion,
     -1},
    {"StreamedVersionTwo", EChunkLayout_Streamed, [](auto& b) { Set(b, 12, 2); }, EWhere_Open,
     EChunkArchiveError_UnsupportedVersion, -1},
    {"StreamedBadMagic", EChunkLayout_Packed, [](auto& b) { b[3] = 'G'; }, EWhere_Open, EChunkArchiveError_BadMagic,
     -1},
    {"HeaderCutShort", EChunkLayout_Image, [](auto& b) { b.resize(12); }, EWhere_Attach, EChunkArchiveError_TooSmall,
     -1},
    {"TableCutShort", EChunkLayout_Image, [](auto& b) { b.resize(24); }, EWhere_Attach,
     EChunkArchiveError_TableBeyondFile, -1},
    {"CountOfAllOnes", EChunkLayout_Image, [](auto& b) { Set(b, 8, 0xFFFFFFFFu); }, EWhere_Attach,
     EChunkArchiveError_TableBeyondFile, -1},
    {"CountOneTablePastTheImage", EChunkLayout_Image, [](auto& b) { Set(b, 8, uint32_t(b.size() / 16)); },
     EWhere_Attach, EChunkArchiveError_TableBeyondFile, -1},
    {"StreamedCountPastTheFile", EChunkLayout_Streamed, [](auto& b) { Set(b, 8, 0x10000000u); }, EWhere_Open,
     EChunkArchiveError_TableBeyondFile, -1},
    {"TotalSizePastTheImage", EChunkLayout_Image, [](auto& b) { Set(b, 4, uint32_t(b.size()) + 1); }, EWhere_Attach,
     EChunkArchiveError_TotalSizeBeyondFile, -1},
    {"StreamedTotalSizePastTheFile", EChunkLayout_Streamed, [](auto& b) { Set(b, 4, 0x7FFFFFFFu); }, EWhere_Open,
     EChunkArchiveError_TotalSizeBeyondFile, -1},
    // Entries.
    {"OffsetPastTheImage", EChunkLayout_Image,
     [](auto& b) { Set(b, EntryField(1, kOffsetField), uint32_t(b.size()) + 16); }, EWhere_Attach,
     EChunkArchiveError_EntryBeyondFile, 1},
    {"DataSizePastTheImage", EChunkLayout_Image,
     [](auto& b) { Set(b, EntryField(2, kSizeField), Get(b, EntryField(2, kSizeField)) + 4096); }, EWhere_Attach,
     EChunkArchiveError_EntryBeyondFile, 2},
    {"OffsetPlusSizeWrapsThirtyTwoBits", EChunkLayout_Image,
     [](auto& b) { Set(b, EntryField(0, kSizeField), 0xFFFFFFF0u); }, EWhere_Attach, EChunkArchiveError_EntryBeyondFile,
     0},
    {"NameLengthPastTheImage", EChunkLayout_Image, [](auto& b) { b[EntryField(2, kNameLengthField)] = 255; },
     EWhere_Attach, EChunkArchiveError_EntryBeyondFile, 2},
    {"ShiftOfThirtyTwo", EChunkLayout_Image, [](auto& b) { b[EntryField(1, kShiftField)] = 32; }, EWhere_Attach,
     EChunkArchiveError_AlignmentShift, 1},
    {"ShiftOf255", EChunkLayout_Streamed, [](auto& b) { b[EntryField(0, kShiftField)] = 255; }, EWhere_Open,
     EChunkArchiveError_AlignmentShift, 0},
    {"ShiftOfThirtyOneMisalignsTheEntry", EChunkLayout_Image, [](auto& b) { b[EntryField(0, kShiftField)] = 31; },
     EWhere_Attach, EChunkArchiveError_EntryMisaligned, 0},
    {"OffsetOffItsAlignment", EChunkLayout_Image,
     [](auto& b) { Set(b, EntryField(0, kOffsetField), Get(b, EntryField(0, kOffsetField)) + 4); }, EWhere_Attach,
     EChunkArchiveError_EntryMisaligned, 0},
    {"StreamedOffsetOffItsBlock", EChunkLayout_Streamed,
     [](auto& b) { Set(b, EntryField(1, kOffsetField), Get(b, EntryField(1, kOffsetField)) + 16); }, EWhere_Open,
     EChunkArchiveError_EntryMisaligned, 1},
    {"StreamedDataPastTheFile", EChunkLayout_Streamed,
     [](auto& b) { Set(b, EntryField(2, kSizeField), Get(b, EntryField(2, kSizeField)) + 8192); }, EWhere_Open,
     EChunkArchiveError_EntryBeyondFile, 2},
    // Blocks over the table or over each other: in place, their fix-ups would write through both.
    {"OffsetInsideTheTable", EChunkLayout_Image, [](auto& b) { Set(b, EntryField(0, kOffsetField), 48); },
     EWhere_Attach, EChunkArchiveError_EntryOverlaysTable, 0},
    {"OffsetOnTheHeader", EChunkLayout_Image, [](auto& b) { Set(b, EntryField(1, kOffsetField), 0); }, EWhere_Attach,
     EChunkArchiveError_EntryOverlaysTable, 1},
    {"StreamedOffsetOnTheHeader", EChunkLayout_Streamed, [](auto& b) { Set(b, EntryField(0, kOffsetField), 0); },
     EWhere_Open, EChunkArchiveError_EntryOverlaysTable, 0},
    {"PackedOffsetOnTheHeader", EChunkLayout_Packed, [](auto& b) { Set(b, EntryField(0, kOffsetField), 0); },
     EWhere_Open, EChunkArchiveError_EntryOverlaysTable, 0},
    {"TwoBlocksAtOneOffset", EChunkLayout_Image,
     [](auto& b) { Set(b, EntryField(2, kOffsetField), Get(b, EntryField(1, kOffsetField))); }, EWhere_Attach,
     EChunkArchiveError_EntriesOverlap, 2},
    {"BlockStartsInsideAnEarlierOne", EChunkLayout_Image,
     [](auto& b) { Set(b, EntryField(2, kOffsetField), Get(b, EntryField(2, kOffsetField)) - 16); }, EWhere_Attach,
     EChunkArchiveError_EntriesOverlap, 2},
    {"BlockListedFirstLiesInsideALaterOne", EChunkLayout_Image,
     [](auto& b) { Set(b, EntryField(0, kOffsetField), Get(b, EntryField(1, kOffsetField)) + 64); }, EWhere_Attach,
     EChunkArchiveError_EntriesOverlap, 0},
    {"StreamedTwoBlocksAtOneOffset", EChunkLayout_Streamed,
     [](auto& b) { Set(b, EntryField(2, kOffsetField), Get(b, EntryField(1, kOffsetField))); }, EWhere_Open,
     EChunkArchiveError_EntriesOverlap, 2},
    // Packed entries.
    {"PackedOffsetOffItsBlock", EChunkLayout_Packed,
     [](auto& b) { Set(b, EntryField(1, kOffsetField), Get(b, EntryField(1, kOffsetField)) + 16); }, EWhere_Open,
     EChunkArchiveError_EntryMisaligned, 1},
    {"PackedEntriesOutOfOrder", EChunkLayout_Packed,
     [](auto& b) { Set(b, EntryField(2, kOffsetField), Get(b, EntryField(1, kOffsetField)) - 2048); }, EWhere_Open,
     EChunkArchiveError_EntriesOutOfOrder, 2},
    {"PackedOffsetPastTheFile", EChunkLayout_Packed, [](auto& b) { Set(b, EntryField(2, kOffsetField), 0x40000000u); },
     EWhere_Open, EChunkArchiveError_PackedSpanTooLong, 1},
    // The copy entry keeps 4096 bytes in the file but would now get a 2048-byte buffer.
    {"PackedSpanLongerThanItsBuffer", EChunkLayout_Packed, [](auto& b) { Set(b, EntryField(1, kSizeField), 100); },
     EWhere_Open, EChunkArchiveError_PackedSpanTooLong, 1},
    {"PackedStreamDamaged", EChunkLayout_Packed,
     [](auto& b)
     {
         // Starts after the length word at byte 8 of the block. The length stays believable, so
         // the failure has to come from decoding the data and not from the length check.
         const uint32_t at = Get(b, EntryField(0, kOffsetField)) + 12;
         // Writes without a bounds check, so the compressed block and what follows it must supply
         // at least 612 bytes from the block's start.
         for (uint32_t i = at; i < at + 600; ++i)
             b[i] = 0xFF;
     },
     EWhere_Load, EChunkArchiveError_PackedBlockDamaged, 0},
    {"PackedBlockLengthPastItsBytes", EChunkLayout_Packed,
     [](auto& b) { Set(b, Get(b, EntryField(0, kOffsetField)) + 8, 0x00100000u); }, EWhere_Load,
     EChunkArchiveError_PackedBlockShort, 0},
    // The copy block claims the entry's stored size but its block length holds 16 bytes less.
    {"PackedCopyBlockLengthDisagrees", EChunkLayout_Packed,
     [](auto& b)
     {
         // The block's length word sits 8 bytes into the block, not in the table, so opening the
         // file does not notice the change and only loading does.
         const uint32_t at = Get(b, EntryField(1, kOffsetField)) + 8;
         // Making the length smaller keeps it within the bytes the file holds. The block is
         // therefore not short, and the only thing wrong is that it disagrees with its entry.
         Set(b, at, Get(b, at) - 16);
     },
     EWhere_Load, EChunkArchiveError_CopyLengthMismatch, 1},
    // A sound copy block of 3000 data bytes under an entry that now claims 2900.
    {"PackedCopyBlockOfAnotherLength", EChunkLayout_Packed, [](auto& b) { Set(b, EntryField(1, kSizeField), 2900); },
     EWhere_Load, EChunkArchiveError_CopyLengthMismatch, 1},
    // The stored entry now claims 4000 data bytes: a 4096-byte buffer, but only 2048 bytes in the file.
    {"PackedStoredBlockShorterThanItsEntry", EChunkLayout_Packed,
     [](auto& b) { Set(b, EntryField(2, kSizeField), 4000); }, EWhere_Load, EChunkArchiveError_PackedBlockShort, 2},
};

class ChunkArchiveDamage : public ::testing::TestWithParam<DamageCase>
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no case runs on a file
    // system that is not ready.
    void SetUp() override { ASSERT_TRUE(m_scope.IsReady()); }

    FileSystemTestScope m_scope{EPlatformBackend_Null};
};
} // namespace

TEST_P(ChunkArchiveDamage, IsRefusedWithItsReasonAndNothingOutsideIsTouched)
{
    const DamageCase& damage = GetParam();
    // Built anew for each case, so damage does not carry over from one to the next.
    auto bytes = Write(damage.m_layout, BaseEntries(damage.m_layout));
    damage.m_damage(bytes);

    ChunkArchive archive;
    if (damage.m_where == EWhere_Attach)
    {
        // An exactly sized copy, so that any read past the image shows under the address sanitiser.
        std::vector<uint8_t> image(bytes);
        EXPECT_FALSE(archive.AttachImage(image.data(), image.size()));
        // A refused image must leave the archive closed and empty, not half attached with entries
        // a caller could ask for.
        EXPECT_FALSE(archive.IsOpen());
        EXPECT_EQ(archive.EntryCount(), 0u);
    }
    else
    {
        m_scope.Put("DAMAGED.CHK", bytes);
        const bool opened = archive.OpenStreamed("DAMAGED.CHK");
        // The open result is judged by stage: a load case needs the damaged file to open, because
        // its fault lies in the block and not in the table.
        if (damage.m_where == EWhere_Open)
        {
            EXPECT_FALSE(opened);
            EXPECT_FALSE(archive.IsOpen());
            EXPECT_FALSE(FileSlotTable::Instance().IsMade());   // the slot was given back
        }
        else
        {
            ASSERT_TRUE(opened) << ChunkArchiveErrorText(archive.LastError());
            // The cast is valid because the load cases all name a real entry; -1 would turn into
            // 0xFFFFFFFF.
            const uint32_t index = uint32_t(damage.m_entry);
            // Sized by the archive's own answer, which comes from the damaged table. For the
            // stored entry claiming 4000 bytes that is 4096, although the file has only 2048 to
            // give.
            GuardedBuffer buffer(archive.EntryBufferSize(index));
            EXPECT_EQ(archive.LoadEntry(index, buffer.Data(), uint32_t(buffer.Size()), true), nullptr);
            // A failed load must not leave the entry marked as loaded, or later callers would read
            // a partly filled buffer.
            EXPECT_EQ(archive.EntryData(index), nullptr);
            // Broken lengths or packed data may spoil the buffer's contents, but must not cause
            // writes outside it.
            EXPECT_TRUE(buffer.GuardsIntact());
        }
    }
    // Checked for all three stages, and after the calls above, so asking for the count or the
    // entry data must not clear the recorded error.
    EXPECT_EQ(archive.LastError(), damage.m_error) << ChunkArchiveErrorText(archive.LastError());
    EXPECT_EQ(archive.LastErrorEntry(), damage.m_entry);
}

// The case name becomes the test's suffix, so it has to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Archives, ChunkArchiveDamage, ::testing::ValuesIn(kCases),
                         [](const auto& entry) { return std::string(entry.param.m_name); });

