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

/// One placed effect: its id at a place, turned about the vertical axis (degrees).
struct PlacedEffect
{
    uint32_t m_effectId = 0;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_z = 0.0f;
    float m_yawDegrees = 0.0f;
};

/// The "PTDT" entry from the source text; false with a reason naming the line.
[[nodiscard]] bool BuildEntry(const std::string& text, std::vector<uint8_t>& out, std::string& error);
/// "sfx\particleeffects.ppx": each of its entries a package holding the "PTDT" entry.
[[nodiscard]] bool BuildArchive(const std::filesystem::path& sourceDir, std::vector<uint8_t>& out, std::string& error);

/// Reads a city table line "Effect id x y z yaw"; false when the key is another.
bool ParseEffectLine(std::vector<PlacedEffect>& effects, const std::string& key, std::istringstream& words,
                     std::string& problem);
/// The class 7 record of a placed effect (22 bytes).
std::vector<uint8_t> EffectRecord(const PlacedEffect& effect);
}
