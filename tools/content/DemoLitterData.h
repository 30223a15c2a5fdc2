#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// The demo's litter files, one per era: a whole-file archive whose inner archive holds the
/// "LTDT" entry (two kinds: paper that tumbles, flat wrappers that slide) and the two litter
/// models, stored in model table 0x40.
namespace DemoLitterData
{
inline constexpr const char* kNowPath = "litter\\Now\\litter.qxl";
inline constexpr const char* kThenPath = "litter\\Then\\litter.qxl";
/// The container id of the litter models: their packed ids are 0x40 << 16 | kind.
inline constexpr uint32_t kModelTable = 0x40;
/// The "LTDT" entry's bytes: the kind count, then each entry's built-in kind.
inline constexpr uint8_t kKindBytes[] = {2, 0, 1};

/// The inner archive of an era's file (0 "Then", else "Now").
[[nodiscard]] bool BuildInnerArchive(int era, std::vector<uint8_t>& out, std::string& error);
[[nodiscard]] bool BuildNowArchive(std::vector<uint8_t>& out, std::string& error);
[[nodiscard]] bool BuildThenArchive(std::vector<uint8_t>& out, std::string& error);
}
