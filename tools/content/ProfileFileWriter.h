#pragma once

#include "game/codec/UserConfigBlock.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Writers of the player's own files in the game's formats: save files (header and profile
/// payload) and the user configuration file. Tests and fuzz seeds make their files with them.
namespace ProfileFileWriter
{
/// The payload of a fresh profile's save (block A then block B), checksummed.
std::vector<uint8_t> FreshSavePayload();
/// The payload of a save part-way through the story: each mission of `completedMissions` has the
/// completed status (3), in that order, then each of `openMissions` (those the completed ones
/// opened) the available status (1), and the player holds `money`; checksummed.
std::vector<uint8_t> ProgressSavePayload(const std::vector<int32_t>& completedMissions, int32_t money,
                                         const std::vector<int32_t>& openMissions = {});
/// Puts the payload's checksum in its first word.
void SealSavePayload(std::vector<uint8_t>& payload);
/// A whole save file: the header naming the save, no extra block, the payload as given.
std::vector<uint8_t> SaveFile(std::u16string_view name, const std::vector<uint8_t>& payload);
/// The payload of a save file (the bytes after its header and blocks); false when it is no save.
bool SavePayloadOf(const std::vector<uint8_t>& file, size_t& offset);

/// A configuration file of the default settings, checksummed.
std::vector<uint8_t> DefaultUserConfig(const UserConfigDefaults& defaults = {});
/// Puts the configuration's checksum in its first word.
void SealUserConfig(std::vector<uint8_t>& config);
}  // namespace ProfileFileWriter
