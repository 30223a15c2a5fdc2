#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// The demo city's sky: a "SPDT" entry (version 2) with a dome of 8 rings of 16 vertices under a
/// top point, four dome colour sets (dawn, day, dusk, night, in the order the moods' skydome
/// indices name them), four cloud rectangles and the sun, sun glow, moon and moon glow rectangles,
/// and beside it the pictures those rectangles name (DemoSkyPictures).
namespace DemoSkyData
{
inline constexpr const char* kSkyPath = "skies\\demo.qws";
inline constexpr uint8_t kVersion = 2;
inline constexpr int32_t kRings = 8;
inline constexpr int32_t kSegments = 16;
inline constexpr int32_t kColourSets = 4;
inline constexpr int32_t kCloudRectangles = 4;
/// The colour of the dome's top and of its horizon in each set (red, green, blue).
inline constexpr float kZenithColours[kColourSets][3] = {
    {0.35f, 0.45f, 0.7f}, {0.25f, 0.45f, 0.85f}, {0.3f, 0.3f, 0.55f}, {0.01f, 0.02f, 0.06f}};
inline constexpr float kHorizonColours[kColourSets][3] = {
    {0.95f, 0.7f, 0.6f}, {0.7f, 0.82f, 0.95f}, {1.0f, 0.55f, 0.3f}, {0.06f, 0.08f, 0.16f}};

/// The entry's bytes.
std::vector<uint8_t> BuildEntry();
/// The sky file: a whole-file archive around an archive holding the entry and the pictures.
bool BuildSkyArchive(std::vector<uint8_t>& out, std::string& error);
}
