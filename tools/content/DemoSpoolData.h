#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/// The demo's spool packages: one chunk archive per resource kind whose first entry, "SSIC", holds
/// the index ("SSLP", and for missions the load-estimate table "MRRD") and whose other entries hold
/// one asset each, on 2048-byte blocks. Each loader group's buffer is the largest buffer its assets
/// need.
namespace DemoSpoolData
{
/// The ids a level start asks for, by era.
inline constexpr uint16_t kCharacterIdsNow[] = {4, 88};
inline constexpr uint16_t kCharacterIdsThen[] = {29, 56};
/// The police officers of each era, packaged with them.
inline constexpr uint16_t kPoliceCharacterIdsNow[] = {86, 87};
inline constexpr uint16_t kPoliceCharacterIdsThen[] = {57, 55};
/// The name of the model entry in a character asset.
inline constexpr const char* kCharacterModelName = "CharacterModel";
inline constexpr uint16_t kVehicleIdNow = 11;
inline constexpr uint16_t kVehicleIdThen = 45;
/// The audio package's speech bank: its id is its bank slot.
inline constexpr uint16_t kSpeechBankId = 21;
/// The id of the mission text table.
inline constexpr uint16_t kTextTableId = 1;

/// One asset: its id, loader group and the inner archive its entry holds.
struct Asset
{
    uint16_t m_id = 0;
    uint8_t m_group = 0;
    std::vector<uint8_t> m_image;
};

/// What a package is made of.
struct PackageSpec
{
    std::vector<Asset> m_assets;
    uint8_t m_loaderCount[2] = {};
    /// The load-estimate table, carried beside the index (empty: none).
    std::vector<uint8_t> m_estimates;
    /// Further entries carried beside the index: their tags and data.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> m_indexEntries;
};

/// A package's bytes; false with a one-line reason.
[[nodiscard]] bool BuildPackage(const PackageSpec& spec, std::vector<uint8_t>& out, std::string& error);

[[nodiscard]] bool BuildCharacterPackage(std::vector<uint8_t>& out, std::string& error);
[[nodiscard]] bool BuildVehiclePackage(std::vector<uint8_t>& out, std::string& error);
[[nodiscard]] bool BuildAudioPackage(std::vector<uint8_t>& out, std::string& error);
/// The text package: the general table (key kTextTableId) and the given string tables, each an
/// asset of its own whose id is its key.
[[nodiscard]] bool BuildTextPackage(const std::vector<std::pair<uint16_t, std::vector<uint8_t>>>& tables,
                                    std::vector<uint8_t>& out, std::string& error);
} // namespace DemoSpoolData
