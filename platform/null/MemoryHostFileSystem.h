#pragma once

#include "platform/files/HostFileSystem.h"
#include "platform/files/HostSearchTable.h"

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

/// How the overlapped reads of one memory file behave; the counts are used up as reads go.
struct MemoryReadScript
{
    static constexpr uint32_t kNoShortRead = UINT32_MAX;

    uint32_t m_pendingPolls = 0;       ///< results answered Pending before each read finishes
    uint32_t m_failingIssues = 0;      ///< IssueRead calls to answer Failed, one after another
    uint32_t m_failingReads = 0;       ///< issued reads to finish Failed, one after another
    int32_t m_failureCode = EIO;       ///< error code of those failed reads
    uint32_t m_noResourcesAbove = 0;   ///< reads longer than this (bytes) answer NoResources; 0 = no limit
    uint32_t m_shortReadBytes = kNoShortRead;   ///< each read ends early (EndOfFile) after this many bytes
};

/// A read the memory backend issued, as tests inspect it.
struct MemoryReadRecord
{
    std::string m_hostPath;
    uint32_t m_offset = 0;
    uint32_t m_length = 0;
};

/// One file or folder of the memory backend.
struct MemoryFileNode
{
    bool m_isFolder = false;
    std::vector<uint8_t> m_bytes;
    int64_t m_creationSeconds = 0;    ///< since 1970, UTC
    int64_t m_lastWriteSeconds = 0;
};

/// A HostFileSystem held in memory, for tests: files are put in and read back by host path,
/// overlapped reads can be scripted per file (slow, failing, short, refused for resources),
/// and writes can be cut short as on a full disk.
class MemoryHostFileSystem final : public HostFileSystem
{
public:
    MemoryHostFileSystem();
    ~MemoryHostFileSystem() override;

    // Set-up and inspection; paths here are exact absolute host paths ("/game/DATA/X.BIN").
    /// Puts a file in (replacing one), making the folders above it.
    bool AddFile(const std::string& hostPath, std::vector<uint8_t> bytes);
    bool AddFolder(const std::string& hostPath);
    bool GetFileBytes(const std::string& hostPath, std::vector<uint8_t>& out) const;
    bool HasEntry(const std::string& hostPath) const;
    /// Scripts the overlapped reads of one file (a game path, resolved now).
    bool SetReadScript(std::string_view path, const MemoryReadScript& script);
    /// Scripts the overlapped reads of every file without a script of its own.
    void SetDefaultReadScript(const MemoryReadScript& script);
    /// The overlapped reads issued so far, oldest first.
    std::vector<MemoryReadRecord> GetIssuedReads() const;
    void ClearIssuedReads();
    /// From now on only this many more bytes can be written, as on a nearly full disk.
    void LimitWrites(uint64_t bytes);
    void ClearWriteLimit();
    /// The time given to files made or written from now on (seconds since 1970, UTC).
    void SetNow(int64_t seconds);
    void SetDocumentsFolder(std::string hostFolder) { m_documentsFolder = std::move(hostFolder); }
    void SetExecutablePath(std::string hostPath) { m_executablePath = std::move(hostPath); }
    void SetCurrentFolder(std::string hostFolder) { m_currentFolder = std::move(hostFolder); }
    void SetDriveFolder(std::string hostFolder) { m_driveFolder = std::move(hostFolder); }

    std::unique_ptr<AsyncReadFile> CreateAsyncReadFile() override;
    std::unique_ptr<HostFile> OpenFile(std::string_view path, EOpenMode mode) override;
    bool DeleteFile(std::string_view path) override;
    bool RenameFile(std::string_view from, std::string_view to) override;
    ECreateDirectoryResult CreateDirectoryTree(std::string_view path) override;
    int32_t FindFirst(std::string_view folder, std::string_view extension, HostFindData& out) override;
    bool FindNext(int32_t search, HostFindData& out) override;
    void FindClose(int32_t search) override;
    bool GetDocumentsFolder(std::string& out) override;
    bool GetExecutablePath(std::string& out) override;
    bool FileExists(std::string_view path) override;
    bool AppendText(std::string_view path, std::string_view text) override;

protected:
    std::string GetDriveFolder() override { return m_driveFolder; }
    bool GetCurrentFolder(std::string& out) override;
    bool FindEntryName(const std::string& hostFolder, std::string_view name, std::string& storedName) override;

private:
    friend class MemoryAsyncReadFile;
    friend class MemoryHostFile;

    /// The node at a host path; null when missing. Callers hold m_mutex.
    std::shared_ptr<MemoryFileNode> FindNode(const std::string& hostPath) const;
    /// Makes every missing folder of a host path; false when a file is in the way. Callers hold m_mutex.
    ECreateDirectoryResult MakeFolders(const std::string& hostPath);
    /// The script for a file's reads. Callers hold m_mutex.
    MemoryReadScript& ScriptFor(const std::string& hostPath);
    HostFileTimes TimesOf(const MemoryFileNode& node) const;
    /// How many of `wanted` bytes may still be written; uses them up. Callers hold m_mutex.
    uint32_t TakeWriteAllowance(uint32_t wanted);

    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<MemoryFileNode>> m_nodes;   ///< by exact host path
    std::map<std::string, MemoryReadScript> m_scripts;                ///< by exact host path
    MemoryReadScript m_defaultScript;
    std::vector<MemoryReadRecord> m_issuedReads;
    std::optional<uint64_t> m_writeAllowance;
    int64_t m_nowSeconds = 0;
    HostSearchTable m_searches;
    std::string m_documentsFolder = "/home/player/Documents";
    std::string m_executablePath = "/game/tamsol-pelorand";
    std::string m_currentFolder = "/";
    std::string m_driveFolder = "/state/tamsol-pelorand";
};
