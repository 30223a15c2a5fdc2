/*
 * Lists the glyphs of a font bank that sits two archives deep. The file's bytes are attached as
 * the outer archive, its entry 0 as the inner one, and the inner entry with the font bank tag is
 * parsed. Each stage works on the bytes the previous one exposed, so the buffer has to outlive
 * both archives. Output starts only after the parse has succeeded.
 */
#include "tools/FontCommand.h"

#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveError.h"
#include "core/files/ChunkArchiveFormat.h"
#include "core/files/ChunkKinds.h"
#include "core/text/FontBankData.h"
#include "tools/CommandFiles.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

const char* const kFontUsage =
    "  font FILE              print a font bank's glyph count, then each glyph's code and metric bytes\n";

namespace
{
constexpr uint64_t kMaxBankBytes = 256ull << 20;

int Refuse(const std::string& file, const std::string& what)
{
    std::fprintf(stderr, "tamsol-data font: %s: %s\n", file.c_str(), what.c_str());
    return 1;
}

std::string ArchiveError(const char* which, const ChunkArchive& archive)
{
    return std::string(which) + ": " + ChunkArchiveErrorText(archive.LastError());
}
}  // namespace

int RunFontCommand(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string file = argv[2];
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(file, kMaxBankBytes, bytes, error))
        return Refuse(file, error);
    // A negative version is let through here, so that AttachImage below names what is wrong with
    // the header.
    const int64_t version = ChunkArchive::ChunkHeaderVersion(bytes.data(), bytes.size());
    if (version >= 0 && (uint64_t(version) & ChunkFormat::kPackedFlag) != 0)
        return Refuse(file, "a packed archive (this command reads unpacked font banks)");

    ChunkArchive outer;
    if (!outer.AttachImage(bytes.data(), bytes.size()))
        return Refuse(file, ArchiveError("outer archive", outer));
    if (outer.EntryCount() == 0)
        return Refuse(file, "outer archive: no entries");
    ChunkArchive inner;
    if (!inner.AttachImage(outer.EntryData(0), outer.EntrySize(0)))
        return Refuse(file, ArchiveError("entry 0", inner));
    uint32_t index = 0;
    // Stops at the first font bank; reaching EntryCount means there is none, and index must not be
    // used then.
    while (index < inner.EntryCount() && inner.EntryTag(index) != ChunkKind::kFontBank)
        ++index;
    if (index == inner.EntryCount())
        return Refuse(file, "entry 0 holds no FBNK entry");
    FontBankData bank;
    const EFontBankError parsed = bank.Parse(inner.EntryData(index), inner.EntrySize(index));
    if (parsed != EFontBankError_None)
        return Refuse(file, FontBankErrorText(parsed));

    std::printf("%u\n", bank.GlyphCount());
    for (uint32_t glyphIndex = 0; glyphIndex < bank.GlyphCount(); ++glyphIndex)
    {
        // One line per glyph: the code as at least four hex digits, so 0x41 prints as 0041, then
        // ten decimal fields.
        const FontGlyph g = bank.Glyph(glyphIndex);
        std::printf("%04X %u %u %u %u %u %u %u %u %u %u\n", g.m_code, g.m_placement, g.m_bearing, g.m_height, g.m_width,
                    g.m_row, g.m_column, g.m_layer, g.m_bias, g.m_page, g.m_unused);
    }
    // Flushing here brings out a failed write, such as a full disk, while the exit code can still
    // report it.
    return std::fflush(stdout) == 0 ? 0 : Refuse(file, "cannot write the listing");
}
