// Fuzz target: the bytes of a user configuration file (its checksum made right for half the
// inputs, so the field checks are reached), read into a profile over a memory file system, then
// applied. A read file must leave every field inside its range; a refused one must be kept aside
// byte for byte; either way the file left behind must be a valid configuration.
#include "fuzz/FuzzCheck.h"
#include "game/codec/ProfileChecksums.h"
#include "game/codec/ProfileLayout.h"
#include "game/codec/UserConfigBlock.h"
#include "game/profile/PlayerProfile.h"
#include "platform/null/MemoryHostFileSystem.h"

#include <cstdint>
#include <vector>

namespace
{
constexpr const char* kConfigFile = "/home/player/Documents/My Games/Tamsol Pelorand/Config.QVRUser";
constexpr const char* kRefusedFile = "/home/player/Documents/My Games/Tamsol Pelorand/Config.QVRUser.refused";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    if (size % 2 == 0 && bytes.size() >= SettingsLayout::kSize)
        StoreU32(bytes.data(), 0, ComputeUserConfigChecksum(bytes.data(), SettingsLayout::kSize));

    MemoryHostFileSystem files;
    Check(files.AddFile(kConfigFile, bytes));
    PlayerProfile profile(&files);
    const bool valid = CheckUserConfigBytes(bytes.data(), bytes.size()) == EUserConfigCheck_Ok;
    const bool read = profile.GetUserConfig().Read();
    Check(read == valid);
    uint32_t blockSize = 0;
    const uint8_t* const settings = profile.GetSettingsBlock(blockSize);
    if (read)
    {
        for (const UserConfigField& field : UserConfigFields())
            Check(IsUserConfigFieldValid(settings, field));
    }
    else
    {
        std::vector<uint8_t> refused;
        Check(files.GetFileBytes(kRefusedFile, refused) && refused == bytes);
    }
    profile.ApplySettings();
    std::vector<uint8_t> written;
    Check(files.GetFileBytes(kConfigFile, written));
    Check(CheckUserConfigBytes(written.data(), written.size()) == EUserConfigCheck_Ok);
    return 0;
}
