#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

/// The demo's localised texts: a string table "LANG:TEXT\GENERIC.TXT" and the font bank
/// "LANG:FONTS\FONT.BNK" (rendered from DejaVu Sans) for each text language EUROPE offers.
namespace DemoTextData
{
inline constexpr const char* kStringTablePath = "TEXT\\GENERIC.TXT";
inline constexpr const char* kFontBankPath = "FONTS\\FONT.BNK";
inline constexpr uint32_t kFontPixelHeight = 20;
/// Ids of the demo's entries.
inline constexpr uint32_t kTitleId = 0;
inline constexpr uint32_t kSpeedId = 1;
inline constexpr uint32_t kStartId = 2;

/// Writes the tables and font banks below outDir; false with a one-line reason.
bool Write(const std::filesystem::path& outDir, std::string& error);
}
