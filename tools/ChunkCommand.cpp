/*
 * Lists, extracts and builds chunk archives, one function per action, chosen by RunChunkCommand.
 * List and Extract share OpenArchive and EntryBytes, which hide whether an archive sits in memory
 * as an image or is streamed entry by entry. Build works the other way: it turns its arguments
 * into settings and entries for a ChunkArchiveWriter and saves the result in one go. Refuse
 * reports bad files with exit code 1, BadUsage bad arguments with 2. List and Build hold back
 * their output until all input has been accepted.
 */
#include "tools/ChunkCommand.h"

#include "tools/CommandFiles.h"

#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveFormat.h"
#include "core/files/ChunkArchiveWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

const char* const kChunkUsage =
    "  chunk list FILE        list a chunk archive's entries: index, tag, version, size, name\n"
    "  chunk extract FILE INDEX OUT\n"
    "                         write an entry's data (expanded when packed) to OUT\n"
    "  chunk build OUT [--image|--streamed|--packed] [--shift N] [--form auto|compressed|copy|stored]\n"
    "        TAG:VERSION:NAME:FILE ...\n"
    "                         write a chunk archive; --shift and --form apply to the entries after them\n";

namespace
{
/// Largest file read whole: archive sizes and offsets are 32-bit.
constexpr uint64_t kMaxFileBytes = UINT32_MAX;
// Printable ASCII from space to '~'. TagText and NameText both go by this range.
constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kLastPrintable = 0x7E;

int Refuse(const char* action, const std::string& file, const std::string& what)
{
    std::fprintf(stderr, "tamsol-data chunk %s: %s: %s\n", action, file.c_str(), what.c_str());
    return 1;
}

// Differs from Refuse in the exit code, 2, and in naming no file, because the fault lies in the
// arguments.
int BadUsage(const char* action, const std::string& what)
{
    std::fprintf(stderr, "tamsol-data chunk %s: %s\n", action, what.c_str());
    return 2;
}

/// An archive opened the way its kind is read: unpacked whole as an image, packed streamed.
struct OpenedArchive
{
    std::unique_ptr<HostFileScope> m_files;   ///< declared first: the archive closes its slot before it goes
    // Holds the bytes an image archive is attached to. It stands before m_archive so that the
    // archive is destroyed first; it stays empty for a streamed archive.
    std::vector<uint8_t> m_image;
    ChunkArchive m_archive;
};

// Must be asked right after the failing call, as it reads the archive's last error. A negative
// entry number means the error concerns no single entry, and then the "entry N: " prefix is left
// off.
std::string ArchiveError(const ChunkArchive& archive)
{
    std::string text = ChunkArchiveErrorText(archive.LastError());
    if (archive.LastErrorEntry() >= 0)
        text = "entry " + std::to_string(archive.LastErrorEntry()) + ": " + text;
    return text;
}

// Peeks at the header to choose the way in: a packed archive is opened through the game's file
// system, and anything else, including a file too short for a header, takes the image path, where
// AttachImage gives the verdict. `opened` may be partly filled on false.
bool OpenArchive(const std::string& path, OpenedArchive& opened, std::string& error)
{
    std::vector<uint8_t> header(ChunkFormat::kHeaderBytes);
    {
        std::ifstream file(path, std::ios::binary);
        std::error_code code;
        if (!file || !fs::is_regular_file(path, code))
        {
            error = ChunkArchiveErrorText(EChunkArchiveError_CannotOpen);
            return false;
        }
        file.read(reinterpret_cast<char*>(header.data()), std::streamsize(header.size()));
        // Cut to what was really read, so that a short file is judged by its own bytes and not by
        // the zeros the buffer started with.
        header.resize(size_t(file.gcount()));
    }
    const int64_t version = ChunkArchive::ChunkHeaderVersion(header.data(), header.size());
    // The version comes back in 64 bits, which leaves negative values free to mean "no valid
    // header" beside the full 32-bit range. The sign is therefore tested before the cast.
    if (version >= 0 && (uint32_t(version) & ChunkFormat::kPackedFlag) != 0)
    {
        // The scope must be ready before the path is translated and the archive opened, since
        // OpenStreamed works on a game path.
        opened.m_files = std::make_unique<HostFileScope>();
        std::string gamePath;
        if (!opened.m_files->IsReady() || !HostFileScope::GamePath(path, gamePath))
        {
            error = "the file system cannot be set up";
            return false;
        }
        if (!opened.m_archive.OpenStreamed(gamePath.c_str()))
        {
            error = ArchiveError(opened.m_archive);
            return false;
        }
        return true;
    }
    if (!ReadWholeFile(path, kMaxFileBytes, opened.m_image, error))
        return false;
    if (!opened.m_archive.AttachImage(opened.m_image.data(), opened.m_image.size()))
    {
        error = ArchiveError(opened.m_archive);
        return false;
    }
    return true;
}

/// The entry's data and name: in place for an image, loaded (and expanded) into `buffer` otherwise.
bool EntryBytes(ChunkArchive& archive, uint32_t index, std::vector<uint8_t>& buffer, const uint8_t*& data,
                std::string_view& name, std::string& error)
{
    const ChunkEntryRecord& entry = *archive.Entry(index);
    if (!archive.IsStreamed())
    {
        data = archive.EntryData(index);
        name = archive.EntryName(index);
        return true;
    }
    buffer.assign(archive.EntryBufferSize(index), 0);
    uint8_t* const loaded = archive.LoadEntry(index, buffer.data(), uint32_t(buffer.size()), false);
    EChunkRead state = loaded != nullptr ? archive.PollRead(loaded) : EChunkRead_Failed;
    // Waits by polling without a pause until the read is no longer busy. A null `loaded` never
    // gets here as busy, because it starts out as failed.
    while (state == EChunkRead_Busy)
        state = archive.PollRead(loaded);
    if (loaded == nullptr || state != EChunkRead_Done)
    {
        // Two kinds of failure: a load that started but did not finish is reported as a failed
        // read, while one that never started has its reason in the archive's last error.
        if (loaded != nullptr)
            error = "entry " + std::to_string(index) + ": " + ChunkArchiveErrorText(EChunkArchiveError_ReadFailed);
        else
            error = ArchiveError(archive);
        return false;
    }
    data = loaded;
    // The name follows the data directly: with 100 data bytes and a name length of 5 it covers
    // bytes 100 to 104. It has a length and no need of a terminating zero.
    name = std::string_view(reinterpret_cast<const char*>(loaded) + entry.m_dataSize, entry.m_nameLength);
    return true;
}

// One unprintable character switches the whole tag to hex, and that form with its 0x and 8 digits
// is one ParseTag accepts for build.
std::string TagText(uint32_t tag)
{
    char characters[4];
    FourCCCharacters(tag, characters);
    bool printable = true;
    for (const char c : characters)
        printable &= uint8_t(c) >= kFirstPrintable && uint8_t(c) <= kLastPrintable;
    if (printable)
        return std::string(characters, 4);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", tag);
    return hex;
}

/// A name on one line: printable bytes as they are, others (and '\') as \xHH.
std::string NameText(std::string_view name)
{
    std::string text;
    for (const char c : name)
    {
        const uint8_t byte = uint8_t(c);
        // Tabs and line breaks fall outside the range and get escaped, which keeps the
        // tab-separated columns whole. The backslash is escaped too (as \x5C), so that an escape
        // in the output can't be mistaken for plain text.
        if (byte >= kFirstPrintable && byte <= kLastPrintable && c != '\\')
        {
            text += c;
        }
        else
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    return text;
}

int List(const std::string& path)
{
    OpenedArchive opened;
    std::string error;
    if (!OpenArchive(path, opened, error))
        return Refuse("list", path, error);
    ChunkArchive& archive = opened.m_archive;
    // Every entry is read (and expanded) before anything is printed, so that a damaged archive
    // prints its one line only.
    std::string lines;
    std::vector<uint8_t> buffer;
    for (uint32_t i = 0; i < archive.EntryCount(); ++i)
    {
        const uint8_t* data = nullptr;
        std::string_view name;
        if (!EntryBytes(archive, i, buffer, data, name, error))
            return Refuse("list", path, error);
        // Copies the name out at once; the next round reuses `buffer`, which the view may point
        // into.
        lines += std::to_string(i) + "\t" + TagText(archive.EntryTag(i)) + "\t" +
                 std::to_string(archive.EntryVersion(i)) + "\t" + std::to_string(archive.EntrySize(i)) + "\t" +
                 NameText(name) + "\n";
    }
    std::fputs(lines.c_str(), stdout);
    return 0;
}

// Decimal digits only: no sign, space or prefix. Ten digits at most keep the sum far from
// overflowing 64 bits, so the limit can be tested at the end; leading zeros count towards the ten.
// For "255" the value grows 2, 25, 255 and passes a limit of 255, while "256" fails. `value` may
// have been changed even on false.
bool ParseNumber(std::string_view text, uint64_t limit, uint64_t& value)
{
    if (text.empty() || text.size() > 10)
        return false;
    value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + uint64_t(c - '0');
    }
    return value <= limit;
}

int Extract(const std::string& path, const std::string& indexText, const std::string& out)
{
    uint64_t index = 0;
    if (!ParseNumber(indexText, UINT32_MAX, index))
        return BadUsage("extract", "INDEX must be a decimal entry number, not '" + indexText + "'");
    OpenedArchive opened;
    std::string error;
    if (!OpenArchive(path, opened, error))
        return Refuse("extract", path, error);
    ChunkArchive& archive = opened.m_archive;
    // Tested in 64 bits before the index is narrowed for the calls below. A number beyond the end
    // is a mismatch with the file, hence exit code 1, whereas text that is no number answers 2.
    if (index >= archive.EntryCount())
        return Refuse("extract", path,
                      "entry " + indexText + ": " + ChunkArchiveErrorText(EChunkArchiveError_BadIndex) + " (" +
                          std::to_string(archive.EntryCount()) + " entries)");
    std::vector<uint8_t> buffer;
    const uint8_t* data = nullptr;
    std::string_view name;
    if (!EntryBytes(archive, uint32_t(index), buffer, data, name, error))
        return Refuse("extract", path, error);
    // Reached only after the entry has been read in full, so a damaged archive leaves an existing
    // OUT file as it was. This failure names OUT, not the archive.
    if (!WriteWholeFile(out, data, archive.EntrySize(uint32_t(index))))
        return Refuse("extract", out, "cannot be written");
    return 0;
}

// Length decides the form: four characters are taken as they are, even "0x12", and ten must be 0x
// and eight hex digits. The first character goes into the lowest byte, so "SSLP" and "0x504C5353"
// give the same tag. On a bad digit `tag` is left half built.
bool ParseTag(std::string_view text, uint32_t& tag)
{
    if (text.size() == 4)
    {
        tag = 0;
        for (int i = 0; i < 4; ++i)
            tag |= uint32_t(uint8_t(text[i])) << (8 * i);
        return true;
    }
    if (text.size() != 10 || text.substr(0, 2) != "0x")
        return false;
    tag = 0;
    for (const char c : text.substr(2))
    {
        const int digit = c >= '0' && c <= '9' ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return false;
        tag = (tag << 4) | uint32_t(digit);
    }
    return true;
}

// Compares with the names ChunkPackFormName gives, so the spelling is kept in one place. `form` is
// unchanged when nothing matches.
bool ParseForm(std::string_view text, EChunkPackForm& form)
{
    for (const EChunkPackForm candidate :
         {EChunkPackForm_Auto, EChunkPackForm_Compressed, EChunkPackForm_Copy, EChunkPackForm_Stored})
    {
        if (text == ChunkPackFormName(candidate))
        {
            form = candidate;
            return true;
        }
    }
    return false;
}

// Goes over the arguments twice: once for the layout, which the writer needs when it is made, and
// once in order for the rest. With OUT alone no entry is added, and the writer is still asked to
// write.
int Build(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const std::string out = argv[3];
    EChunkLayout layout = EChunkLayout_Image;
    uint8_t shift = ChunkArchiveWriter::kDefaultAlignmentShift;
    EChunkPackForm form = EChunkPackForm_Auto;

    // The layout is the writer's from the start, so the options are read before any entry.
    for (int i = 4; i < argc; ++i)
    {
        // A layout option counts wherever it stands, even behind the entries, and the last one
        // wins.
        const std::string_view argument = argv[i];
        if (argument == "--image")
            layout = EChunkLayout_Image;
        else if (argument == "--streamed")
            layout = EChunkLayout_Streamed;
        else if (argument == "--packed")
            layout = EChunkLayout_Packed;
    }
    ChunkArchiveWriter writer(layout);
    for (int i = 4; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--image" || argument == "--streamed" || argument == "--packed")
            continue;
        // Changes the settings for the entries that follow and leaves earlier ones alone. The
        // value is taken with ++i, so the loop does not meet it again as an entry.
        if (argument == "--shift" || argument == "--form")
        {
            if (i + 1 == argc)
                return BadUsage("build", argument + " needs a value");
            const std::string value = argv[++i];
            uint64_t number = 0;
            if (argument == "--shift")
            {
                if (!ParseNumber(value, ChunkFormat::kMaxAlignmentShift, number))
                    return BadUsage("build", "--shift takes 0 to 31, not '" + value + "'");
                shift = uint8_t(number);
            }
            else if (!ParseForm(value, form))
            {
                return BadUsage("build", "--form takes auto, compressed, copy or stored, not '" + value + "'");
            }
            continue;
        }
        // TAG:VERSION:NAME:FILE; the file is everything after the third colon.
        const size_t first = argument.find(':');
        const size_t second = first == std::string::npos ? first : argument.find(':', first + 1);
        const size_t third = second == std::string::npos ? second : argument.find(':', second + 1);
        uint32_t tag = 0;
        uint64_t version = 0;
        if (third == std::string::npos || !ParseTag(argument.substr(0, first), tag) ||
            !ParseNumber(argument.substr(first + 1, second - first - 1), UINT8_MAX, version))
            return BadUsage("build", "an entry is TAG:VERSION:NAME:FILE (TAG four characters or 0x and 8 hex "
                                     "digits, VERSION 0-255), not '" + argument + "'");
        const std::string name = argument.substr(second + 1, third - second - 1);
        const std::string file = argument.substr(third + 1);
        if (name.size() > ChunkFormat::kMaxNameBytes)
            return BadUsage("build", "an entry name has at most 255 bytes: '" + name + "'");
        std::vector<uint8_t> data;
        std::string error;
        if (!ReadWholeFile(file, kMaxFileBytes, data, error))
            return Refuse("build", file, error);
        // The size fits the cast to 32 bits because ReadWholeFile was limited to kMaxFileBytes.
        if (!writer.AddEntry(tag, uint8_t(version), data.data(), uint32_t(data.size()), name, shift, form))
            return Refuse("build", file, "cannot be added");
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!writer.Write(bytes, error))
        return Refuse("build", out, error);
    // OUT is first touched here, so an error in any argument or input file leaves an existing one
    // unchanged.
    if (!WriteWholeFile(out, bytes.data(), bytes.size()))
        return Refuse("build", out, "cannot be written");
    return 0;
}
} // namespace

// list and extract demand their exact argument count, while build checks its own. Everything else
// falls through to 2 without a message here.
int RunChunkCommand(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string_view action = argv[2];
    if (action == "list" && argc == 4)
        return List(argv[3]);
    if (action == "extract" && argc == 6)
        return Extract(argv[3], argv[4], argv[5]);
    if (action == "build")
        return Build(argc, argv);
    return 2;
}
