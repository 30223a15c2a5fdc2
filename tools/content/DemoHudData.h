#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

/// The HUD of the demo city: each era's overlay file, made from its source in data-src/HUD, the
/// pictures its items draw (texture group 0x3C) and the overlay text table in every language.
namespace DemoHudData
{
/// The HUD names of the two eras' levels (key "HUD" of the level's block).
inline constexpr const char* kNowName = "HUDNOW";
inline constexpr const char* kThenName = "HUDTHEN";
inline constexpr const char* kNowOverlayPath = "HUDNOW.BIN";
inline constexpr const char* kThenOverlayPath = "HUDTHEN.BIN";
inline constexpr const char* kNowPicturePath = "HUDNOW.GFX";
inline constexpr const char* kThenPicturePath = "HUDTHEN.GFX";
/// Below "LANG:".
inline constexpr const char* kTextTablePath = "TEXT\\OVERLAYS.TXT";
inline constexpr uint32_t kPictureGroup = 0x3C;

/// The pictures of the group, by texture index.
enum EPicture : int
{
    EPicture_Digits,     ///< 128 x 32: digit d at x = 11 d, 10 wide; the lower row d, the upper row d + 1
    EPicture_Segment,    ///< a white bar
    EPicture_Frame,      ///< the minimap's frame: a white border
    EPicture_Ring,       ///< a white ring
    EPicture_Compass,    ///< an "N" on a dark disc
    EPicture_Arrow,      ///< a white arrow pointing up
    EPicture_FlashSide,  ///< red fading from the left edge
    EPicture_FlashEdge,  ///< red fading from the top edge
    EPicture_Marker,     ///< the target brackets
    EPicture_White,      ///< plain white
    EPicture_Panel,      ///< dark, half transparent
    EPicture_Tape,       ///< 512 x 16: the speed tape, the label of speed v centred at x = kTapeLabelOrigin + 2.5 v
    EPicture_Lights,     ///< the countdown's lamps, in quarters: lit red, unlit, lit green, unlit
    EPicture_Count,
};

/// The speed tape: its labels, every kTapeLabelStep units, are centred kTapeLabelOrigin texels plus
/// 2.5 texels a unit from its left edge (the scrolling tape moves 25 of 512 texels every 10 units),
/// in digits kTapeDigitWidth texels wide with a texel between them; the texels left of the first
/// label and right of the last are clear.
/// The countdown lamps' opaque colours (red, green, blue) by quarter of the picture, left to right.
inline constexpr uint32_t kLightColours[4] = {0xE02020, 0x282828, 0x20E040, 0x282828};

inline constexpr uint32_t kTapeWidth = 512;
inline constexpr uint32_t kTapeHeight = 16;
inline constexpr int32_t kTapeLabelOrigin = 7;
inline constexpr int32_t kTapeLabelStep = 10;
inline constexpr int32_t kTapeLastLabel = 150;
inline constexpr int32_t kTapeDigitWidth = 7;

/// The texture index of a picture name ("DIGITS", "SEGMENT", ...), or -1.
int PictureIndex(const std::string& name);
/// The ARGB texel (x, y) of a picture, and its size.
uint32_t PictureTexel(EPicture picture, uint32_t x, uint32_t y);
void PictureSize(EPicture picture, uint32_t& width, uint32_t& height);

/// The overlay file of an era (0 "Then", 1 "Now") from its source in sourceDir/HUD.
bool BuildOverlayFile(const std::filesystem::path& sourceDir, int era, std::vector<uint8_t>& out, std::string& error);
/// The pictures' archive, as a level start loads it.
bool BuildPictureArchive(std::vector<uint8_t>& out, std::string& error);
/// The overlay texts of a language of DemoTextData::kLanguageFolders.
bool BuildTextTable(size_t language, std::vector<uint8_t>& out, std::string& error);

/// The ids of the overlay text table.
inline constexpr uint32_t kNumericTextId = 1;   ///< "%s%d.%02d"
inline constexpr uint32_t kLabelTextId = 2;     ///< "%s"
inline constexpr uint32_t kSpeedUnitTextId = 3; ///< the speed read-out's unit
inline constexpr uint32_t kRetryTextId = 5;     ///< "Retry? %d": the fail prompt's seconds left
inline constexpr uint32_t kRatioTextId = 6;     ///< "%d/%d": a race's position and lap
}
