#pragma once

#include "core/files/FileSystem.h"
#include "core/time/EventDispatcher.h"
#include "platform/PlatformBackends.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Reads a regular file whole; false with a short reason when it is missing, not a regular file,
/// larger than maxBytes or unreadable.
[[nodiscard]] bool ReadWholeFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes, std::string& error);

class ChunkArchive;
/// The index of the archive's first entry with the tag; false when none has it.
bool FindEntryWithTag(const ChunkArchive& archive, uint32_t tag, uint32_t& index);
/// Reads a file whole into bytes and attaches the archive to them as an unpacked image; false with a
/// short reason.
[[nodiscard]] bool ReadChunkImageFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes,
                                      ChunkArchive& archive, std::string& error);
/// Whether the path names a regular file the commands may read (a pipe or a device could block or
/// never end); false with a short reason ("is a folder", "not a regular file" or the system's).
bool IsReadableRegularFile(const std::string& path, std::string& why);

/// A tag's four characters as the file holds them, '?' for each that is not printable.
std::string PrintableTag(uint32_t tag);

/// Writes the bytes as the whole file; false when the file cannot be written.
[[nodiscard]] bool WriteWholeFile(const std::string& path, const uint8_t* bytes, size_t size);

/// The platform, file system and file slots that the game's own readers need, over the host's
/// files: a host path is reached as the game path "LIVE:" + its absolute form (GamePath).
class HostFileScope
{
public:
    HostFileScope();
    ~HostFileScope();
    HostFileScope(const HostFileScope&) = delete;
    HostFileScope& operator=(const HostFileScope&) = delete;

    bool IsReady() const { return m_ready; }
    /// The game path of a host path; false when its absolute form cannot be had.
    [[nodiscard]] static bool GamePath(const std::string& hostPath, std::string& gamePath);

private:
    PlatformBackends m_backends;
    PlatformBackends* m_previousPlatform = nullptr;
    FileSystem m_fileSystem;
    EventDispatcher m_events;
    FileSystem* m_previousFileSystem = nullptr;
    EventDispatcher* m_previousEvents = nullptr;
    bool m_ready = false;
};

/// UTF-8 text kept on one line: control characters as \xNN, and '\' doubled so that an escape
/// cannot be mistaken for text.
std::string OneLineText(std::u16string_view text);

/// A text of a game file as a JSON string: '"' and '\' escaped, each byte outside printable ASCII
/// as \u00XX.
std::string JsonText(const char* text);
/// UTF-16 text of a game file as a JSON string in UTF-8: '"' and '\' escaped, control characters
/// as \u00XX, each unpaired surrogate as U+FFFD.
std::string JsonText16(std::u16string_view text);
/// A float as JSON: its shortest exact decimal, or null for an infinity or a NaN.
std::string JsonFloat(float value);
