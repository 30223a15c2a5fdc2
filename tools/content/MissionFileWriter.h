#pragma once

// Writes mission archives: the "EM__" entry's data, an image holding one "LELD" entry whose image
// holds the mission chunks. Tests use the chunk step to damage one chunk before the image is laid.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

/// One property of a block: its name, type byte and value bytes (a string property names its text,
/// whose string-table index the writer stores).
struct MissionPropertySpec
{
    std::string m_name;
    uint8_t m_type = 0;
    std::vector<uint8_t> m_value;
    std::string m_text;
};

/// A node or actor record and its property block.
struct MissionRecordSpec
{
    uint8_t m_type = 0;
    uint32_t m_word = 0; ///< the actor word (actors only)
    uint32_t m_wordA = 0;
    uint32_t m_wordB = 0;
    std::vector<MissionPropertySpec> m_properties;
};

/// What a mission holds.
struct MissionSpec
{
    uint16_t m_id = 0;
    std::vector<std::pair<int16_t, int16_t>> m_counters;                      ///< id, value
    std::vector<std::vector<uint32_t>> m_actorSets;                           ///< member indices
    std::vector<std::vector<std::pair<uint8_t, uint16_t>>> m_wireCollections; ///< kind, target
    std::vector<MissionRecordSpec> m_actors;
    std::vector<MissionRecordSpec> m_nodes;
    std::vector<uint16_t> m_nodeEntries;
    int32_t m_streamedBank = -1; ///< -1: none
    std::vector<uint32_t> m_soundBanks;
    int32_t m_animation = -1; ///< -1: none
    std::array<uint8_t, 48> m_info = {};
};

/// One chunk of the mission image (with its own chunks for "LEAC" and "LENC").
struct MissionChunkBytes
{
    uint32_t m_tag = 0;
    std::vector<uint8_t> m_bytes;
    std::vector<MissionChunkBytes> m_children;
};

namespace MissionFileWriter
{
/// Appends a value's bytes as the machine (little-endian) holds them.
template <typename T>
void Append(std::vector<uint8_t>& bytes, T value)
{
    const size_t at = bytes.size();
    bytes.resize(at + sizeof value);
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

/// The chunks of a mission in archive order; the strings are the property names and texts.
std::vector<MissionChunkBytes> BuildChunks(const MissionSpec& spec);
/// Lays chunks out as an "EM__" entry's data; false with a one-line reason.
[[nodiscard]] bool WriteImage(const std::vector<MissionChunkBytes>& chunks, std::vector<uint8_t>& out,
                              std::string& error);
/// BuildChunks, WriteImage, then the mission check: false with a one-line reason.
[[nodiscard]] bool Write(const MissionSpec& spec, std::vector<uint8_t>& out, std::string& error);
/// The chunk archive image that carries a mission entry as a spool package's asset.
[[nodiscard]] bool WriteAsset(const std::vector<uint8_t>& mission, std::vector<uint8_t>& out, std::string& error);
} // namespace MissionFileWriter
