#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// The pictures a save carries to show its era: two small PNG images, "Now" and "Then".
namespace DemoSavePictures
{
inline constexpr const char* kNowPath = "GUI\\ERANOW.PNG";
inline constexpr const char* kThenPath = "GUI\\ERATHEN.PNG";
inline constexpr uint32_t kWidth = 64;
inline constexpr uint32_t kHeight = 48;

/// An RGB picture as a PNG file with stored (uncompressed) image data.
std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb);
/// The era's picture: a sky above a street, blue-grey for "Now", sepia for "Then".
bool BuildNowPicture(std::vector<uint8_t>& out, std::string& error);
bool BuildThenPicture(std::vector<uint8_t>& out, std::string& error);
}
