#pragma once

#include "platform/files/HostFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class AsyncReadFile;

/// How OpenFile opens a file.
enum EOpenMode
{
    EOpenMode_Read,                   ///< an existing file, for reading
    EOpenMode_WriteTruncateExisting,  ///< an existing file, emptied, for writing
    EOpenMode_WriteCreateNew,         ///< a new file; fails when the name is taken
    EOpenMode_WriteOpenAlways,        ///< the file, made when missing, kept as it is otherwise
};

enum [[nodiscard]] ECreateDirectoryResult
{
    ECreateDirectoryResult_Created,        ///< the last folder of the path was made
    ECreateDirectoryResult_AlreadyExists,  ///< it was already there
    ECreateDirectoryResult_Failed,
};

/// One entry of a folder listing.
struct HostFindData
{
    std::string m_name;   ///< the name as stored, without folder
    bool m_isFolder = false;
    HostFileTimes m_times;
};

/// The host's files as the game sees them.
///
/// Game paths are Windows-shaped and are turned into host paths by ToHostPath:
/// - '\' and '/' both separate components; empty and "." components are skipped.
/// - A path that starts with a separator is absolute: it is resolved from the host's "/".
///   Folders the platform hands out (GetDocumentsFolder, GetExecutablePath) are absolute
///   host paths, so a path built on them with '\' resolves back to them.
/// - A path that starts with a drive letter ("D:\HeapDump.txt") lies under the drive folder
///   (see GetDriveFolder), whatever the letter.
/// - Any other path is relative to the process's current folder.
/// - Each component is matched against the folder's entries without regard to ASCII case,
///   an exact match first. A component with no match, and every one after it, is kept as
///   written, so new files get the game's own spelling.
/// - A path is refused when any component is "..", when a ':' appears anywhere but in the
///   drive letter, or when it holds a NUL byte. A game path therefore never climbs out of the
///   folder it was built under: a name from outside (a save name, a path read from a data
///   file) joined onto a trusted folder stays inside that folder, and a path from outside
///   that starts with a separator only reaches the host's root when it is the whole path,
///   which the game never takes from outside.
class HostFileSystem
{
public:
    /// Handle answered by FindFirst when nothing was found.
    static constexpr int32_t kNoSearch = -1;

    virtual ~HostFileSystem() = default;

    /// The host path of a game path; false when the path is refused (see above).
    bool ToHostPath(std::string_view gamePath, std::string& hostPath);
    /// Whether a game path starts with a drive letter and colon.
    static bool IsDrivePath(std::string_view gamePath);

    /// A file for overlapped reads, closed; it must not outlive this file system.
    virtual std::unique_ptr<AsyncReadFile> CreateAsyncReadFile() = 0;
    /// Opens a file for synchronous use; null when it cannot be opened in that mode.
    virtual std::unique_ptr<HostFile> OpenFile(std::string_view path, EOpenMode mode) = 0;
    /// Deletes a file (not a folder).
    virtual bool DeleteFile(std::string_view path) = 0;
    /// Renames a file, replacing any file already at the new name in one step.
    virtual bool RenameFile(std::string_view from, std::string_view to) = 0;
    /// Makes a folder and every missing folder above it.
    virtual ECreateDirectoryResult CreateDirectoryTree(std::string_view path) = 0;
    /// Lists a folder's entries whose names end in "." + extension (without regard to case;
    /// an empty extension lists everything). Answers a handle and the first entry, or
    /// kNoSearch when none matches. The entries are those present at this call.
    virtual int32_t FindFirst(std::string_view folder, std::string_view extension, HostFindData& out) = 0;
    /// The next entry of a search; false at the end (the handle stays valid until FindClose).
    virtual bool FindNext(int32_t search, HostFindData& out) = 0;
    virtual void FindClose(int32_t search) = 0;
    /// The user's documents folder as an absolute host path; false when there is none.
    virtual bool GetDocumentsFolder(std::string& out) = 0;
    /// The running program's file as an absolute host path.
    virtual bool GetExecutablePath(std::string& out) = 0;
    /// Whether a file or folder exists at the path.
    virtual bool FileExists(std::string_view path) = 0;
    /// Appends text to a file, making it when missing (and the drive folder for drive paths).
    virtual bool AppendText(std::string_view path, std::string_view text) = 0;

protected:
    /// The absolute host folder that drive-letter paths lie under.
    virtual std::string GetDriveFolder() = 0;
    /// The absolute host folder that relative paths lie under; false when unknown.
    virtual bool GetCurrentFolder(std::string& out) = 0;
    /// The stored name of the entry of `hostFolder` equal to `name` without regard to ASCII
    /// case, an exact match first; false when the folder has none (or cannot be listed).
    virtual bool FindEntryName(const std::string& hostFolder, std::string_view name, std::string& storedName) = 0;
};

/// Whether two names are equal without regard to ASCII case.
bool EqualsIgnoringCase(std::string_view left, std::string_view right);
/// A name with its ASCII capitals made small, for matching without regard to case.
std::string FoldNameCase(std::string_view name);
/// Whether a name ends in "." + extension, without regard to ASCII case; every name has the
/// empty extension.
bool NameHasExtension(std::string_view name, std::string_view extension);
/// Every folder on the way to an absolute host path, the path itself last ("/a/b" → "/", "/a", "/a/b").
std::vector<std::string> HostFolderChain(const std::string& hostPath);
/// The folder part of a host path ("/a/b" → "/a", "/a" → "/").
std::string HostParentFolder(const std::string& hostPath);
