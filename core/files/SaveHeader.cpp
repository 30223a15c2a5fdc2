/*
 * Reads, validates and builds the fixed header of a save file, and works out where the payload
 * behind it lies. Reading checks just length, magic and version and copies the other fields as
 * found; the full file check adds the tests on sizes and texts and hands out results once
 * everything has passed. Building goes the other way, starting from a zeroed array and writing
 * fields at the same offsets. Numbers and text units are stored low byte first, independent of the
 * host.
 */
#include "core/files/SaveHeader.h"

#include "core/files/SaveStorageText.h"

#include <algorithm>

namespace
{
// Does no bounds check; the caller must have made sure that four bytes exist at the offset.
uint32_t ReadWord(const uint8_t* bytes, size_t offset)
{
    return uint32_t(bytes[offset]) | (uint32_t(bytes[offset + 1]) << 8) | (uint32_t(bytes[offset + 2]) << 16) |
           (uint32_t(bytes[offset + 3]) << 24);
}

void WriteWord(SaveHeaderBytes& bytes, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[offset + i] = uint8_t(value >> (8 * i));
}

void ReadText(const uint8_t* bytes, size_t offset, SaveHeader::Text& out)
{
    // Takes all 1024 units, zeros and whatever follows them included, so a missing terminator can
    // still be detected later.
    for (size_t i = 0; i < SaveHeader::kTextUnits; ++i)
        out[i] = char16_t(bytes[offset + 2 * i] | (bytes[offset + 2 * i + 1] << 8));
}

/// Writes up to 1023 units of the text (to its first zero); the field is already zero.
void WriteText(SaveHeaderBytes& bytes, size_t offset, std::u16string_view text)
{
    // Cutting at 1023 units leaves the field's last unit untouched, and its zero is the
    // terminator.
    const std::u16string_view kept = SaveTextUntilTerminator(text).substr(0, SaveHeader::kTextMaxLength);
    for (size_t i = 0; i < kept.size(); ++i)
    {
        bytes[offset + 2 * i] = uint8_t(kept[i]);
        bytes[offset + 2 * i + 1] = uint8_t(kept[i] >> 8);
    }
}
}  // namespace

ESaveHeaderResult ReadSaveHeader(const uint8_t* bytes, size_t length, SaveHeader& out)
{
    // Every offset read below lies within these 8232 bytes, so this is the one length test needed.
    if (bytes == nullptr || length < SaveHeader::kSize)
        return ESaveHeaderResult_Short;
    // Tested before the version, so a foreign file is reported as no save rather than as a save of
    // an unknown version.
    if (ReadWord(bytes, SaveHeader::kMagicOffset) != SaveHeader::kMagic)
        return ESaveHeaderResult_WrongMagic;
    if (ReadWord(bytes, SaveHeader::kVersionOffset) != SaveHeader::kVersion)
        return ESaveHeaderResult_WrongVersion;

    // Nothing can fail from here on, so out is never left half filled.
    out.m_magic = SaveHeader::kMagic;
    out.m_version = SaveHeader::kVersion;
    out.m_headerSize = ReadWord(bytes, SaveHeader::kHeaderSizeOffset);
    out.m_reservedBlockSize = ReadWord(bytes, SaveHeader::kReservedBlockSizeOffset);
    out.m_reserved = ReadWord(bytes, SaveHeader::kReservedOffset);
    out.m_extraBlockSize = ReadWord(bytes, SaveHeader::kExtraBlockSizeOffset);
    std::copy_n(bytes + SaveHeader::kProductIdOffset, SaveHeader::kProductIdBytes, out.m_productId.begin());
    ReadText(bytes, SaveHeader::kTitleOffset, out.m_title);
    ReadText(bytes, SaveHeader::kNameOffset, out.m_name);
    ReadText(bytes, SaveHeader::kDescriptionOffset, out.m_description);
    ReadText(bytes, SaveHeader::kFourthTextOffset, out.m_fourthText);
    return ESaveHeaderResult_Ok;
}

ESaveHeaderResult LocateSavePayload(const SaveHeader& header, uint64_t fileSize, SavePayloadSpan& out)
{
    // Three 32-bit sizes cannot overflow 64 bits; the header's own size field is what the
    // payload offset is counted from, as every writer of the format has done.
    const uint64_t offset =
        uint64_t(header.m_headerSize) + uint64_t(header.m_reservedBlockSize) + uint64_t(header.m_extraBlockSize);
    // An offset equal to the file size is accepted and gives an empty payload.
    if (offset > fileSize)
        return ESaveHeaderResult_PayloadOutside;
    out.m_offset = offset;
    // Cannot wrap after the test above. With a header of 8232, no reserved block and an extra
    // block of 100, a file of 10000 bytes has its payload at 8332 with 1668 bytes.
    out.m_size = fileSize - offset;
    return ESaveHeaderResult_Ok;
}

ESaveHeaderResult CheckSaveFile(const uint8_t* bytes, size_t length, uint64_t fileSize, SaveHeader& header,
                                SavePayloadSpan& payload)
{
    // Works on a local copy, because the later tests can still fail and the caller's header must
    // then stay unchanged.
    SaveHeader read;
    ESaveHeaderResult result = ReadSaveHeader(bytes, length, read);
    if (result != ESaveHeaderResult_Ok)
        return result;
    // The payload is counted from the header size: a smaller one puts it inside the header.
    if (read.m_headerSize < SaveHeader::kSize)
        return ESaveHeaderResult_HeaderSizeTooSmall;
    // Goes through pointers to avoid copying the 2048-byte fields. A zero anywhere in the field is
    // enough; units after it are not examined.
    for (const SaveHeader::Text* text : {&read.m_title, &read.m_name, &read.m_description, &read.m_fourthText})
    {
        if (std::find(text->begin(), text->end(), u'\0') == text->end())
            return ESaveHeaderResult_TextUnterminated;
    }
    SavePayloadSpan span;
    // The header size is known to be at least 8232 here, so the payload cannot start inside the
    // header.
    result = LocateSavePayload(read, fileSize, span);
    if (result != ESaveHeaderResult_Ok)
        return result;
    // A payload of 4294967295 bytes still passes; one byte more is refused.
    if (span.m_size > UINT32_MAX)
        return ESaveHeaderResult_PayloadTooLarge;
    header = read;
    payload = span;
    return ESaveHeaderResult_Ok;
}

std::u16string_view SaveHeaderText(const SaveHeader::Text& field)
{
    return SaveFieldText(field.data(), SaveHeader::kTextMaxLength);
}

SaveHeaderBytes BuildSaveHeader(std::u16string_view name, std::u16string_view description, uint32_t extraBlockSize)
{
    // The zero fill matters: the text writer stores no terminators, and the fourth text is never
    // written, which leaves it empty.
    SaveHeaderBytes bytes{};
    WriteWord(bytes, SaveHeader::kMagicOffset, SaveHeader::kMagic);
    WriteWord(bytes, SaveHeader::kVersionOffset, SaveHeader::kVersion);
    WriteWord(bytes, SaveHeader::kHeaderSizeOffset, SaveHeader::kSize);
    // With no reserved block the payload starts at 8232 plus the extra block size, so an extra
    // block of 256 bytes puts it at 8488. The caller has to write exactly that many bytes in
    // between.
    WriteWord(bytes, SaveHeader::kReservedBlockSizeOffset, 0);
    WriteWord(bytes, SaveHeader::kReservedOffset, 0);
    WriteWord(bytes, SaveHeader::kExtraBlockSizeOffset, extraBlockSize);
    // The array already holds the stored byte order, so it is copied without swapping.
    std::copy(kSaveProductId.begin(), kSaveProductId.end(), bytes.begin() + SaveHeader::kProductIdOffset);
    WriteText(bytes, SaveHeader::kTitleOffset, kSaveTitle);
    WriteText(bytes, SaveHeader::kNameOffset, name);
    WriteText(bytes, SaveHeader::kDescriptionOffset, description);
    return bytes;
}

// Answers string literals, which the caller must not free and may keep. A value outside the
// enumeration falls through the switch to the last return.
const char* DescribeSaveHeaderResult(ESaveHeaderResult result)
{
    switch (result)
    {
    case ESaveHeaderResult_Ok: return "a save";
    case ESaveHeaderResult_Short: return "shorter than the 8232-byte save header";
    case ESaveHeaderResult_WrongMagic: return "not a save: the magic is not \"RGMH\"";
    case ESaveHeaderResult_WrongVersion: return "unknown save header version";
    case ESaveHeaderResult_PayloadOutside: return "the header and its blocks run past the end of the file";
    case ESaveHeaderResult_HeaderSizeTooSmall: return "the header size field is smaller than the 8232-byte header";
    case ESaveHeaderResult_PayloadTooLarge: return "the payload is larger than 4 GiB";
    case ESaveHeaderResult_TextUnterminated: return "a header text fills its field without a terminator";
    }
    return "unknown result";
}
