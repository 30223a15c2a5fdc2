/*
 * Packs a file into a single LZRW3-A block or expands such a block back into a file. Both
 * directions read the input whole, work between memory buffers, and write the output only after
 * the codec has succeeded, so a refused input never gets as far as the output file. The size limit
 * on reading keeps the 32-bit lengths from being cut short.
 */
#include "tools/Lzrw3aCommand.h"

#include "tools/CommandFiles.h"

#include "core/files/Lzrw3aCodec.h"
#include "core/files/Lzrw3aPacker.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

const char* const kLzrw3aUsage = "  lzrw3a pack IN OUT     pack IN into one LZRW3-A block\n"
                                 "  lzrw3a unpack IN OUT   expand the LZRW3-A block IN\n";

namespace
{
/// Largest file either direction takes: block lengths are 32-bit.
constexpr uint64_t kMaxFileBytes = UINT32_MAX - Lzrw3a::kHeaderBytes;

int Refuse(const char* action, const std::string& file, const std::string& what)
{
    std::fprintf(stderr, "tamsol-data lzrw3a %s: %s: %s\n", action, file.c_str(), what.c_str());
    return 1;
}

int Pack(const std::string& in, const std::string& out)
{
    std::vector<uint8_t> source;
    std::string error;
    if (!ReadWholeFile(in, kMaxFileBytes, source, error))
        return Refuse("pack", in, error);
    // Sized for the longest block this input can give; only the length Pack answers is written
    // out.
    std::vector<uint8_t> block(LzrwPacker::MaxBlockBytes(uint32_t(source.size())));
    auto packer = std::make_unique<LzrwPacker>();
    const uint32_t length = packer->Pack(source.data(), uint32_t(source.size()), block.data(), block.size());
    // Zero is Pack's failure answer, not an empty block.
    if (length == 0)
        return Refuse("pack", in, "too large to pack");
    if (!WriteWholeFile(out, block.data(), length))
        return Refuse("pack", out, "cannot be written");
    return 0;
}

int Unpack(const std::string& in, const std::string& out)
{
    std::vector<uint8_t> block;
    std::string error;
    if (!ReadWholeFile(in, kMaxFileBytes, block, error))
        return Refuse("unpack", in, error);
    LzrwBlockHeader header;
    const ELzrwError headerError = Lzrw3a::ReadBlockHeader(block.data(), block.size(), header);
    if (headerError != ELzrwError_None)
        return Refuse("unpack", in, LzrwErrorText(headerError));
    // The file must be exactly one block: 110 bytes with a block length of 100 is refused with
    // "(10)".
    if (header.m_blockLength != block.size())
    {
        const std::string extra = std::to_string(block.size() - header.m_blockLength);
        return Refuse("unpack", in, "trailing bytes after the block (" + extra + ")");
    }
    // The header's length is bounded by the stream's size, so this allocation is too.
    std::vector<uint8_t> expanded(header.m_uncompressedLength);
    auto codec = std::make_unique<LzrwCodec>();
    uint32_t length = 0;
    if (!codec->Expand(block.data(), block.size(), expanded.data(), expanded.size(), length))
        return Refuse("unpack", in, LzrwErrorText(codec->GetError()));
    // Writes the length that Expand reported, not the size of the buffer.
    if (!WriteWholeFile(out, expanded.data(), length))
        return Refuse("unpack", out, "cannot be written");
    return 0;
}
}

int RunLzrw3aCommand(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    // The count of 5 was checked above, so IN and OUT are present; an unknown action falls through
    // to the usage code 2.
    if (std::strcmp(argv[2], "pack") == 0)
        return Pack(argv[3], argv[4]);
    if (std::strcmp(argv[2], "unpack") == 0)
        return Unpack(argv[3], argv[4]);
    return 2;
}
