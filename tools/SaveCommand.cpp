/*
 * Prints the header fields of a save file. RunSaveCommand reads just the header bytes, asks the
 * file system for the full length and passes both to CheckSaveFile, so the payload itself is not
 * read. The fields are printed after that check has passed; a file that fails it, or cannot be
 * read, goes through Refuse and gives exit code 1.
 */
#include "tools/SaveCommand.h"

#include "tools/CommandFiles.h"

#include "core/files/FourCC.h"
#include "core/files/SaveHeader.h"
#include "core/files/SaveStorageText.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

const char* const kSaveUsage =
    "  save FILE              print a save file's header fields, one \"key: value\" per line\n";

namespace
{
int Refuse(const std::string& file, const std::string& what)
{
    std::fprintf(stderr, "tamsol-data save: %s: %s\n", file.c_str(), what.c_str());
    return 1;
}

std::string MagicText(uint32_t magic)
{
    char characters[4];
    FourCCCharacters(magic, characters);
    // The four characters have no terminating zero, so the length is given.
    return std::string(characters, sizeof(characters));
}
} // namespace

int RunSaveCommand(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string file = argv[2];

    std::string refusal;
    if (!IsReadableRegularFile(file, refusal))
        return Refuse(file, refusal);
    // The error_code form reports a failure as a value instead of throwing, so it ends as an
    // ordinary refusal.
    std::error_code code;
    const uintmax_t fileSize = fs::file_size(file, code);
    if (code)
        return Refuse(file, code.message());

    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return Refuse(file, "cannot be opened");
    SaveHeaderBytes bytes{};
    stream.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    // A file shorter than the header sets eof and fail but not bad. It passes here, and gcount
    // tells CheckSaveFile how many bytes really came.
    if (stream.bad())
        return Refuse(file, "cannot be read");
    const size_t got = size_t(stream.gcount());

    // The game's own check: a file it would not list or load is refused here too.
    SaveHeader header;
    SavePayloadSpan payload;
    const ESaveHeaderResult result = CheckSaveFile(bytes.data(), got, fileSize, header, payload);
    if (result != ESaveHeaderResult_Ok)
        return Refuse(file, DescribeSaveHeaderResult(result));

    std::printf("magic: %s\n", MagicText(header.m_magic).c_str());
    std::printf("version: %u\n", header.m_version);
    std::printf("header size: %u\n", header.m_headerSize);
    std::printf("extra block size: %u\n", header.m_extraBlockSize);
    std::printf("payload size: %llu\n", static_cast<unsigned long long>(payload.m_size));
    std::printf("title: %s\n", OneLineText(SaveHeaderText(header.m_title)).c_str());
    std::printf("name: %s\n", OneLineText(SaveHeaderText(header.m_name)).c_str());
    std::printf("description: %s\n", OneLineText(SaveHeaderText(header.m_description)).c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}
