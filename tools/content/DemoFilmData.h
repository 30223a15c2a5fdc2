#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// The demo's films in the game's film format (Matroska, MPEG-4 Part 2 at 25 frames a second, MP2
/// sound), 640 x 360, drawn with the font pages' text on generated grounds; and the logo film's
/// subtitles with their texts.
namespace DemoFilmData
{
inline constexpr uint32_t kWidth = 640;
inline constexpr uint32_t kHeight = 360;

/// One film: its game path, where it lies below the tree's root, and its length.
struct Film
{
    const char* m_gamePath;
    const char* m_treePath;
    uint32_t m_frames;
};

inline constexpr Film kLegal = {"TERR:FMV\\LEGAL.XMV", "TERRITORY/EUROPE/FMV/LEGAL.XMV", 75};
inline constexpr Film kLogo = {"FMV\\LOGO.XMV", "FMV/LOGO.XMV", 100};
inline constexpr Film kCredits = {"FMV\\CREDITS.XMV", "FMV/CREDITS.XMV", 200};
inline constexpr Film kFrontEnd = {"FMV\\FRONTEND.XMV", "FMV/FRONTEND.XMV", 150};
inline constexpr Film kObjectivesNow = {"FMV\\OBJECTIVES_2008.XMV", "FMV/OBJECTIVES_2008.XMV", 75};
inline constexpr Film kObjectivesThen = {"FMV\\OBJECTIVES_1976.XMV", "FMV/OBJECTIVES_1976.XMV", 75};
/// The chase's opening film (a mission film: the era's objectives film follows it) and the lap
/// race's preview, played once as the race starts.
inline constexpr Film kChaseMission = {"FMV\\MISSION_CHASE.XMV", "FMV/MISSION_CHASE.XMV", 50};
inline constexpr Film kRacePreview = {"FMV\\RACE_PREVIEW.XMV", "FMV/RACE_PREVIEW.XMV", 50};
inline constexpr Film kFilms[] = {kLegal,         kLogo,           kCredits,      kFrontEnd,
                                  kObjectivesNow, kObjectivesThen, kChaseMission, kRacePreview};

inline constexpr const char* kLogoSubtitlePath = "FMV\\LOGO.SBN";
inline constexpr const char* kLogoSubtitleTreePath = "FMV/LOGO.SBN";
inline constexpr const char* kLogoTextPath = "FMV\\LOGO.TXT";
/// The logo film's subtitle line: its window in seconds.
inline constexpr float kLogoLineStart = 0.8f;
inline constexpr float kLogoLineEnd = 3.6f;

/// The menus' background film's bands: its grounds move by this many pixels a frame.
inline constexpr uint32_t kFrontEndDrift = 3;
/// The credits film's ground (blue, green, red): no row of the film is black.
inline constexpr uint8_t kCreditsGround[3] = {70, 30, 20};

/// The film's bytes; built once for the process and kept. False with a one-line reason.
bool BuildFilm(const Film& film, std::vector<uint8_t>& out, std::string& error);
/// The logo film's subtitle file.
bool BuildLogoSubtitles(std::vector<uint8_t>& out, std::string& error);
/// The logo film's texts in the demo's language `language` (DemoTextData::kLanguageFolders).
bool BuildLogoTexts(size_t language, std::vector<uint8_t>& out, std::string& error);
} // namespace DemoFilmData
