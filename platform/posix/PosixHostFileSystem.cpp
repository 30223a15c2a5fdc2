/*
 * Carries out file, folder and search operations on host paths that ToHostPath makes from the
 * caller's paths. Calls that may create something first go through PrepareWrite, which makes the
 * drive folder when the path lies on a drive. Folder listings are cached for FindEntryName under
 * m_listingMutex, so code that adds, renames or removes an entry must call ForgetListing on the
 * parent folder afterwards. The standard folders come from environment variables, each checked by
 * CleanAbsoluteFolder, with fallbacks when one is unset or unusable.
 */
#include "platform/posix/PosixHostFileSystem.h"

#include "platform/posix/PosixAsyncReadFile.h"
#include "platform/posix/PosixHostFile.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr mode_t kNewFileMode = 0666;     ///< narrowed by the umask
constexpr mode_t kNewFolderMode = 0777;   ///< narrowed by the umask
// The equals sign is part of the key, so a longer variable name that merely starts the same does
// not match.
constexpr const char* kDocumentsKey = "XDG_DOCUMENTS_DIR=";
constexpr const char* kHomeVariable = "$HOME";

/// An absolute host path with no ".." component, without trailing separators; empty when the
/// text is not one. Folders taken from the environment must pass this before paths are built on them.
std::string CleanAbsoluteFolder(std::string_view text)
{
    if (text.empty() || text.front() != '/' || text.find('\0') != std::string_view::npos)
        return std::string();
    // Components are compared whole: "/a/../b" splits into "", "a", ".." and is refused at the
    // third, while "/a/..b" passes.
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('/', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (text.substr(start, end - start) == "..")
            return std::string();
        start = end + 1;
    }
    std::string folder(text);
    // The size check keeps the root folder as "/"; "/a/b//" becomes "/a/b".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Gives the same empty string for a variable that is unset and for one that is not a clean
// absolute path, so callers need one test before they fall back.
std::string EnvironmentFolder(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? CleanAbsoluteFolder(value) : std::string();
}

/// The documents folder named in the user's user-dirs.dirs, or empty.
std::string DocumentsFromUserDirs(const std::string& home)
{
    std::string configFolder = EnvironmentFolder("XDG_CONFIG_HOME");
    if (configFolder.empty())
    {
        if (home.empty())
            return std::string();
        configFolder = home + "/.config";
    }
    // A missing file needs no check of its own: getline fails at once and the result is empty.
    std::ifstream file(configFolder + "/user-dirs.dirs");
    std::string line;
    const std::string key = kDocumentsKey;
    while (std::getline(file, line))
    {
        // Leading blanks are skipped and the key must come next, so a line commented out with #
        // does not match.
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
            continue;
        std::string value = line.substr(start + key.size());
        if (value.size() >= 2 && value.front() == '"')
        {
            // The value ends at the next quote and anything behind it is dropped. Without a
            // closing quote it becomes empty, which CleanAbsoluteFolder then refuses.
            const size_t close = value.find('"', 1);
            value = close == std::string::npos ? std::string() : value.substr(1, close - 1);
        }
        // Only a leading $HOME is replaced: with home "/home/u", "$HOME/Docs" becomes
        // "/home/u/Docs". Other variables stay as text and fail the absolute path check.
        if (value.rfind(kHomeVariable, 0) == 0)
        {
            if (home.empty())
                return std::string();
            value = home + value.substr(std::string(kHomeVariable).size());
        }
        // The first line with the key decides, even when its value turns out unusable; later lines
        // are not tried.
        return CleanAbsoluteFolder(value);
    }
    return std::string();
}

/// Opens a file that must be a regular one; non-blocking so that a named pipe cannot hang the open.
int OpenRegularFile(const std::string& hostPath, int flags)
{
    const int descriptor = open(hostPath.c_str(), flags | O_CLOEXEC | O_NONBLOCK, kNewFileMode);
    if (descriptor < 0)
        return -1;
    // The check is made on the open descriptor rather than on the path, so it holds for the very
    // file that is returned even if the name is replaced meanwhile.
    struct stat status{};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
    {
        close(descriptor);
        return -1;
    }
    // Regular files ignore O_NONBLOCK, but later reads should not depend on that.
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

// stat follows symbolic links, so a link to a folder counts as a folder.
bool IsFolder(const std::string& hostPath)
{
    struct stat status{};
    return stat(hostPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Flushes the folder's own entries to disk. Failures are ignored, as the rename before it has
// already taken effect.
void SyncFolder(const std::string& hostFolder)
{
    const int descriptor = open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    fsync(descriptor);
    close(descriptor);
}
}

// The environment is read once here; later changes to it do not move the drive folder.
PosixHostFileSystem::PosixHostFileSystem() : m_driveFolder(DriveFolderFromEnvironment())
{
}

// Members are destroyed in reverse order, so m_worker, declared last, stops its thread before the
// rest goes.
PosixHostFileSystem::~PosixHostFileSystem() = default;

std::string PosixHostFileSystem::DriveFolderFromEnvironment()
{
    std::string stateHome = EnvironmentFolder("XDG_STATE_HOME");
    if (stateHome.empty())
    {
        const std::string home = EnvironmentFolder("HOME");
        if (home.empty())
            return std::string();
        // A root folder is turned into an empty string first, so that HOME "/" gives
        // "/.local/state" and not a path with two leading slashes.
        stateHome = (home == "/" ? std::string() : home) + "/.local/state";
    }
    return (stateHome == "/" ? std::string() : stateHome) + "/" + kDriveFolderName;
}

// The returned file keeps references to this object and to m_worker, so it must be destroyed
// before the file system.
std::unique_ptr<AsyncReadFile> PosixHostFileSystem::CreateAsyncReadFile()
{
    return std::make_unique<PosixAsyncReadFile>(*this, m_worker);
}

std::unique_ptr<HostFile> PosixHostFileSystem::OpenFile(std::string_view path, EOpenMode mode)
{
    int flags = 0;
    bool mayCreate = false;
    switch (mode)
    {
    case EOpenMode_Read:
        flags = O_RDONLY;
        break;
    case EOpenMode_WriteTruncateExisting:
        // Without O_CREAT a missing file makes the open fail, which is why this mode also needs no
        // PrepareWrite.
        flags = O_WRONLY | O_TRUNC;
        break;
    case EOpenMode_WriteCreateNew:
        // O_EXCL makes the open fail when the name already exists, so an existing file is never
        // overwritten in this mode.
        flags = O_WRONLY | O_CREAT | O_EXCL;
        mayCreate = true;
        break;
    case EOpenMode_WriteOpenAlways:
        // An existing file keeps its contents, and writing starts at offset 0 over them.
        flags = O_WRONLY | O_CREAT;
        mayCreate = true;
        break;
    default:
        return nullptr;
    }

    std::string hostPath;
    if ((mayCreate && !PrepareWrite(path)) || !ToHostPath(path, hostPath))
        return nullptr;
    const int descriptor = OpenRegularFile(hostPath, flags);
    // Forgotten after the open, since a listing cached by another thread just before it would lack
    // the new name. This happens before the result is tested, so a failed open costs only a fresh
    // listing.
    if (mayCreate)
        ForgetListing(HostParentFolder(hostPath));
    if (descriptor < 0)
        return nullptr;
    return std::make_unique<PosixHostFile>(descriptor);
}

// unlink does not remove folders, so a folder path gives false.
bool PosixHostFileSystem::DeleteFile(std::string_view path)
{
    std::string hostPath;
    if (!ToHostPath(path, hostPath) || unlink(hostPath.c_str()) != 0)
        return false;
    ForgetListing(HostParentFolder(hostPath));
    return true;
}

bool PosixHostFileSystem::RenameFile(std::string_view from, std::string_view to)
{
    std::string fromHost;
    std::string toHost;
    if (!ToHostPath(from, fromHost) || !ToHostPath(to, toHost))
        return false;
    struct stat status{};
    // lstat does not follow links, so a symbolic link is refused as the source, as is a folder.
    if (lstat(fromHost.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    // An existing file under the new name is replaced in one step, so readers see either the old
    // file or the new one.
    if (rename(fromHost.c_str(), toHost.c_str()) != 0)
        return false;
    const std::string fromFolder = HostParentFolder(fromHost);
    const std::string toFolder = HostParentFolder(toHost);
    ForgetListing(fromFolder);
    ForgetListing(toFolder);
    // The new name must reach the disk too, or a crash could bring the old file back.
    SyncFolder(toFolder);
    return true;
}

ECreateDirectoryResult PosixHostFileSystem::CreateDirectoryTree(std::string_view path)
{
    std::string hostPath;
    if (!PrepareWrite(path) || !ToHostPath(path, hostPath))
        return ECreateDirectoryResult_Failed;
    return CreateHostDirectoryTree(hostPath);
}

// Walks the chain from HostFolderChain and reports on its last folder: for the chain "/a", "/a/b"
// with only "/a" present, the result goes from AlreadyExists to Created. An empty chain counts as
// AlreadyExists. Folders made before a failure stay.
ECreateDirectoryResult PosixHostFileSystem::CreateHostDirectoryTree(const std::string& hostPath)
{
    ECreateDirectoryResult result = ECreateDirectoryResult_AlreadyExists;
    for (const std::string& folder : HostFolderChain(hostPath))
    {
        // mkdir is tried first and the folder looked at only when it fails, so one that another
        // process makes in between still counts as existing.
        if (mkdir(folder.c_str(), kNewFolderMode) == 0)
        {
            ForgetListing(HostParentFolder(folder));
            result = ECreateDirectoryResult_Created;
        }
        else if (IsFolder(folder))
        {
            result = ECreateDirectoryResult_AlreadyExists;
        }
        else
        {
            return ECreateDirectoryResult_Failed;
        }
    }
    return result;
}

// Collects all matching entries first and closes the folder, then leaves them with m_searches, so
// FindNext works from this snapshot and does not see later changes.
int32_t PosixHostFileSystem::FindFirst(std::string_view folder, std::string_view extension, HostFindData& out)
{
    std::string hostFolder;
    if (!ToHostPath(folder, hostFolder))
        return kNoSearch;
    DIR* listing = opendir(hostFolder.c_str());
    if (listing == nullptr)
        return kNoSearch;

    std::vector<HostFindData> entries;
    while (const dirent* entry = readdir(listing))
    {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (!NameHasExtension(name, extension))
            continue;
        HostFindData data;
        struct stat status{};
        // Flags of 0 follow symbolic links: a link to a folder is listed as a folder, and a link
        // whose target is missing is skipped.
        if (fstatat(dirfd(listing), entry->d_name, &status, 0) != 0 ||
            !PosixHostFile::ReadTimes(dirfd(listing), entry->d_name, data.m_times))
            continue;   // gone since it was listed
        data.m_name = name;
        data.m_isFolder = S_ISDIR(status.st_mode);
        entries.push_back(std::move(data));
    }
    closedir(listing);
    return m_searches.Open(std::move(entries), out);
}

bool PosixHostFileSystem::FindNext(int32_t search, HostFindData& out)
{
    return m_searches.Next(search, out);
}

void PosixHostFileSystem::FindClose(int32_t search)
{
    m_searches.Close(search);
}

// Tries the environment variable, then user-dirs.dirs, then Documents under the home folder. The
// result is not checked for existence; false means that no source gave a usable path.
bool PosixHostFileSystem::GetDocumentsFolder(std::string& out)
{
    const std::string home = EnvironmentFolder("HOME");
    out = EnvironmentFolder("XDG_DOCUMENTS_DIR");
    if (out.empty())
        out = DocumentsFromUserDirs(home);
    if (out.empty() && !home.empty())
        out = (home == "/" ? std::string() : home) + "/Documents";
    return !out.empty();
}

bool PosixHostFileSystem::GetExecutablePath(std::string& out)
{
    std::string buffer(256, '\0');
    for (;;)
    {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return false;
        // readlink cuts a long path without saying so, so a completely filled buffer may hold only
        // a part. A path of exactly 256 bytes is therefore read again with 512.
        if (static_cast<size_t>(length) < buffer.size())
        {
            buffer.resize(static_cast<size_t>(length));
            out = std::move(buffer);
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// True for folders and other entries too, not just regular files.
bool PosixHostFileSystem::FileExists(std::string_view path)
{
    std::string hostPath;
    struct stat status{};
    return ToHostPath(path, hostPath) && stat(hostPath.c_str(), &status) == 0;
}

bool PosixHostFileSystem::AppendText(std::string_view path, std::string_view text)
{
    std::string hostPath;
    if (!PrepareWrite(path) || !ToHostPath(path, hostPath))
        return false;
    const int descriptor = OpenRegularFile(hostPath, O_WRONLY | O_APPEND | O_CREAT);
    ForgetListing(HostParentFolder(hostPath));
    if (descriptor < 0)
        return false;
    PosixHostFile file(descriptor);
    uint32_t written = 0;
    // Close is called here rather than left to the destructor, so that an error reported only at
    // closing also gives false. When Write fails, the destructor closes the file.
    return file.Write(text.data(), static_cast<uint32_t>(text.size()), written) && file.Close();
}

bool PosixHostFileSystem::GetCurrentFolder(std::string& out)
{
    std::string buffer(256, '\0');
    while (getcwd(buffer.data(), buffer.size()) == nullptr)
    {
        // ERANGE means the buffer is too small and is answered by doubling it; other errors end
        // the search.
        if (errno != ERANGE)
            return false;
        buffer.resize(buffer.size() * 2);
    }
    // Cuts the string at the terminator that getcwd wrote, dropping the unused rest of the buffer.
    buffer.resize(buffer.find('\0'));
    out = std::move(buffer);
    return true;
}

// Finds the stored spelling of a name, preferring an exact match over one that differs in case.
// With "Data.txt" and "data.txt" in the folder, "data.txt" returns itself, while "DATA.TXT"
// returns "Data.txt", the smaller of the two. The lock is held throughout, as ForgetListing on
// another thread could otherwise erase the listing in use.
bool PosixHostFileSystem::FindEntryName(const std::string& hostFolder, std::string_view name, std::string& storedName)
{
    std::lock_guard<std::mutex> hold(m_listingMutex);
    auto cached = m_listings.find(hostFolder);
    if (cached == m_listings.end())
    {
        FolderListing listing;
        // A folder that cannot be read is not cached, so it is tried again on the next look-up and
        // found once it exists.
        if (!ReadListing(hostFolder, listing))
            return false;
        cached = m_listings.emplace(hostFolder, std::move(listing)).first;
    }
    const FolderListing& listing = cached->second;
    if (listing.m_names.count(std::string(name)) != 0)
    {
        storedName = name;
        return true;
    }
    const auto folded = listing.m_byFoldedName.find(FoldNameCase(name));
    if (folded == listing.m_byFoldedName.end())
        return false;
    storedName = folded->second;
    return true;
}

bool PosixHostFileSystem::ReadListing(const std::string& hostFolder, FolderListing& out)
{
    DIR* folder = opendir(hostFolder.c_str());
    if (folder == nullptr)
        return false;
    while (const dirent* entry = readdir(folder))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        out.m_names.insert(name);
        // Several names differing only in case: the smallest wins, whatever the listing order.
        auto [slot, added] = out.m_byFoldedName.emplace(FoldNameCase(name), name);
        if (!added && name < slot->second)
            slot->second = name;
    }
    closedir(folder);
    return true;
}

// Takes m_listingMutex, which is not recursive, so the caller must not hold it. The key has to be
// spelled as it was given to FindEntryName; a folder that was never listed is no error.
void PosixHostFileSystem::ForgetListing(const std::string& hostFolder)
{
    std::lock_guard<std::mutex> hold(m_listingMutex);
    m_listings.erase(hostFolder);
}

// Paths outside the drives need no preparation and pass at once. For drive paths the folder is
// checked at each write, so one removed while the program runs is made again; an empty
// m_driveFolder refuses the write.
bool PosixHostFileSystem::PrepareWrite(std::string_view gamePath)
{
    if (!IsDrivePath(gamePath))
        return true;
    return !m_driveFolder.empty() && CreateHostDirectoryTree(m_driveFolder) != ECreateDirectoryResult_Failed;
}
