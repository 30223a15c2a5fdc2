#pragma once

#include <string>
#include <string_view>

class PlayerProfile;
class SaveStorage;

/// What loading a save into the profile came to.
enum EProfileLoad
{
    EProfileLoad_Loaded,
    EProfileLoad_Missing,    ///< no save of that name
    EProfileLoad_Refused,    ///< not a save, or a payload the checks refuse
    EProfileLoad_Failed,     ///< the file could not be read
};

/// Writes the profile's live blocks A and B as the payload of the named save, the payload's
/// checksum in its first word, with its description and era picture; commits the blocks when
/// the save is written.
bool WriteProfileSave(PlayerProfile& profile, SaveStorage& storage, std::u16string_view name);

/// Reads the named save's payload into a scratch copy and checks it whole; only a payload that
/// passes every check is copied into the live blocks, committed, and earns its distance rewards.
/// A refused save leaves the profile as it was and is reported in one line naming the file and
/// the check. `levelCount` bounds the level index.
EProfileLoad LoadProfileSave(PlayerProfile& profile, SaveStorage& storage, std::u16string_view name,
                             int levelCount);

/// The save name a "-save:" path stands for: the path without its folder and extension.
std::u16string SaveNameFromPath(std::u16string_view path);
