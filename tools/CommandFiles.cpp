/*
 * Common ground for the data commands: access to the host's files, text made fit for one-line or
 * JSON output, and lookups in chunk archives. HostFileScope swaps in a platform with real files
 * and the services streaming needs, and puts the former ones back when it ends. The file helpers
 * report through their results and, for most, a reason text; none of them prints, so the wording
 * and exit code stay with the command. ReadChunkImageFile builds on ReadWholeFile and leaves the
 * caller holding the bytes.
 */
#include "tools/CommandFiles.h"

#include "core/files/ChunkArchive.h"
#include "core/files/FourCC.h"
#include "core/files/SaveStorageText.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "platform/null/NullParts.h"
#include "platform/posix/PosixHostClock.h"
#include "platform/posix/PosixHostFileSystem.h"
#include "platform/host/TextEncoding.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{
/// File devices the slot table takes from object pool 0, as the application reserves them.
constexpr int kFileDevices = 35;
constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kDelete = 0x7F;

/// Headless but for the host's clock and files.
PlatformParts HostFileParts()
{
    PlatformParts parts = MakeNullParts();
    parts.m_clock = std::make_unique<PosixHostClock>();
    parts.m_fileSystem = std::make_unique<PosixHostFileSystem>();
    return parts;
}
} // namespace

// The platform goes in before the file system is initialised. The former platform and services are
// kept for the destructor. m_ready needs both steps: when Init fails, the device pool is not
// reserved at all, so callers must look at the state before they open files.
HostFileScope::HostFileScope() : m_backends(HostFileParts())
{
    m_previousPlatform = InstallPlatform(&m_backends);
    m_previousFileSystem = GetService<FileSystem>(EService_FileSystem);
    m_previousEvents = GetService<EventDispatcher>(EService_EventDispatcher);
    SetService<FileSystem>(EService_FileSystem, &m_fileSystem);
    SetService<EventDispatcher>(EService_EventDispatcher, &m_events);
    m_ready = m_fileSystem.Init("/") && ObjectPool::Reserve(EObjectPool_FileDevices, kFileDevices) != nullptr;
}

// Restores everything in the body, before the members are destroyed, so that neither the service
// table nor the platform still points at this object's parts when they go.
HostFileScope::~HostFileScope()
{
    ObjectPool::Release(EObjectPool_FileDevices);
    SetService<FileSystem>(EService_FileSystem, m_previousFileSystem);
    SetService<EventDispatcher>(EService_EventDispatcher, m_previousEvents);
    InstallPlatform(m_previousPlatform);
}

// Makes the path absolute first: "a.bin" in the folder /tmp becomes "LIVE:/tmp/a.bin". The file
// need not exist. `gamePath` is unchanged on false.
bool HostFileScope::GamePath(const std::string& hostPath, std::string& gamePath)
{
    std::error_code code;
    const std::string absolute = fs::absolute(hostPath, code).string();
    if (code)
        return false;
    // "LIVE:" paths reach the host's files as they are.
    gamePath = "LIVE:" + absolute;
    return true;
}

bool ReadWholeFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes, std::string& error)
{
    std::error_code code;
    if (!fs::is_regular_file(path, code))
    {
        // A failed status query gives the system's own text; a path that exists but is, say, a
        // folder gives no error code and gets the fixed words.
        error = code ? code.message() : "not a regular file";
        return false;
    }
    const uintmax_t size = fs::file_size(path, code);
    if (code)
    {
        error = code.message();
        return false;
    }
    if (size > maxBytes)
    {
        error = "larger than 4 GiB";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    bytes.resize(size_t(size));
    // An empty file skips the read and succeeds with no bytes. If the file shrinks after its size
    // was taken, the read comes up short and fails. `bytes` already has its new size by then, so
    // its content counts only on true.
    if (!file || (size != 0 && !file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))))
    {
        error = "cannot be read";
        return false;
    }
    return true;
}

bool WriteWholeFile(const std::string& path, const uint8_t* bytes, size_t size)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file && size != 0)
        file.write(reinterpret_cast<const char*>(bytes), std::streamsize(size));
    // Closed by hand before the test, because buffered bytes may not reach the file until then; a
    // full disk would otherwise go unnoticed. With size 0 the file is still created or emptied.
    file.close();
    return !file.fail();
}

// Doubles backslashes and writes control characters as \xHH, so a tab becomes \x09. Bytes from
// 0x80 up pass unchanged, which keeps multi-byte UTF-8 characters whole.
std::string OneLineText(std::u16string_view text)
{
    const std::string utf8 = SaveTextToUtf8(text);
    std::string out;
    out.reserve(utf8.size());
    for (const char c : utf8)
    {
        const uint8_t byte = uint8_t(c);
        if (c == '\\')
        {
            out += "\\\\";
        }
        else if (byte < kFirstPrintable || byte == kDelete)
        {
            // Exactly a backslash, an x, two hex digits and the closing zero.
            char escape[5];
            std::snprintf(escape, sizeof(escape), "\\x%02X", byte);
            out += escape;
        }
        else
        {
            out.push_back(c);
        }
    }
    return out;
}

// Goes by the file's status and does not open it. `why` is set only when the answer is false.
bool IsReadableRegularFile(const std::string& path, std::string& why)
{
    std::error_code code;
    const std::filesystem::file_status status = std::filesystem::status(path, code);
    if (code)
        why = code.message();
    else if (std::filesystem::is_directory(status))
        why = "is a folder";
    else if (!std::filesystem::is_regular_file(status))
        why = "not a regular file";
    else
        return true;
    return false;
}

std::string JsonText(const char* text)
{
    std::string out = "\"";
    for (const char* c = text; *c != 0; ++c)
    {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte == '"' || byte == '\\')
        {
            out += '\\';
            out += char(byte);
        }
        else if (byte < 0x20 || byte >= 0x80)
        {
            // Texts of the game's files are bytes, not UTF-8: each byte outside printable ASCII is
            // escaped alone.
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", byte);
            out += escaped;
        }
        else
            out += char(byte);
    }
    return out + "\"";
}

// Unlike JsonText, it lets bytes from 0x80 up through, since the text has been converted to real
// UTF-8 and escaping single bytes would break its characters.
std::string JsonText16(std::u16string_view text)
{
    std::string out = "\"";
    for (const char c : Utf16ToUtf8(text))
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\')
        {
            out += '\\';
            out += c;
        }
        else if (byte < 0x20)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", byte);
            out += escaped;
        }
        else
            out += c;
    }
    return out + "\"";
}

// Nine significant digits are enough to read the same float back: 0.1f gives 0.100000001.
std::string JsonFloat(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", double(value));
    const std::string number = text;
    // JSON has no words for these; the reader cannot produce them from numbers it converts, but
    // a huge exponent can overflow to infinity.
    if (number.find_first_of("ni") != std::string::npos)
        return "null";
    return number;
}

std::string PrintableTag(uint32_t tag)
{
    char characters[4];
    FourCCCharacters(tag, characters);
    std::string text;
    // Works whether char is signed or not: a byte from 0x80 up is either negative and fails the
    // first test, or too large and fails the second. Different tags may therefore print alike.
    for (const char c : characters)
        text += c >= 0x20 && c < 0x7F ? c : '?';
    return text;
}

// The archive is attached to the storage of `bytes`, so the caller must keep that vector alive and
// unchanged for as long as the archive is used.
bool ReadChunkImageFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes, ChunkArchive& archive,
                        std::string& error)
{
    if (!ReadWholeFile(path, maxBytes, bytes, error))
        return false;
    if (archive.AttachImage(bytes.data(), bytes.size()))
        return true;
    error = "not an unpacked chunk archive the game can stream";
    return false;
}

// The first match wins when a tag occurs more than once. `index` is written only on true.
bool FindEntryWithTag(const ChunkArchive& archive, uint32_t tag, uint32_t& index)
{
    for (uint32_t i = 0; i < archive.EntryCount(); ++i)
    {
        if (archive.EntryTag(i) == tag)
        {
            index = i;
            return true;
        }
    }
    return false;
}
