/*
 * Pins the save header's byte layout, the reader's refusals, the location of the payload behind
 * the header, and the UTF-16/UTF-8 conversion of save texts. Headers come from BuildSaveHeader and
 * are checked at literal byte offsets before ReadSaveHeader sees them, so a mistake shared by
 * writer and reader cannot cancel out. The damage cases patch one word of a valid file and cut it
 * to a length, while the payload cases fill a SaveHeader record directly and skip parsing. Both
 * tables compare the exact result code, not just success or failure.
 */
#include "core/files/SaveHeader.h"
#include "core/files/SaveStorageText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Assembles the word from single bytes, lowest first, so the result does not depend on the host's
// byte order or on alignment. The caller must make sure that four bytes exist from the offset.
uint32_t WordAt(const uint8_t* bytes, size_t offset)
{
    return uint32_t(bytes[offset]) | (uint32_t(bytes[offset + 1]) << 8) | (uint32_t(bytes[offset + 2]) << 16) |
           (uint32_t(bytes[offset + 3]) << 24);
}

// The inverse of WordAt: the value 2 at offset 4 stores 02 00 00 00 in bytes 4 to 7. It overwrites
// in place and never grows the vector.
void PutWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[offset + i] = uint8_t(value >> (8 * i));
}

/// The UTF-16 text stored from a byte offset, read unit by unit up to a zero or `limit` units.
std::u16string TextAt(const uint8_t* bytes, size_t offset, size_t limit = SaveHeader::kTextUnits)
{
    std::u16string text;
    // The default limit is the whole field, so a text stored without a terminator comes back one
    // unit too long instead of passing unnoticed.
    for (size_t i = 0; i < limit; ++i)
    {
        const char16_t unit = char16_t(bytes[offset + 2 * i] | (bytes[offset + 2 * i + 1] << 8));
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

// The extra block size is only recorded in the header; no such block is appended. The trailing
// bytes are a nonzero filler, so ValidFile(0, 16) gives 8232 + 16 = 8248 bytes.
std::vector<uint8_t> ValidFile(uint32_t extraBlockSize, size_t trailingBytes)
{
    const SaveHeaderBytes header = BuildSaveHeader(u"Slot", u"Before the bridge", extraBlockSize);
    std::vector<uint8_t> file(header.begin(), header.end());
    file.resize(file.size() + trailingBytes, 0x5A);
    return file;
}
}  // namespace

TEST(SaveHeader, TheWriterPutsEveryFieldAtItsOffsetAndZerosTheRest)
{
    const std::u16string name = u"Stra\u00dfe \U0001F697";   // a character outside the BMP as a pair
    const SaveHeaderBytes bytes = BuildSaveHeader(name, u"Era: Then", 4321);

    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RGMH");
    EXPECT_EQ(WordAt(bytes.data(), 4), 1u);
    EXPECT_EQ(WordAt(bytes.data(), 8), 8232u);
    EXPECT_EQ(WordAt(bytes.data(), 12), 0u);
    EXPECT_EQ(WordAt(bytes.data(), 16), 0u);
    // A value unlike the other words, so that a field written to the wrong offset shows up.
    EXPECT_EQ(WordAt(bytes.data(), 20), 4321u);
    EXPECT_TRUE(std::equal(kSaveProductId.begin(), kSaveProductId.end(), bytes.begin() + 24));
    // Windows GUID layout: the first group is stored little-endian.
    EXPECT_EQ(WordAt(bytes.data(), 24), 0x8B02D043u);
    // The four text fields follow each other at 40, 2088, 4136 and 6184. Each takes 1024 units of
    // two bytes, and the last ends at 6184 + 2048 = 8232, the header size.
    EXPECT_EQ(TextAt(bytes.data(), 40), u"Tamsol : Pelorand");
    EXPECT_EQ(TextAt(bytes.data(), 2088), name);
    EXPECT_EQ(TextAt(bytes.data(), 4136), u"Era: Then");
    EXPECT_EQ(TextAt(bytes.data(), 6184), u"");

    // Every byte past the written texts is zero: nothing of the writer's memory leaks into a save.
    const size_t textEnds[][2] = {{40, 17}, {2088, name.size()}, {4136, 9}, {6184, 0}};
    // Lengths count UTF-16 units, not characters. The name has 9 units because the last character
    // is a surrogate pair, so its zeros must start at 2088 + 18 = 2106.
    for (const auto& [offset, length] : textEnds)
    {
        for (size_t at = offset + 2 * length; at < offset + 2 * SaveHeader::kTextUnits; ++at)
            ASSERT_EQ(bytes[at], 0) << "byte " << at;
    }

    SaveHeader header;
    ASSERT_EQ(ReadSaveHeader(bytes.data(), bytes.size(), header), ESaveHeaderResult_Ok);
    EXPECT_EQ(header.m_headerSize, 8232u);
    EXPECT_EQ(header.m_extraBlockSize, 4321u);
    EXPECT_EQ(header.m_productId, kSaveProductId);
    EXPECT_EQ(SaveHeaderText(header.m_title), u"Tamsol : Pelorand");
    EXPECT_EQ(SaveHeaderText(header.m_name), name);
    EXPECT_EQ(SaveHeaderText(header.m_description), u"Era: Then");
}

TEST(SaveHeader, LongTextsAreCutTo1023UnitsAndATerminator)
{
    const std::u16string description(1500, u'd');
    // 1024 units would fill the field exactly and leave no room for the terminator, which makes
    // this the shortest text that has to be cut.
    const std::u16string name(1024, u'n');
    const SaveHeaderBytes bytes = BuildSaveHeader(name, description, 0);
    EXPECT_EQ(TextAt(bytes.data(), 4136), std::u16string(1023, u'd'));
    EXPECT_EQ(TextAt(bytes.data(), 2088), std::u16string(1023, u'n'));
    // The word at byte 6180 holds unit 1022 in its low half and unit 1023 in its high half; the
    // shift leaves just the last unit.
    EXPECT_EQ(WordAt(bytes.data(), 4136 + 2 * 1022) >> 16, 0u) << "unit 1023 must be the terminator";

    // A text is taken up to its first zero, never beyond.
    const SaveHeaderBytes cut = BuildSaveHeader(std::u16string(u"abc\0def", 7), u"", 0);
    EXPECT_EQ(TextAt(cut.data(), 2088, 8), u"abc");
    // Byte 8 of the field is the low byte of unit 4, where the 'd' would land if the writer copied
    // all seven units.
    EXPECT_EQ(cut[2088 + 8], 0) << "the part after the zero was written";
}

TEST(SaveHeader, ATextWithoutTerminatorIsReadAsItsFirst1023Units)
{
    std::vector<uint8_t> file = ValidFile(0, 0);
    // Writing the low bytes is enough: the high bytes are already zero, since the stored
    // description is plain ASCII and the rest of the field is zeroed. Afterwards all 1024 units
    // are 'x'.
    for (size_t i = 0; i < SaveHeader::kTextUnits; ++i)
        file[4136 + 2 * i] = 'x';
    // The name field runs right into the description: it must not be read past its own end.
    for (size_t i = 0; i < SaveHeader::kTextUnits; ++i)
        file[2088 + 2 * i] = 'y';
    SaveHeader header;
    ASSERT_EQ(ReadSaveHeader(file.data(), file.size(), header), ESaveHeaderResult_Ok);
    // The last unit does not count as text even when it is not zero, hence 1023 and not 1024.
    EXPECT_EQ(SaveHeaderText(header.m_description), std::u16string(1023, u'x'));
    EXPECT_EQ(SaveHeaderText(header.m_name), std::u16string(1023, u'y'));
}

struct DamagedHeaderCase
{
    const char* m_name;
    size_t m_length;                 ///< bytes of the valid file given to the reader
    // Every case patches a word. Those that test only the length write the correct magic over
    // itself, which leaves the file valid.
    size_t m_patchOffset;
    uint32_t m_patchWord;
    ESaveHeaderResult m_expected;
};

class SaveHeaderDamageTest : public ::testing::TestWithParam<DamagedHeaderCase>
{
};

TEST_P(SaveHeaderDamageTest, IsRefusedWithItsReason)
{
    const DamagedHeaderCase& damage = GetParam();
    std::vector<uint8_t> file = ValidFile(0, 16);
    PutWord(file, damage.m_patchOffset, damage.m_patchWord);
    SaveHeader header;
    // A marker that the valid file does not contain (its extra block size is 0), so a reader that
    // fills the record before refusing is caught.
    header.m_extraBlockSize = 77;
    // The bytes are copied so that ASan sees any read past the given length.
    const std::vector<uint8_t> given(file.begin(), file.begin() + std::ptrdiff_t(damage.m_length));
    EXPECT_EQ(ReadSaveHeader(given.data(), given.size(), header), damage.m_expected);
    if (damage.m_expected != ESaveHeaderResult_Ok)
    {
        EXPECT_EQ(header.m_extraBlockSize, 77u) << "a refused header must leave the record alone";
    }
    // Each result used in the table, Ok included, needs its own description and must not reach the
    // fallback text.
    EXPECT_STRNE(DescribeSaveHeaderResult(damage.m_expected), "unknown result");
}

// Length 8248 is the full file, so the cases using it fail on the patched word alone; 8231 and
// 8232 sit on either side of the length limit. The generated names may contain only letters,
// digits and underscores, and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveHeaderDamageTest,
    ::testing::Values(DamagedHeaderCase{"Empty", 0, 0, fourCC("RGMH"), ESaveHeaderResult_Short},
                      DamagedHeaderCase{"HundredBytes", 100, 0, fourCC("RGMH"), ESaveHeaderResult_Short},
                      DamagedHeaderCase{"OneByteShort", 8231, 0, fourCC("RGMH"), ESaveHeaderResult_Short},
                      DamagedHeaderCase{"ExactlyTheHeader", 8232, 0, fourCC("RGMH"), ESaveHeaderResult_Ok},
                      DamagedHeaderCase{"MagicOfOtherCase", 8248, 0, fourCC("RGMh"), ESaveHeaderResult_WrongMagic},
                      DamagedHeaderCase{"MagicReversed", 8248, 0, fourCC("HMGR"), ESaveHeaderResult_WrongMagic},
                      DamagedHeaderCase{"VersionZero", 8248, 4, 0, ESaveHeaderResult_WrongVersion},
                      DamagedHeaderCase{"VersionTwo", 8248, 4, 2, ESaveHeaderResult_WrongVersion},
                      DamagedHeaderCase{"VersionBigEndian", 8248, 4, 0x01000000, ESaveHeaderResult_WrongVersion},
                      // Fields other than magic and version are taken as they stand.
                      DamagedHeaderCase{"OtherHeaderSize", 8248, 8, 100, ESaveHeaderResult_Ok},
                      DamagedHeaderCase{"ReservedSet", 8248, 16, 0xFFFFFFFF, ESaveHeaderResult_Ok}),
    [](const ::testing::TestParamInfo<DamagedHeaderCase>& entry) { return std::string(entry.param.m_name); });

struct PayloadCase
{
    const char* m_name;
    uint32_t m_headerSize;
    uint32_t m_reservedBlockSize;
    uint32_t m_extraBlockSize;
    uint64_t m_fileSize;
    ESaveHeaderResult m_expected;
    // Expected offset and size count only when the result is Ok; refused cases carry zeros that
    // nothing compares.
    uint64_t m_offset;
    uint64_t m_size;
};

class SavePayloadTest : public ::testing::TestWithParam<PayloadCase>
{
};

TEST_P(SavePayloadTest, LiesAfterTheBlocksOrIsRefused)
{
    const PayloadCase& c = GetParam();
    SaveHeader header;
    header.m_headerSize = c.m_headerSize;
    header.m_reservedBlockSize = c.m_reservedBlockSize;
    header.m_extraBlockSize = c.m_extraBlockSize;
    // Starts at nonzero values so that a success which leaves the span unset fails, even for the
    // empty payload, whose expected size is 0.
    SavePayloadSpan span{1, 1};
    ASSERT_EQ(LocateSavePayload(header, c.m_fileSize, span), c.m_expected);
    if (c.m_expected == ESaveHeaderResult_Ok)
    {
        EXPECT_EQ(span.m_offset, c.m_offset);
        EXPECT_EQ(span.m_size, c.m_size);
    }
}

// The offset is the sum of the three sizes, and the payload is what remains of the file: 8232 + 0
// + 5000 = 13232, and 20000 - 13232 = 6768. In AllSizesHuge the true sum is 0x2FFFFFFFD, one byte
// past the file's end, whereas a 32-bit sum would wrap to 0xFFFFFFFD and seem to fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, SavePayloadTest,
    ::testing::Values(PayloadCase{"PictureAndProfile", 8232, 0, 5000, 20000, ESaveHeaderResult_Ok, 13232, 6768},
                      PayloadCase{"EmptyPayload", 8232, 0, 100, 8332, ESaveHeaderResult_Ok, 8332, 0},
                      PayloadCase{"ExtraBlockOneBytePastTheEnd", 8232, 0, 101, 8332, ESaveHeaderResult_PayloadOutside, 0, 0},
                      // Without the check the payload size would wrap to nearly 4 GiB.
                      PayloadCase{"ExtraBlockHuge", 8232, 0, 0xFFFFFFF0, 9000, ESaveHeaderResult_PayloadOutside, 0, 0},
                      // Three sizes near 4 GiB must not wrap back into the file.
                      PayloadCase{"AllSizesHuge", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x2FFFFFFFCull,
                                  ESaveHeaderResult_PayloadOutside, 0, 0},
                      PayloadCase{"ReservedBlockCounted", 8232, 16, 0, 8300, ESaveHeaderResult_Ok, 8248, 52},
                      PayloadCase{"HeaderSizeAsStored", 8000, 0, 0, 8300, ESaveHeaderResult_Ok, 8000, 300}),
    [](const ::testing::TestParamInfo<PayloadCase>& entry) { return std::string(entry.param.m_name); });

// Malformed input is replaced, never dropped and never a reason to fail. In the UTF-8 sample each
// bad byte yields its own U+FFFD: two for the overlong pair, three for the encoded surrogate, two
// for the cut sequence. The valid letters between them survive.
TEST(SaveStorageText, ConvertsBetweenUtf16AndUtf8ReplacingWhatCannotBeConverted)
{
    const std::u16string text = u"Stra\u00dfe \u65e5\U0001F697";
    // The expected literal is split after \x9F because a hex escape takes in every hex digit that
    // follows, and the 'e' would become part of it.
    EXPECT_EQ(SaveTextToUtf8(text), "Stra\xC3\x9F" "e \xE6\x97\xA5\xF0\x9F\x9A\x97");
    EXPECT_EQ(SaveTextFromUtf8(SaveTextToUtf8(text)), text);

    // Unpaired surrogates (a high one at the end, a lone low one) each become U+FFFD.
    EXPECT_EQ(SaveTextToUtf8(std::u16string{u'a', char16_t(0xDC00), u'b', char16_t(0xD800)}),
              "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
    // Stray continuation bytes, an overlong '/', an encoded surrogate and a cut sequence.
    EXPECT_EQ(SaveTextFromUtf8("\x80x\xC0\xAFy\xED\xA0\x80z\xE6\x97"),
              u"\uFFFDx\uFFFD\uFFFDy\uFFFD\uFFFD\uFFFDz\uFFFD\uFFFD");
}
