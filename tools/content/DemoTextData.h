#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

/// The demo's localised texts: a string table "LANG:TEXT\GENERIC.TXT" and the font bank
/// "LANG:FONTS\FONT.BNK" (rendered from DejaVu Sans) for each text language EUROPE offers.
namespace DemoTextData
{
inline constexpr const char* kStringTablePath = "TEXT\\GENERIC.TXT";
inline constexpr const char* kFontBankPath = "FONTS\\FONT.BNK";
inline constexpr uint32_t kFontPixelHeight = 20;
/// Ids of the demo's entries.
inline constexpr uint32_t kTitleId = 0;
/// Follows "N/50 " in the message of a collected pickup.
inline constexpr uint32_t kPickupId = 1;
inline constexpr uint32_t kStartId = 2;
/// The line shown while the world catches up after a skipped wait.
inline constexpr uint32_t kWaitingId = 3;
inline constexpr uint32_t kSpeedId = 4;
/// Added to the pickup message at the 10th, 20th, 30th, 40th and 50th pickup of an era.
inline constexpr std::array<uint32_t, 5> kPickupMilestoneIds = {10, 11, 12, 13, 14};
/// The scores page: a mission without a result, and one with it.
inline constexpr uint32_t kNoResultId = 8;
inline constexpr uint32_t kResultId = 9;
/// A save's description: era year, percent, tenths, vehicles, weapons, money.
inline constexpr uint32_t kSaveDescriptionId = 30;

/// The territory whose locale folders hold the texts.
inline constexpr const char* kTerritory = "EUROPE";
/// The language folders that hold a table and a font bank. A game started on the tree reads the
/// first: it is the first "LANGUAGE=" of the territory's "GAMECONFIG.TXT".
inline constexpr std::array<const char*, 3> kLanguageFolders = {"ENGLISH", "FRENCH", "GERMAN"};

/// Where a "LANG:" file of a language lies below the tree's root ('/' between folders).
std::string LocaleTreePath(const char* language, const char* gamePath);
/// The string table of kLanguageFolders[language]; false with a one-line reason.
bool BuildStringTable(size_t language, std::vector<uint8_t>& out, std::string& error);
/// The font bank (the same for every language); false with a one-line reason.
bool BuildFontBank(std::vector<uint8_t>& out, std::string& error);
/// Writes the tables and font banks below outDir; false with a one-line reason.
[[nodiscard]] bool Write(const std::filesystem::path& outDir, std::string& error);
}
