#pragma once

#include <cstdint>
#include <string>

class HostFileSystem;
class PlayerProfile;

/// The user configuration file "Config.QVRUser" in "My Games\Tamsol Pelorand" under the
/// Documents folder: the profile's settings block byte for byte, with its checksum and version.
///
/// A file that is there but refused (short, another version, a wrong checksum) or unreadable is
/// moved aside before a new one is written, so the earned rewards it held are never lost without
/// a copy: to "Config.QVRUser.refused", or, when that name is taken by an earlier refused copy, to
/// the first free one of "Config.QVRUser.refused.2" to ".refused.99". When it cannot be moved
/// aside it is left as it is and nothing is written over it for the rest of the run. A replacing
/// write goes through a temporary file, so a failure leaves the previous file whole.
class UserConfig
{
public:
    static constexpr const char* kFolderName = "My Games\\Tamsol Pelorand";
    static constexpr const char* kFileName = "Config.QVRUser";
    static constexpr const char* kRefusedSuffix = ".refused";
    /// The refused copies kept side by side, the unnumbered first one included.
    static constexpr int kMaxRefusedCopies = 99;
    /// UTF-16 units a path may take, terminator included.
    static constexpr int kPathUnits = 260;

    /// Over the platform's file system, or `files` when given (it must outlive the object).
    explicit UserConfig(PlayerProfile& profile, HostFileSystem* files = nullptr);

    /// Writes the profile's live settings block, its checksum put in its first word. False when
    /// the path cannot be built, not every byte reached the file, or a refused file that could not
    /// be moved aside stands there.
    bool Write();
    /// Reads the file into the live settings block; true only for a valid file. A valid file's
    /// fields outside their ranges take their defaults. A missing or refused file leaves the live
    /// block as it was and is written anew from it (a refused one moved aside first).
    bool Read();
    /// The file's path below the Documents folder, making the folder when missing; false (nothing
    /// touched) when there is no Documents folder, the path is too long or the folder cannot be made.
    bool BuildPath(std::string& out);

    static uint32_t ComputeChecksum(const uint8_t* block, uint32_t length);

private:
    HostFileSystem* Files() const;
    /// Moves a present file aside to the first free refused name; false when it cannot be moved.
    bool MoveAside(const std::string& path, const char* reason);
    /// The first refused name no file takes; empty when all are taken.
    std::string FreeRefusedName(const std::string& path) const;
    /// Reports a line about the file at a game path, naming the host file it resolves to.
    void Report(const std::string& path, const std::string& reason) const;

    PlayerProfile& m_profile;
    HostFileSystem* m_files;   ///< not owned; null: the platform's
    bool m_keptInPlace = false;   ///< a refused file could not be moved aside: it is never written over
};
