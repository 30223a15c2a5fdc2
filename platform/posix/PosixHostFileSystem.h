#pragma once

#include "platform/files/HostFileSystem.h"
#include "platform/files/HostSearchTable.h"
#include "platform/posix/FileReadWorker.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

/// HostFileSystem over POSIX calls. Each folder's listing is read once for the case-insensitive
/// look-up and kept until the game itself creates, renames or deletes an entry in it; changes
/// made behind the game's back are not seen in a folder already listed.
class PosixHostFileSystem final : public HostFileSystem
{
public:
    /// Drive-letter paths lie under this folder of the state home.
    static constexpr const char* kDriveFolderName = "tamsol-pelorand";

    /// Takes the drive folder from the environment (DriveFolderFromEnvironment).
    PosixHostFileSystem();
    ~PosixHostFileSystem() override;

    /// $XDG_STATE_HOME/tamsol-pelorand, else $HOME/.local/state/tamsol-pelorand; empty (and
    /// drive paths refused) when neither names an absolute folder.
    static std::string DriveFolderFromEnvironment();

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
    /// One folder's entries, for the case-insensitive look-up.
    struct FolderListing
    {
        std::unordered_set<std::string> m_names;
        std::unordered_map<std::string, std::string> m_byFoldedName;   ///< lower-case name → stored name
    };

    [[nodiscard]] static bool ReadListing(const std::string& hostFolder, FolderListing& out);
    void ForgetListing(const std::string& hostFolder);
    ECreateDirectoryResult CreateHostDirectoryTree(const std::string& hostPath);
    /// Makes the drive folder when a write goes to a drive path.
    bool PrepareWrite(std::string_view gamePath);

    std::string m_driveFolder;
    std::mutex m_listingMutex;
    std::unordered_map<std::string, FolderListing> m_listings;   ///< by host folder
    HostSearchTable m_searches;
    FileReadWorker m_worker;
};
