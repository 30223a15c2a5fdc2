#pragma once

// The demo's missions: one source each in data-src/Missions/, written into each era's mission
// package (asset id = mission id, the era's models resolved by name) with their load-estimate
// rows, and their texts as the text package's tables keyed by mission id.
#include "tools/content/MissionSourceReader.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace DemoMissionData
{
inline constexpr const char* kSourceFolder = "Missions";
/// The demo's missions, in the order of their ids.
inline constexpr const char* kSourceFiles[] = {"FreeRoam.txt", "Delivery.txt", "LapRace.txt", "Chase.txt",
                                               "OnFoot.txt"};
/// The mission the level loads with itself (its "BaseLifeEvent").
inline constexpr uint16_t kBaseMissionId = 10;
/// The ids of the other sources, in their order.
inline constexpr uint16_t kDeliveryId = 11;
inline constexpr uint16_t kLapRaceId = 12;
inline constexpr uint16_t kChaseId = 13;
inline constexpr uint16_t kOnFootId = 14;

/// The model ids a model word names in an era: "vehicle:NAME" (the vehicle table's "DemoNAME";
/// "vehicle:Player" the era's own car), "character:Player", "character:Kerb", "character:Police".
MissionModelResolver ModelResolver(bool then);
/// Reads every source for an era; false with "file:line: reason".
[[nodiscard]] bool ReadMissions(const std::filesystem::path& sourceDir, bool then, std::vector<MissionSource>& out,
                                std::string& error);
/// An era's mission package.
[[nodiscard]] bool BuildMissionPackage(const std::filesystem::path& sourceDir, bool then, std::vector<uint8_t>& out,
                                       std::string& error);
/// A mission package of the missions read (their models resolved for one era).
[[nodiscard]] bool BuildMissionPackage(const std::vector<MissionSource>& missions, std::vector<uint8_t>& out,
                                       std::string& error);
/// The text package: the demo's general table and one table per mission keyed by its id.
[[nodiscard]] bool BuildTextPackage(const std::filesystem::path& sourceDir, std::vector<uint8_t>& out,
                                    std::string& error);
} // namespace DemoMissionData
