#pragma once

#include "core/files/FourCC.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

/// The fixed header at the start of every save file, followed by the reserved block (always
/// empty), the extra block and the payload. Little-endian, byte offsets:
///
///     0 magic "RGMH"          4 version (1)              8 header size (8232)
///    12 reserved block size  16 reserved                 20 extra block size
///    24 product identifier (16 bytes, GUID layout)
///    40 title   2088 save name   4136 description   6184 fourth text (1024 UTF-16 units each)
///
/// Texts are zero-terminated inside their fields; everything not written is zero. A file is a
/// save when its first 8232 bytes can be read and the magic and version match; the other fields
/// are taken as they stand.
struct SaveHeader
{
    static constexpr uint32_t kMagic = fourCC("RGMH");
    static constexpr uint32_t kVersion = 1;
    static constexpr uint32_t kSize = 8232;                ///< bytes
    static constexpr size_t kProductIdBytes = 16;
    static constexpr size_t kTextUnits = 1024;             ///< UTF-16 units per text field, terminator included
    static constexpr size_t kTextMaxLength = kTextUnits - 1;

    static constexpr size_t kMagicOffset = 0;
    static constexpr size_t kVersionOffset = 4;
    static constexpr size_t kHeaderSizeOffset = 8;
    static constexpr size_t kReservedBlockSizeOffset = 12;
    static constexpr size_t kReservedOffset = 16;
    static constexpr size_t kExtraBlockSizeOffset = 20;
    static constexpr size_t kProductIdOffset = 24;
    static constexpr size_t kTitleOffset = 40;
    static constexpr size_t kNameOffset = 2088;
    static constexpr size_t kDescriptionOffset = 4136;
    static constexpr size_t kFourthTextOffset = 6184;

    using Text = std::array<char16_t, kTextUnits>;

    uint32_t m_magic = 0;
    uint32_t m_version = 0;
    uint32_t m_headerSize = 0;
    uint32_t m_reservedBlockSize = 0;
    uint32_t m_reserved = 0;
    uint32_t m_extraBlockSize = 0;               ///< bytes between the reserved block and the payload
    std::array<uint8_t, kProductIdBytes> m_productId{};
    Text m_title{};
    Text m_name{};
    Text m_description{};
    Text m_fourthText{};
};

static_assert(SaveHeader::kFourthTextOffset + SaveHeader::kTextUnits * 2 == SaveHeader::kSize);

/// The header as it is stored.
using SaveHeaderBytes = std::array<uint8_t, SaveHeader::kSize>;

/// The title every save carries.
inline constexpr std::u16string_view kSaveTitle = u"Tamsol : Pelorand";
/// The product identifier every save carries: {8b02d043-87d2-4661-b958-51582e2981f0} in the GUID
/// layout (first three groups little-endian).
inline constexpr std::array<uint8_t, SaveHeader::kProductIdBytes> kSaveProductId = {
    0x43, 0xD0, 0x02, 0x8B, 0xD2, 0x87, 0x61, 0x46, 0xB9, 0x58, 0x51, 0x58, 0x2E, 0x29, 0x81, 0xF0};

/// What reading a save's header found.
enum [[nodiscard]] ESaveHeaderResult
{
    ESaveHeaderResult_Ok,
    ESaveHeaderResult_Short,            ///< fewer than 8232 bytes
    ESaveHeaderResult_WrongMagic,
    ESaveHeaderResult_WrongVersion,
    ESaveHeaderResult_PayloadOutside,   ///< the blocks before the payload run past the end of the file
    ESaveHeaderResult_HeaderSizeTooSmall, ///< the header size field is below the 8232 bytes it stands for
    ESaveHeaderResult_PayloadTooLarge,  ///< the payload has more bytes than a size of 32 bits holds
    ESaveHeaderResult_TextUnterminated, ///< a header text fills its field without a terminator
};

/// Where the payload of a save lies in its file.
struct SavePayloadSpan
{
    uint64_t m_offset = 0;   ///< bytes from the start of the file
    uint64_t m_size = 0;     ///< bytes to the end of the file
};

/// Reads a header from the first `length` bytes of a file (more may be given; only the header is
/// read). Ok, Short, WrongMagic or WrongVersion; `out` is filled only for Ok.
ESaveHeaderResult ReadSaveHeader(const uint8_t* bytes, size_t length, SaveHeader& out);

/// Where the payload starts (after the header, the reserved block and the extra block, each of
/// the sizes the header gives) in a file of `fileSize` bytes; PayloadOutside when that is past its end.
ESaveHeaderResult LocateSavePayload(const SaveHeader& header, uint64_t fileSize, SavePayloadSpan& out);

/// The one check of a save file that the game's listing, GetSaveInfo and ReadSave and the data
/// tool share: the header from the file's first `length` bytes (ReadSaveHeader), a header size
/// field of at least the header's 8232 bytes, every text terminated inside its field, and a
/// payload (LocateSavePayload in a file of `fileSize` bytes) whose size fits 32 bits. `header` and
/// `payload` are filled only for Ok.
ESaveHeaderResult CheckSaveFile(const uint8_t* bytes, size_t length, uint64_t fileSize, SaveHeader& header,
                                SavePayloadSpan& payload);

/// A header text up to its terminator. A field with no terminator gives its first 1023 units,
/// what a writer could have stored there.
std::u16string_view SaveHeaderText(const SaveHeader::Text& field);

/// The header of a new save: magic, version, sizes, product identifier, the title, the save name
/// and the description (each cut to 1023 units), an empty fourth text, zeros elsewhere.
SaveHeaderBytes BuildSaveHeader(std::u16string_view name, std::u16string_view description, uint32_t extraBlockSize);

/// A short English phrase for a result, for messages ("shorter than the 8232-byte header").
const char* DescribeSaveHeaderResult(ESaveHeaderResult result);
