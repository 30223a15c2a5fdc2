#include "core/files/Lzrw3aCodec.h"
#include "core/files/Lzrw3aPacker.h"
#include "tests/core/files/Lzrw3aTestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace Lzrw3aTest;

namespace
{
struct ExpandResult
{
    bool m_ok = false;
    ELzrwError m_error = ELzrwError_None;
    std::vector<uint8_t> m_bytes;
    bool m_guardsIntact = false;
};

/// Expands into a separate guarded buffer of the given capacity.
ExpandResult ExpandApart(const std::vector<uint8_t>& block, size_t capacity)
{
    auto codec = std::make_unique<LzrwCodec>();
    GuardedBuffer destination(capacity);
    ExpandResult result;
    uint32_t length = 0;
    result.m_ok = codec->Expand(block.data(), block.size(), destination.Data(), capacity, length);
    result.m_error = codec->GetError();
    result.m_bytes.assign(destination.Data(), destination.Data() + length);
    result.m_guardsIntact = destination.GuardsIntact();
    return result;
}

/// Copies the block `offset` bytes into a guarded buffer and expands it in place to the
/// buffer's start, with the given destination capacity.
ExpandResult ExpandAtOffset(const std::vector<uint8_t>& block, size_t offset, size_t capacity)
{
    auto codec = std::make_unique<LzrwCodec>();
    GuardedBuffer buffer(std::max(capacity, offset + block.size()));
    if (!block.empty())
        std::memcpy(buffer.Data() + offset, block.data(), block.size());
    ExpandResult result;
    uint32_t length = 0;
    result.m_ok = codec->ExpandInPlace(buffer.Data() + offset, block.size(), buffer.Data(), capacity, length);
    result.m_error = codec->GetError();
    result.m_bytes.assign(buffer.Data(), buffer.Data() + length);
    result.m_guardsIntact = buffer.GuardsIntact();
    return result;
}

int64_t OffsetNeeded(const std::vector<uint8_t>& block)
{
    auto codec = std::make_unique<LzrwCodec>();
    LzrwBlockHeader header;
    EXPECT_EQ(Lzrw3a::ReadBlockHeader(block.data(), block.size(), header), ELzrwError_None);
    std::vector<uint8_t> scratch(header.m_uncompressedLength);
    return codec->InPlaceOffsetNeeded(block.data(), block.size(), scratch.data(), scratch.size());
}

/// A compressed block assembled by hand: header then stream.
std::vector<uint8_t> CompressedBlock(uint32_t uncompressedLength, const std::vector<uint8_t>& stream)
{
    std::vector<uint8_t> block(Lzrw3a::kHeaderBytes);
    Lzrw3a::WriteBlockHeader({ELzrwForm_Compressed, uncompressedLength, uint32_t(block.size() + stream.size())},
                             block.data());
    block.insert(block.end(), stream.begin(), stream.end());
    return block;
}

std::vector<uint8_t> AsciiBytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

/// The two bytes of a copy item.
std::vector<uint8_t> CopyItem(uint32_t index, uint32_t length)
{
    return {uint8_t(((index >> 8) << 4) | (length - 3)), uint8_t(index & 0xFF)};
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
}

// ---------------------------------------------------------------------------------------------
// The hash: its set for known strings, including keys whose product overflows 31 bits.

TEST(Lzrw3aHash, SelectsTheSetFromBitsFourToElevenOfTheProduct)
{
    const struct
    {
        uint8_t m_bytes[3];
        uint32_t m_set;
    } cases[] = {
        {{'1', '2', '3'}, 240},
        {{'a', 'b', 'c'}, 189},
        {{0, 0, 0}, 0},
        {{0xFF, 0xFF, 0xFF}, 121}, // 40543 * 0xF00F = 2,491,570,065: past the signed range
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lzrw3a::HashSet(c.m_bytes), c.m_set) << int(c.m_bytes[0]);
}

// ---------------------------------------------------------------------------------------------
// Round trips over data kinds and sizes: the raw compressed form out of place, and the packed
// block (whichever form the packer chose) in place at the tail of a buffer of its source's size.

class Lzrw3aRoundTrip : public testing::TestWithParam<std::tuple<EDataKind, uint32_t>>
{
};

TEST_P(Lzrw3aRoundTrip, ExpandsToTheSourceInAndOutOfPlace)
{
    const auto [kind, size] = GetParam();
    const std::vector<uint8_t> source = MakeData(kind, size);

    const std::vector<uint8_t> compressed = PackCompressed(source);
    ASSERT_GE(compressed.size(), Lzrw3a::kHeaderBytes);
    const ExpandResult apart = ExpandApart(compressed, source.size());
    ASSERT_TRUE(apart.m_ok) << LzrwErrorText(apart.m_error);
    EXPECT_EQ(apart.m_bytes, source);
    EXPECT_TRUE(apart.m_guardsIntact);

    const std::vector<uint8_t> packed = Pack(source);
    const size_t bufferSize = std::max(source.size(), packed.size());
    const ExpandResult inPlace = ExpandAtOffset(packed, bufferSize - packed.size(), bufferSize);
    ASSERT_TRUE(inPlace.m_ok) << LzrwErrorText(inPlace.m_error);
    EXPECT_EQ(inPlace.m_bytes, source);
    EXPECT_TRUE(inPlace.m_guardsIntact);

    // Random data is left in the copy form; larger data that compresses is packed compressed.
    if (kind == EDataKind_Random)
    {
        EXPECT_EQ(packed[0], ELzrwForm_Copy);
    }
    else if (size >= 4096)
    {
        EXPECT_EQ(packed[0], ELzrwForm_Compressed);
    }
}

INSTANTIATE_TEST_SUITE_P(KindsAndSizes, Lzrw3aRoundTrip,
                         testing::Combine(testing::Values(EDataKind_Random, EDataKind_Zero, EDataKind_Text,
                                                          EDataKind_Repetitive),
                                          testing::Values(0u, 1u, 2u, 3u, 4u, 17u, 18u, 19u, 64u, 100u, 4096u,
                                                          64767u, 64768u, 64769u, 150000u, 300001u)),
                         [](const testing::TestParamInfo<Lzrw3aRoundTrip::ParamType>& entry) {
                             return std::string(DataKindName(std::get<0>(entry.param))) + "_" +
                                    std::to_string(std::get<1>(entry.param));
                         });

// ---------------------------------------------------------------------------------------------
// Streams longer than one staging buffer: in place gives the same bytes as apart, also when a
// control word or a copy item straddles a piece boundary (multiples of 64,736 stream bytes).

namespace
{
struct StreamStraddles
{
    bool m_controlWord = false;
    bool m_copyItem = false;
};

/// Walks a well-formed stream and notes which kinds of element cross a piece boundary.
StreamStraddles FindStraddles(const std::vector<uint8_t>& block)
{
    StreamStraddles found;
    const uint8_t* stream = block.data() + Lzrw3a::kHeaderBytes;
    const size_t length = block.size() - Lzrw3a::kHeaderBytes;
    auto crosses = [](size_t start, size_t end) {
        const size_t boundary = (start / LzrwCodec::kPieceStepBytes + 1) * LzrwCodec::kPieceStepBytes;
        return start < boundary && boundary < end;
    };
    uint32_t control = 1;
    for (size_t at = 0; at < length;)
    {
        if (control == 1)
        {
            found.m_controlWord |= crosses(at, at + 2);
            control = 0x10000u | stream[at] | (uint32_t(stream[at + 1]) << 8);
            at += 2;
        }
        if (control & 1)
        {
            found.m_copyItem |= crosses(at, at + 2);
            at += 2;
        }
        else
            ++at;
        control >>= 1;
    }
    return found;
}
}

TEST(Lzrw3aInPlace, LongStreamsExpandAsApartAcrossPieceBoundaries)
{
    StreamStraddles seen;
    for (uint32_t seed = 1; seed <= 60 && !(seen.m_controlWord && seen.m_copyItem); ++seed)
    {
        // Text of varying length moves the items against the boundaries from seed to seed.
        const std::vector<uint8_t> source = TextBytes(300000 + seed * 37, seed);
        const std::vector<uint8_t> block = PackCompressed(source);
        ASSERT_GT(block.size() - Lzrw3a::kHeaderBytes, LzrwCodec::kStagingBytes);
        const StreamStraddles straddles = FindStraddles(block);
        seen.m_controlWord |= straddles.m_controlWord;
        seen.m_copyItem |= straddles.m_copyItem;

        const ExpandResult apart = ExpandApart(block, source.size());
        ASSERT_TRUE(apart.m_ok) << LzrwErrorText(apart.m_error);
        const int64_t needed = OffsetNeeded(block);
        ASSERT_GE(needed, 0);
        const ExpandResult inPlace = ExpandAtOffset(block, size_t(needed), source.size());
        ASSERT_TRUE(inPlace.m_ok) << "seed " << seed << ": " << LzrwErrorText(inPlace.m_error);
        EXPECT_EQ(inPlace.m_bytes, apart.m_bytes) << "seed " << seed;
        EXPECT_EQ(inPlace.m_bytes, source) << "seed " << seed;
        EXPECT_TRUE(inPlace.m_guardsIntact);
    }
    EXPECT_TRUE(seen.m_controlWord) << "no control word crossed a piece boundary";
    EXPECT_TRUE(seen.m_copyItem) << "no copy item crossed a piece boundary";
}

TEST(Lzrw3aInPlace, AllLiteralStreamOverSeveralPiecesExpandsAsApart)
{
    // Random data makes a stream longer than its source: the block lies past the output's end,
    // in the same buffer, and every one of several pieces is staged and decoded.
    const std::vector<uint8_t> source = RandomBytes(4 * LzrwCodec::kStagingBytes + 123, 3);
    const std::vector<uint8_t> block = PackCompressed(source);
    ASSERT_GT(block.size(), source.size());
    const ExpandResult inPlace = ExpandAtOffset(block, 0, block.size());
    ASSERT_TRUE(inPlace.m_ok) << LzrwErrorText(inPlace.m_error);
    EXPECT_EQ(inPlace.m_bytes, source);
    EXPECT_TRUE(inPlace.m_guardsIntact);
}

// The output of one piece may not run over stream bytes that have not been staged yet. Zeros
// compress so well that the first piece's output passes the third piece's stream bytes.
class Lzrw3aOvertaking : public testing::Test
{
protected:
    static std::vector<uint8_t> ZerosThenRandom()
    {
        std::vector<uint8_t> source(100000, 0);
        const std::vector<uint8_t> tail = RandomBytes(600000, 11);
        source.insert(source.end(), tail.begin(), tail.end());
        return source;
    }
};

TEST_F(Lzrw3aOvertaking, ExpanderRefusesABlockThatWouldOverwriteUnreadStream)
{
    const std::vector<uint8_t> source = ZerosThenRandom();
    const std::vector<uint8_t> block = PackCompressed(source);
    ASSERT_LT(block.size(), source.size()); // it does compress
    const ExpandResult inPlace = ExpandAtOffset(block, source.size() - block.size(), source.size());
    EXPECT_FALSE(inPlace.m_ok);
    EXPECT_EQ(inPlace.m_error, ELzrwError_InPlaceOvertaken);
    EXPECT_TRUE(inPlace.m_guardsIntact);
}

TEST_F(Lzrw3aOvertaking, PackerLeavesSuchDataInAFormThatExpandsInPlace)
{
    const std::vector<uint8_t> source = ZerosThenRandom();
    const std::vector<uint8_t> block = Pack(source);
    const size_t bufferSize = std::max(source.size(), block.size());
    const ExpandResult inPlace = ExpandAtOffset(block, bufferSize - block.size(), bufferSize);
    ASSERT_TRUE(inPlace.m_ok) << LzrwErrorText(inPlace.m_error);
    EXPECT_EQ(inPlace.m_bytes, source);
}

TEST_F(Lzrw3aOvertaking, OffsetNeededIsExactlyTheClosestWorkingPlacement)
{
    const std::vector<uint8_t> source = ZerosThenRandom();
    const std::vector<uint8_t> block = PackCompressed(source);
    const int64_t needed = OffsetNeeded(block);
    ASSERT_GT(needed, int64_t(source.size() - block.size()));

    const ExpandResult atNeeded = ExpandAtOffset(block, size_t(needed), source.size());
    ASSERT_TRUE(atNeeded.m_ok) << LzrwErrorText(atNeeded.m_error);
    EXPECT_EQ(atNeeded.m_bytes, source);

    const ExpandResult closer = ExpandAtOffset(block, size_t(needed - 1), source.size());
    EXPECT_FALSE(closer.m_ok);
    EXPECT_EQ(closer.m_error, ELzrwError_InPlaceOvertaken);
    EXPECT_TRUE(closer.m_guardsIntact);
}

// ---------------------------------------------------------------------------------------------
// Hand-assembled blocks pin the expander's table handling.

TEST(Lzrw3aHandBlocks, CopyBeforeAnyLiteralReadsTheStartString)
{
    const struct
    {
        uint32_t m_index;
        uint32_t m_length;
        const char* m_expected;
    } cases[] = {
        {0x000, 3, "123"},
        {0xFFF, 18, "123456789012345678"},
        {0x5A7, 10, "1234567890"},
    };
    for (const auto& c : cases)
    {
        const auto block = CompressedBlock(c.m_length, Join({{0x01, 0x00}, CopyItem(c.m_index, c.m_length)}));
        const ExpandResult result = ExpandApart(block, c.m_length);
        ASSERT_TRUE(result.m_ok) << LzrwErrorText(result.m_error);
        EXPECT_EQ(result.m_bytes, AsciiBytes(c.m_expected)) << c.m_index;
    }
}

TEST(Lzrw3aHandBlocks, ReplacementCyclesThroughTheSixteenSlotsOfASet)
{
    // Seventeen copies into set 0 replace slots 0, 1 ... 15 and then slot 0 again.
    std::vector<uint8_t> stream = {0xFF, 0xFF};
    stream = Join({stream, CopyItem(0, 5)}); // "12345" at 0, enters slot 0
    for (int i = 0; i < 15; ++i)
        stream = Join({stream, CopyItem(15, 3)}); // "123" at 5 ... 47, enter slots 1-15
    stream = Join({stream, {0x07, 0x00}});
    stream = Join({stream, CopyItem(1, 6)});  // slot 1 (5): "123123" at 50, enters slot 0
    stream = Join({stream, CopyItem(0, 6)});  // slot 0 is now 50, not 0: "123123", not "123451"
    stream = Join({stream, CopyItem(15, 4)}); // slot 15 is 47: "1231", not the start string's "1234"
    std::string expected = "12345";
    for (int i = 0; i < 15; ++i)
        expected += "123";
    expected += "123123" "123123" "1231";

    const ExpandResult result = ExpandApart(CompressedBlock(uint32_t(expected.size()), stream), expected.size());
    ASSERT_TRUE(result.m_ok) << LzrwErrorText(result.m_error);
    EXPECT_EQ(result.m_bytes, AsciiBytes(expected));
}

TEST(Lzrw3aHandBlocks, DeferredLiteralsEnterTheTableOnceThreeBytesAreKnown)
{
    // Literals a b c d: c enters "abc" (slot 0 of its set), d enters "bcd" (slot 1). The copy
    // that follows enters the pending "cda" (slot 2) and "dab" (slot 3), then itself (slot 4).
    const auto set = [](const char* three) { return Lzrw3a::HashSet(reinterpret_cast<const uint8_t*>(three)); };
    const std::vector<uint8_t> stream = Join({
        {0x70, 0x00}, // items 0-3 literals, 4-6 copies
        AsciiBytes("abcd"),
        CopyItem(set("abc") * 16 + 0, 4), // "abcd"
        CopyItem(set("cda") * 16 + 2, 3), // "cda"
        CopyItem(set("bcd") * 16 + 1, 3), // "bcd"
    });
    const std::string expected = "abcdabcdcdabcd";
    const ExpandResult result = ExpandApart(CompressedBlock(uint32_t(expected.size()), stream), expected.size());
    ASSERT_TRUE(result.m_ok) << LzrwErrorText(result.m_error);
    EXPECT_EQ(result.m_bytes, AsciiBytes(expected));
}

TEST(Lzrw3aHandBlocks, OverlappingCopyRepeatsTheBytesItWrites)
{
    // "aba", then a copy of 12 from its start while only those 3 bytes are known: a run.
    const auto set = [](const char* three) { return Lzrw3a::HashSet(reinterpret_cast<const uint8_t*>(three)); };
    const std::vector<uint8_t> stream = Join({{0x08, 0x00}, AsciiBytes("aba"), CopyItem(set("aba") * 16 + 0, 12)});
    const ExpandResult result = ExpandApart(CompressedBlock(15, stream), 15);
    ASSERT_TRUE(result.m_ok) << LzrwErrorText(result.m_error);
    EXPECT_EQ(result.m_bytes, AsciiBytes("abaabaabaabaaba"));
}

// ---------------------------------------------------------------------------------------------
// The copy form.

TEST(Lzrw3aCopyForm, ExpandsToItsStoredBytesAlsoOverlappingTheDestination)
{
    for (uint32_t size : {0u, 1u, 40u, 70000u})
    {
        const std::vector<uint8_t> source = RandomBytes(size, size);
        std::vector<uint8_t> block(LzrwPacker::MaxBlockBytes(size));
        block.resize(LzrwPacker::PackCopy(source.data(), size, block.data(), block.size()));
        ASSERT_EQ(block.size(), size + Lzrw3a::kHeaderBytes);

        EXPECT_EQ(ExpandApart(block, size).m_bytes, source);
        // Block 5 bytes into the destination: source and destination overlap.
        const ExpandResult overlapping = ExpandAtOffset(block, 5, size);
        ASSERT_TRUE(overlapping.m_ok);
        EXPECT_EQ(overlapping.m_bytes, source) << size;
    }
}

// ---------------------------------------------------------------------------------------------
// Damaged blocks are refused with a reason, apart and in place, and nothing is written outside
// the destination.

namespace
{
struct DamagedCase
{
    const char* m_name;
    std::vector<uint8_t> m_block;
    uint32_t m_capacity;
    ELzrwError m_error;
};

std::vector<uint8_t> Header(uint8_t form, uint32_t uncompressed, uint32_t length)
{
    std::vector<uint8_t> block(Lzrw3a::kHeaderBytes);
    Lzrw3a::WriteBlockHeader({form, uncompressed, length}, block.data());
    return block;
}

std::vector<DamagedCase> DamagedCases()
{
    std::vector<DamagedCase> cases;
    cases.push_back({"Empty", {}, 16, ELzrwError_ShortBlock});
    cases.push_back({"ElevenBytes", std::vector<uint8_t>(11, 0), 16, ELzrwError_ShortBlock});
    auto unknownForm = Header(0, 0, 12);
    unknownForm[0] = 2;
    cases.push_back({"UnknownForm", unknownForm, 16, ELzrwError_UnknownForm});
    auto reserved = Header(0, 0, 12);
    reserved[2] = 1;
    cases.push_back({"ReservedByteSet", reserved, 16, ELzrwError_ReservedNotZero});
    cases.push_back({"BlockLengthUnderHeader", Header(0, 0, 11), 16, ELzrwError_BadBlockLength});
    cases.push_back({"BlockLengthPastBytes", Join({Header(1, 4, 20), AsciiBytes("abcd")}), 16, ELzrwError_BadBlockLength});
    cases.push_back({"CopyLengthMismatch", Join({Header(1, 5, 16), AsciiBytes("abcd")}), 16,
                     ELzrwError_CopyLengthMismatch});
    cases.push_back({"ImpossibleLength", CompressedBlock(1000, {0x00, 0x00, 'a'}), 2000, ELzrwError_ImpossibleLength});
    cases.push_back({"LongerThanDestination", CompressedBlock(3, {0x00, 0x00, 'a', 'b', 'c'}), 2,
                     ELzrwError_DestinationTooSmall});
    cases.push_back({"CutControlWord", CompressedBlock(1, {0x00}), 16, ELzrwError_StreamTruncated});
    cases.push_back({"ControlWordAlone", CompressedBlock(1, {0x00, 0x00}), 16, ELzrwError_StreamTruncated});
    cases.push_back({"CutCopyItem", CompressedBlock(3, {0x01, 0x00, 0x00}), 16, ELzrwError_StreamTruncated});
    cases.push_back({"LiteralsPastLength", CompressedBlock(2, {0x00, 0x00, 'a', 'b', 'c'}), 16,
                     ELzrwError_OutputOverrun});
    cases.push_back({"CopyPastLength", CompressedBlock(4, Join({{0x01, 0x00}, CopyItem(0, 5)})), 16,
                     ELzrwError_OutputOverrun});
    cases.push_back({"StreamEndsEarly", CompressedBlock(9, {0x00, 0x00, 'a', 'b'}), 16, ELzrwError_OutputShort});
    return cases;
}
}

class Lzrw3aDamaged : public testing::TestWithParam<DamagedCase>
{
};

TEST_P(Lzrw3aDamaged, IsRefusedWithItsReason)
{
    const DamagedCase& c = GetParam();
    const ExpandResult apart = ExpandApart(c.m_block, c.m_capacity);
    EXPECT_FALSE(apart.m_ok);
    EXPECT_EQ(apart.m_error, c.m_error) << LzrwErrorText(apart.m_error);
    EXPECT_TRUE(apart.m_guardsIntact);

    const ExpandResult inPlace = ExpandAtOffset(c.m_block, 0, c.m_capacity);
    EXPECT_FALSE(inPlace.m_ok);
    EXPECT_EQ(inPlace.m_error, c.m_error) << LzrwErrorText(inPlace.m_error);
    EXPECT_TRUE(inPlace.m_guardsIntact);
}

INSTANTIATE_TEST_SUITE_P(Blocks, Lzrw3aDamaged, testing::ValuesIn(DamagedCases()),
                         [](const testing::TestParamInfo<DamagedCase>& entry) { return entry.param.m_name; });

TEST(Lzrw3aDamaged, ATruncatedRealBlockIsRefused)
{
    const std::vector<uint8_t> source = TextBytes(5000, 4);
    std::vector<uint8_t> block = PackCompressed(source);
    // Keep the header's lengths, lose the last bytes: the header now points past the bytes held.
    block.resize(block.size() - 3);
    EXPECT_EQ(ExpandApart(block, source.size()).m_error, ELzrwError_BadBlockLength);
    // Shorten the block length too: the stream now ends before the uncompressed length.
    Lzrw3a::WriteBlockHeader({ELzrwForm_Compressed, uint32_t(source.size()), uint32_t(block.size())}, block.data());
    const ExpandResult result = ExpandApart(block, source.size());
    EXPECT_FALSE(result.m_ok);
    EXPECT_TRUE(result.m_error == ELzrwError_OutputShort || result.m_error == ELzrwError_StreamTruncated)
        << LzrwErrorText(result.m_error);
}

TEST(Lzrw3aDamaged, PieceWithoutABegunBlockIsRefused)
{
    auto codec = std::make_unique<LzrwCodec>();
    const uint8_t piece[4] = {0, 0, 'a', 'b'};
    uint32_t length = 99;
    EXPECT_EQ(codec->ExpandPiece(piece, sizeof(piece), length, true), -1);
    EXPECT_EQ(codec->GetError(), ELzrwError_NotStarted);
}
