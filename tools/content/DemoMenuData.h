#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

/// The demo's menus, built from their text in data-src/GUI: each a layout file "TERR:<name>.MEC"
/// and string tables "LANG:<name>.TXT" in each language, and the menu sound file.
namespace DemoMenuData
{
/// The menus' base names (game paths without the extension).
inline constexpr std::array<const char*, 8> kMenus = {"GUI\\FRONTEND",     "GUI\\DEV",       "GUI\\Options",
                                                      "GUI\\PAUSENOW",     "GUI\\PAUSETHEN", "GUI\\VEGarageNow",
                                                      "GUI\\VEGarageThen", "GUI\\VETutThen"};
inline constexpr const char* kSoundFilePath = "SOUNDS\\MENU.DAT";
/// The menu every start-up load reads (the options, menu 3).
inline constexpr const char* kStartupMenu = "GUI\\Options";

/// The loading screen's picture: a streamed file whose entry 0 holds the menus' pictures model of
/// one white page, which the screen tints for its background and leaves white for its dots.
inline constexpr const char* kLoadingPicturePath = "OVERLAYS\\LOADING.GFX";
bool BuildLoadingPicture(std::vector<uint8_t>& out, std::string& error);

/// The menu's .MEC file from its text; false with a reason.
[[nodiscard]] bool BuildMenuFile(const std::filesystem::path& sourceDir, const char* menu, std::vector<uint8_t>& out,
                                 std::string& error);
/// The menu's string table in a language (0 ENG, 1 FRE, 2 GER); false with a reason.
[[nodiscard]] bool BuildMenuStrings(const std::filesystem::path& sourceDir, const char* menu, size_t language,
                                    std::vector<uint8_t>& out, std::string& error);
/// "SOUNDS\MENU.DAT" from data-src/SOUNDS/MENU.txt; false with a reason.
[[nodiscard]] bool BuildSoundFile(const std::filesystem::path& sourceDir, std::vector<uint8_t>& out,
                                  std::string& error);
}
