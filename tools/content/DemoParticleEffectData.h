#pragma once

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace DemoCityData
{
struct Table;
}

/// The demo's data-driven particle effects: their definitions from data-src/sfx/particleeffects.txt
/// in the particle effect file, and the effects placed in the city (class 7 entities).
namespace DemoParticleEffectData
{
inline constexpr const char* kSourcePath = "sfx/particleeffects.txt";
/// The looping effects placed in the demo city: smoke from a roof near the start and a fountain.
inline constexpr uint32_t kRoofSmokeId = 378342100;
inline constexpr uint32_t kFountainId = 378342101;

/// The looping wisp of smoke, placed on a lamp post's head.
inline constexpr uint32_t kWispId = 378342054;
/// Record bytes of a placed effect that goes out with a static instance: the flag that says so, its
/// region key (two signed bytes) and the instance's bit in that region's visibility entry.
inline constexpr uint16_t kSwitchableFlag = 0x0002;
inline constexpr uint32_t kSwitchRegionAt = 16;
inline constexpr uint32_t kSwitchBitAt = 18;

/// One placed effect: its id at a place, turned about the vertical axis (degrees); when it names a
/// prop model, it goes out once the placement of that model standing at its spot turns loose.
struct PlacedEffect
{
    uint32_t m_effectId = 0;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_z = 0.0f;
    float m_yawDegrees = 0.0f;
    std::string m_switchProp;
};

/// The "PTDT" entry from the source text; false with a reason naming the line.
[[nodiscard]] bool BuildEntry(const std::string& text, std::vector<uint8_t>& out, std::string& error);
/// "sfx\particleeffects.ppx": each of its entries a package holding the "PTDT" entry.
[[nodiscard]] bool BuildArchive(const std::filesystem::path& sourceDir, std::vector<uint8_t>& out, std::string& error);

/// Reads a city table line "Effect id x y z yaw [prop]"; false when the key is another.
bool ParseEffectLine(std::vector<PlacedEffect>& effects, const std::string& key, std::istringstream& words,
                     std::string& problem);
/// The class 7 record of a placed effect (22 bytes); one that names a prop carries the switchable
/// flag and no bit until SetSwitch gives it one.
std::vector<uint8_t> EffectRecord(const PlacedEffect& effect);
/// Writes the region key and the instance's bit into a switchable effect's record.
void SetSwitch(std::vector<uint8_t>& record, uint16_t regionKey, uint16_t bit);
}
