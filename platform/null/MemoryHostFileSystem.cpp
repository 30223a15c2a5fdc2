/*
 * Keeps a whole file tree as a flat map from absolute host path to node, where a folder is just a
 * node with a flag and its children are found by comparing parent paths. Public calls resolve a
 * game path to a host path first, then lock the mutex and work on the map through private helpers
 * that expect it to be held. The mutex is not recursive, so a method that locks must not be called
 * from one that already holds it. Open handles share nodes with the map and come back to this
 * object for the lock, the scripts, the write allowance and the current time.
 */
#include "platform/null/MemoryHostFileSystem.h"

#include "platform/null/MemoryAsyncReadFile.h"
#include "platform/null/MemoryHostFile.h"

#include <algorithm>

namespace
{
// Gives the part after the last slash: "/game/DATA/X.BIN" becomes "X.BIN", and text without a
// slash is returned whole.
std::string LastComponent(const std::string& hostPath)
{
    const size_t slash = hostPath.find_last_of('/');
    return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

// Adds a slash only where the folder lacks one, so that "/" and "A" make "/A" and not "//A", which
// would miss the map's exact keys.
std::string JoinHostPath(const std::string& folder, std::string_view name)
{
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}
}

MemoryHostFileSystem::MemoryHostFileSystem()
{
    // The root exists from the start, so looking up "/" finds a folder even in an empty file
    // system.
    auto root = std::make_shared<MemoryFileNode>();
    root->m_isFolder = true;
    m_nodes["/"] = std::move(root);
}

MemoryHostFileSystem::~MemoryHostFileSystem() = default;

bool MemoryHostFileSystem::AddFile(const std::string& hostPath, std::vector<uint8_t> bytes)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    // The length test rejects both the empty path and "/" itself, which can never be a file.
    if (hostPath.size() < 2 || hostPath.front() != '/' ||
        MakeFolders(HostParentFolder(hostPath)) == ECreateDirectoryResult_Failed)
        return false;
    std::shared_ptr<MemoryFileNode> node = FindNode(hostPath);
    if (node != nullptr && node->m_isFolder)
        return false;
    // An existing file keeps its node and creation time, so handles already open on it see the new
    // bytes.
    if (node == nullptr)
    {
        node = std::make_shared<MemoryFileNode>();
        node->m_creationSeconds = m_nowSeconds;
        m_nodes[hostPath] = node;
    }
    node->m_bytes = std::move(bytes);
    node->m_lastWriteSeconds = m_nowSeconds;
    return true;
}

bool MemoryHostFileSystem::AddFolder(const std::string& hostPath)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return !hostPath.empty() && hostPath.front() == '/' && MakeFolders(hostPath) != ECreateDirectoryResult_Failed;
}

bool MemoryHostFileSystem::GetFileBytes(const std::string& hostPath, std::vector<uint8_t>& out) const
{
    std::lock_guard<std::mutex> hold(m_mutex);
    const std::shared_ptr<MemoryFileNode> node = FindNode(hostPath);
    if (node == nullptr || node->m_isFolder)
        return false;
    out = node->m_bytes;
    return true;
}

bool MemoryHostFileSystem::HasEntry(const std::string& hostPath) const
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return FindNode(hostPath) != nullptr;
}

bool MemoryHostFileSystem::SetReadScript(std::string_view path, const MemoryReadScript& script)
{
    std::string hostPath;
    if (!ToHostPath(path, hostPath))
        return false;
    std::lock_guard<std::mutex> hold(m_mutex);
    // Replaces the file's earlier script, including whatever was left of its counts. The file need
    // not have an entry in the map.
    m_scripts[hostPath] = script;
    return true;
}

void MemoryHostFileSystem::SetDefaultReadScript(const MemoryReadScript& script)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    m_defaultScript = script;
}

std::vector<MemoryReadRecord> MemoryHostFileSystem::GetIssuedReads() const
{
    std::lock_guard<std::mutex> hold(m_mutex);
    // The copy is made before the lock is released, so the caller's list does not change as more
    // reads are issued.
    return m_issuedReads;
}

void MemoryHostFileSystem::ClearIssuedReads()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    m_issuedReads.clear();
}

void MemoryHostFileSystem::LimitWrites(uint64_t bytes)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    // Sets the remaining allowance afresh instead of adding to it. A limit of 0 blocks all data,
    // whereas no value means no limit.
    m_writeAllowance = bytes;
}

void MemoryHostFileSystem::ClearWriteLimit()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    m_writeAllowance.reset();
}

void MemoryHostFileSystem::SetNow(int64_t seconds)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    m_nowSeconds = seconds;
}

std::unique_ptr<AsyncReadFile> MemoryHostFileSystem::CreateAsyncReadFile()
{
    // The reader starts closed and keeps a reference to this object, which must therefore outlive
    // it.
    return std::make_unique<MemoryAsyncReadFile>(*this);
}

std::unique_ptr<HostFile> MemoryHostFileSystem::OpenFile(std::string_view path, EOpenMode mode)
{
    const bool mayCreate = mode == EOpenMode_WriteCreateNew || mode == EOpenMode_WriteOpenAlways;
    // Writing to a drive path makes the drive folder when it is missing. This runs before the lock
    // below because CreateDirectoryTree takes the same mutex.
    if (mayCreate && IsDrivePath(path) && CreateDirectoryTree(m_driveFolder) == ECreateDirectoryResult_Failed)
        return nullptr;
    std::string hostPath;
    if (!ToHostPath(path, hostPath))
        return nullptr;

    std::lock_guard<std::mutex> hold(m_mutex);
    std::shared_ptr<MemoryFileNode> node = FindNode(hostPath);
    if (node != nullptr && node->m_isFolder)
        return nullptr;
    switch (mode)
    {
    case EOpenMode_Read:
        if (node == nullptr)
            return nullptr;
        return std::make_unique<MemoryHostFile>(*this, node, false);
    case EOpenMode_WriteTruncateExisting:
        if (node == nullptr)
            return nullptr;
        // The node is emptied in place rather than replaced, so other handles on this file see it
        // shrink too.
        node->m_bytes.clear();
        node->m_lastWriteSeconds = m_nowSeconds;
        return std::make_unique<MemoryHostFile>(*this, node, true);
    case EOpenMode_WriteCreateNew:
    case EOpenMode_WriteOpenAlways:
    {
        if (node != nullptr)
        {
            if (mode == EOpenMode_WriteCreateNew)
                return nullptr;
            // Existing bytes are kept and the handle starts at position 0, so a caller that wants
            // to append must move to the end first.
            return std::make_unique<MemoryHostFile>(*this, node, true);
        }
        // Apart from the drive folder, parents are not made on demand: a new file needs its folder
        // to exist already.
        const std::shared_ptr<MemoryFileNode> parent = FindNode(HostParentFolder(hostPath));
        if (parent == nullptr || !parent->m_isFolder)
            return nullptr;
        node = std::make_shared<MemoryFileNode>();
        node->m_creationSeconds = m_nowSeconds;
        node->m_lastWriteSeconds = m_nowSeconds;
        m_nodes[hostPath] = node;
        return std::make_unique<MemoryHostFile>(*this, node, true);
    }
    default:
        return nullptr;
    }
}

bool MemoryHostFileSystem::DeleteFile(std::string_view path)
{
    std::string hostPath;
    if (!ToHostPath(path, hostPath))
        return false;
    std::lock_guard<std::mutex> hold(m_mutex);
    const auto found = m_nodes.find(hostPath);
    if (found == m_nodes.end() || found->second->m_isFolder)
        return false;
    // Removes only the map's reference. A handle that is still open keeps the node and its bytes
    // alive.
    m_nodes.erase(found);
    return true;
}

bool MemoryHostFileSystem::RenameFile(std::string_view from, std::string_view to)
{
    std::string fromHost;
    std::string toHost;
    if (!ToHostPath(from, fromHost) || !ToHostPath(to, toHost))
        return false;
    std::lock_guard<std::mutex> hold(m_mutex);
    const auto source = m_nodes.find(fromHost);
    if (source == m_nodes.end() || source->second->m_isFolder)
        return false;
    const std::shared_ptr<MemoryFileNode> target = FindNode(toHost);
    const std::shared_ptr<MemoryFileNode> targetFolder = FindNode(HostParentFolder(toHost));
    // The target may be missing or a file, but its folder must exist. These checks come before the
    // map is changed, so a refused rename leaves both entries as they were.
    if ((target != nullptr && target->m_isFolder) || targetFolder == nullptr || !targetFolder->m_isFolder)
        return false;
    if (fromHost == toHost)
        return true;
    // Take a reference before the erase, which invalidates the iterator and could otherwise free
    // the node.
    std::shared_ptr<MemoryFileNode> node = source->second;
    m_nodes.erase(source);
    // A file already at the target path is replaced; handles open on it keep the old node. The
    // moved node keeps its times.
    m_nodes[toHost] = std::move(node);
    return true;
}

ECreateDirectoryResult MemoryHostFileSystem::CreateDirectoryTree(std::string_view path)
{
    if (IsDrivePath(path))
    {
        // The inner scope releases the mutex before the path is resolved and before it is locked
        // again below; holding it on would lock it twice.
        std::lock_guard<std::mutex> hold(m_mutex);
        if (MakeFolders(m_driveFolder) == ECreateDirectoryResult_Failed)
            return ECreateDirectoryResult_Failed;
    }
    std::string hostPath;
    if (!ToHostPath(path, hostPath))
        return ECreateDirectoryResult_Failed;
    std::lock_guard<std::mutex> hold(m_mutex);
    return MakeFolders(hostPath);
}

int32_t MemoryHostFileSystem::FindFirst(std::string_view folder, std::string_view extension, HostFindData& out)
{
    std::string hostFolder;
    if (!ToHostPath(folder, hostFolder))
        return kNoSearch;
    std::lock_guard<std::mutex> hold(m_mutex);
    const std::shared_ptr<MemoryFileNode> folderNode = FindNode(hostFolder);
    if (folderNode == nullptr || !folderNode->m_isFolder)
        return kNoSearch;

    // Matches are gathered in full under the lock, so FindNext works from this list and not from
    // the live map.
    std::vector<HostFindData> entries;
    for (const auto& [path, node] : m_nodes)
    {
        // Takes direct children only: a search of "/game" considers "/game/DATA" but not
        // "/game/DATA/X.BIN". The folder itself is skipped explicitly.
        if (path == hostFolder || HostParentFolder(path) != hostFolder)
            continue;
        const std::string name = LastComponent(path);
        if (!NameHasExtension(name, extension))
            continue;
        HostFindData data;
        data.m_name = name;
        data.m_isFolder = node->m_isFolder;
        data.m_times = TimesOf(*node);
        entries.push_back(std::move(data));
    }
    return m_searches.Open(std::move(entries), out);
}

bool MemoryHostFileSystem::FindNext(int32_t search, HostFindData& out)
{
    return m_searches.Next(search, out);
}

void MemoryHostFileSystem::FindClose(int32_t search)
{
    m_searches.Close(search);
}

bool MemoryHostFileSystem::GetDocumentsFolder(std::string& out)
{
    out = m_documentsFolder;
    // An empty setting stands for an unknown folder, which lets a test make this call fail.
    return !out.empty();
}

bool MemoryHostFileSystem::GetExecutablePath(std::string& out)
{
    out = m_executablePath;
    return !out.empty();
}

bool MemoryHostFileSystem::FileExists(std::string_view path)
{
    std::string hostPath;
    return ToHostPath(path, hostPath) && HasEntry(hostPath);
}

bool MemoryHostFileSystem::AppendText(std::string_view path, std::string_view text)
{
    std::unique_ptr<HostFile> file = OpenFile(path, EOpenMode_WriteOpenAlways);
    // The open mode creates a missing file and keeps the text of an existing one; moving to the
    // current size then turns the write into an append.
    if (file == nullptr || !file->SetPosition(file->GetSize()))
        return false;
    uint32_t written = 0;
    // False can also mean that the write limit cut the text short, in which case the first part
    // has been stored.
    return file->Write(text.data(), static_cast<uint32_t>(text.size()), written) && file->Close();
}

bool MemoryHostFileSystem::GetCurrentFolder(std::string& out)
{
    out = m_currentFolder;
    return !out.empty();
}

// Finds how a name is really spelled in a folder. An exact match wins; otherwise letter case is
// ignored. It locks the mutex itself, so callers must not hold it.
bool MemoryHostFileSystem::FindEntryName(const std::string& hostFolder, std::string_view name, std::string& storedName)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    const std::shared_ptr<MemoryFileNode> folder = FindNode(hostFolder);
    if (folder == nullptr || !folder->m_isFolder)
        return false;
    if (FindNode(JoinHostPath(hostFolder, name)) != nullptr)
    {
        storedName = name;
        return true;
    }
    bool found = false;
    for (const auto& entry : m_nodes)
    {
        const std::string& path = entry.first;
        if (path == hostFolder || HostParentFolder(path) != hostFolder)
            continue;
        const std::string candidate = LastComponent(path);
        // Of several matches the smallest in byte order is kept, which makes the choice
        // repeatable: "data.bin" with both "Data.bin" and "DATA.BIN" stored gives "DATA.BIN".
        if (EqualsIgnoringCase(candidate, name) && (!found || candidate < storedName))
        {
            storedName = candidate;
            found = true;
        }
    }
    return found;
}

std::shared_ptr<MemoryFileNode> MemoryHostFileSystem::FindNode(const std::string& hostPath) const
{
    const auto found = m_nodes.find(hostPath);
    return found == m_nodes.end() ? nullptr : found->second;
}

ECreateDirectoryResult MemoryHostFileSystem::MakeFolders(const std::string& hostPath)
{
    // Each step overwrites the result, so the last folder in the chain decides between Created and
    // AlreadyExists. An empty chain gives AlreadyExists.
    ECreateDirectoryResult result = ECreateDirectoryResult_AlreadyExists;
    for (const std::string& folder : HostFolderChain(hostPath))
    {
        const std::shared_ptr<MemoryFileNode> node = FindNode(folder);
        if (node == nullptr)
        {
            auto made = std::make_shared<MemoryFileNode>();
            made->m_isFolder = true;
            made->m_creationSeconds = m_nowSeconds;
            made->m_lastWriteSeconds = m_nowSeconds;
            m_nodes[folder] = std::move(made);
            result = ECreateDirectoryResult_Created;
        }
        else if (node->m_isFolder)
        {
            result = ECreateDirectoryResult_AlreadyExists;
        }
        else
        {
            // Folders made earlier in the chain stay in place when a file blocks the rest.
            return ECreateDirectoryResult_Failed;
        }
    }
    return result;
}

MemoryReadScript& MemoryHostFileSystem::ScriptFor(const std::string& hostPath)
{
    const auto found = m_scripts.find(hostPath);
    // Returned by reference because readers count the failures down in place. Files without their
    // own script share the default one, so a failure used by one file is gone for the others.
    return found != m_scripts.end() ? found->second : m_defaultScript;
}

HostFileTimes MemoryHostFileSystem::TimesOf(const MemoryFileNode& node) const
{
    HostFileTimes times;
    times.m_creation = FileTimeFromUnix(node.m_creationSeconds, 0);
    times.m_lastWrite = FileTimeFromUnix(node.m_lastWriteSeconds, 0);
    return times;
}

uint32_t MemoryHostFileSystem::TakeWriteAllowance(uint32_t wanted)
{
    if (!m_writeAllowance.has_value())
        return wanted;
    // With 10 bytes left and 16 wanted, 10 are granted and nothing remains, so later writes get 0
    // until the limit is changed or cleared.
    const uint32_t allowed = static_cast<uint32_t>(std::min<uint64_t>(wanted, *m_writeAllowance));
    *m_writeAllowance -= allowed;
    return allowed;
}
