/*
 * Saves the profile's settings block to a file and loads it back. Read takes the bytes into a
 * buffer, checks them and only then replaces the live block; a file it refuses goes through
 * MoveAside before Write puts the live settings in its place. A failed move sets m_keptInPlace,
 * which blocks Write for the life of the object. Both directions start from BuildPath, which also
 * makes sure the folder exists.
 */
#include "game/profile/UserConfig.h"

#include "core/files/DataFileReport.h"
#include "core/files/SaveStorageText.h"
#include "game/codec/ProfileChecksums.h"
#include "game/codec/UserConfigBlock.h"
#include "game/profile/PlayerProfile.h"
#include "platform/PlatformBackends.h"
#include "platform/files/HostFile.h"
#include "platform/files/HostFileSystem.h"
#include "platform/files/SafeFileWriter.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

UserConfig::UserConfig(PlayerProfile& profile, HostFileSystem* files) : m_profile(profile), m_files(files)
{
}

HostFileSystem* UserConfig::Files() const
{
    // A file system given to the constructor wins over the platform's. The result can still be
    // null without a platform, so BuildPath tests it before Read and Write use it.
    if (m_files != nullptr)
        return m_files;
    PlatformBackends* const platform = GetPlatform();
    return platform != nullptr ? &platform->GetFileSystem() : nullptr;
}

uint32_t UserConfig::ComputeChecksum(const uint8_t* block, uint32_t length)
{
    return ComputeUserConfigChecksum(block, length);
}

bool UserConfig::BuildPath(std::string& out)
{
    HostFileSystem* const files = Files();
    if (files == nullptr)
        return false;
    std::string documents;
    if (!files->GetDocumentsFolder(documents))
        return false;
    const std::string folder = documents + "\\" + kFolderName;
    const std::string path = folder + "\\" + kFileName;
    // The length is counted in UTF-16 units without a terminator, so 259 is the longest accepted
    // and 260 is refused.
    if (SaveTextFromUtf8(path).size() >= size_t(kPathUnits))
        return false;
    if (files->CreateDirectoryTree(folder) == ECreateDirectoryResult_Failed)
        return false;
    out = path;
    return true;
}

bool UserConfig::Write()
{
    std::string path;
    if (m_keptInPlace || !BuildPath(path))
        return false;
    uint32_t size = 0;
    uint8_t* const block = m_profile.GetSettingsBlock(size);
    // The checksum goes into the live block first, so the bytes written below carry it.
    StoreU32(block, SettingsLayout::kChecksum, ComputeChecksum(block, size));
    SafeFileWriter writer(*Files());
    if (!writer.Begin(path) || !writer.Write(block, size))
        return false;
    return writer.Commit();
}

void UserConfig::Report(const std::string& path, const std::string& reason) const
{
    std::string host;
    if (!Files()->ToHostPath(path, host))
        host.clear();
    // The player reads the path as his system writes paths.
    std::string shown = path;
    std::replace(shown.begin(), shown.end(), '\\', '/');
    ReportDataFile(shown.c_str(), host, reason.c_str());
}

std::string UserConfig::FreeRefusedName(const std::string& path) const
{
    // Copy 1 gives "Config.QVRUser.refused", copy 2 adds ".2", and so on up to ".99"; a name
    // already in use is passed over.
    for (int copy = 1; copy <= kMaxRefusedCopies; ++copy)
    {
        std::string name = path + kRefusedSuffix;
        if (copy > 1)
        {
            name += '.';
            name += std::to_string(copy);
        }
        if (!Files()->FileExists(name))
            return name;
    }
    return std::string();
}

bool UserConfig::MoveAside(const std::string& path, const char* reason)
{
    const std::string refused = FreeRefusedName(path);
    if (refused.empty() || !Files()->RenameFile(path, refused))
    {
        m_keptInPlace = true;
        Report(path, std::string(reason) + "; it cannot be moved aside" +
                         (refused.empty() ? " (every refused copy's name is taken)" : "") +
                         ", so it is left as it is and the settings are not written this run");
        return false;
    }
    // Keeps the part after the last separator; without one, npos + 1 wraps to 0 and the whole name
    // stays.
    const std::string kept = refused.substr(refused.find_last_of("/\\") + 1);
    Report(path, std::string(reason) + "; kept as " + kept + ", the settings in use are written anew");
    return true;
}

bool UserConfig::Read()
{
    std::string path;
    if (!BuildPath(path))
        return false;
    HostFileSystem& files = *Files();
    std::unique_ptr<HostFile> file = files.OpenFile(path, EOpenMode_Read);
    if (file == nullptr)
    {
        // Missing: written from the live settings. There but unreadable: kept aside first.
        if (files.FileExists(path) && !MoveAside(path, "cannot be opened"))
            return false;
        (void)Write();
        // False even if the new file was written, as nothing was loaded.
        return false;
    }

    uint32_t size = 0;
    uint8_t* const block = m_profile.GetSettingsBlock(size);
    std::vector<uint8_t> bytes(size);
    uint32_t read = 0;
    const bool readOk = file->Read(bytes.data(), size, read);
    // The file is closed before MoveAside may rename it.
    file->Close();
    file.reset();
    // Only the bytes actually read are checked. After a failed read the value is a filler: the
    // reason below is picked by readOk.
    const EUserConfigCheck check = readOk ? CheckUserConfigBytes(bytes.data(), read) : EUserConfigCheck_Short;
    if (!readOk || check != EUserConfigCheck_Ok)
    {
        if (!MoveAside(path, readOk ? DescribeUserConfigCheck(check) : "cannot be read"))
            return false;
        (void)Write();
        return false;
    }

    // The bytes have passed the check, so the live block is replaced only here; its ranges are
    // then corrected in place before CommitSettings runs.
    std::copy(bytes.begin(), bytes.end(), block);
    const std::vector<std::string> replaced = SanitiseUserConfig(block, m_profile.GetDefaultSettings());
    if (!replaced.empty())
    {
        std::string reason = "fields outside their range take their defaults or are cut:";
        for (size_t i = 0; i < replaced.size(); ++i)
            reason += (i == 0 ? " " : ", ") + replaced[i];
        Report(path, reason);
    }
    m_profile.CommitSettings();
    return true;
}
