#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// The demo's controls: the binding files of the three action domains for each device kind
/// (keyboard and mouse, joystick, pad), the key-mapping pages' action definitions, and the
/// controls string table "LANG:TEXT\CONTROLSANDACTIONS.TXT" in each text language.
namespace DemoInputData
{
/// Device kinds, in the order of BindingFilePaths.
inline constexpr size_t kDeviceKinds = 3;
inline constexpr size_t kDomains = 3;
/// The binding files by device kind (0 keyboard and mouse, 1 joystick, 2 pad), then domain
/// (Frontend, Simulation, Visuals).
inline constexpr std::array<std::array<const char*, kDomains>, kDeviceKinds> kBindingFilePaths = {{
    {"Input\\Frontend.txt", "Input\\Simulation.txt", "Input\\Visuals.txt"},
    {"Input\\Frontend_DI.txt", "Input\\Simulation_DI.txt", "Input\\Visuals_DI.txt"},
    {"Input\\Frontend_XI.txt", "Input\\Simulation_XI.txt", "Input\\Visuals_XI.txt"},
}};
inline constexpr const char* kUiDefinitionsPath = "Input\\ActionDefsForUI.txt";
inline constexpr const char* kControlsTablePath = "TEXT\\CONTROLSANDACTIONS.TXT";

/// The text of one binding file; false with a reason for a kind or domain out of range.
[[nodiscard]] bool BuildBindingFile(size_t deviceKind, size_t domain, std::vector<uint8_t>& out, std::string& error);
/// "Input\ActionDefsForUI.txt".
[[nodiscard]] bool BuildUiDefinitions(std::vector<uint8_t>& out, std::string& error);
/// The controls string table of a text language (0 ENG, 1 FRE, 2 GER); false with a reason.
[[nodiscard]] bool BuildControlsTable(size_t language, std::vector<uint8_t>& out, std::string& error);
}
