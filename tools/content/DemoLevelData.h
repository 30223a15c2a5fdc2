#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// The demo's level list, vehicle list and the whole-file archives a level start reads: the one
/// table of their file names, shared by the level list and the writers of the files it names.
namespace DemoLevelData
{
inline constexpr const char* kLevelListPath = "Cities\\Levels.txt";
/// The mood list of both eras and the lighting files its moods name.
inline constexpr const char* kMoodListPath = "Cities\\Demo\\Moods.txt";
inline constexpr const char* kMoodFilePaths[] = {kMoodListPath,
                                                 "Cities\\Demo\\Dawn.txt",
                                                 "Cities\\Demo\\Day.txt",
                                                 "Cities\\Demo\\Dusk.txt",
                                                 "Cities\\Demo\\Evening.txt",
                                                 "Cities\\Demo\\Night.txt"};
inline constexpr const char* kVehicleListPath = "Vehicles\\Vehicles.txt";
inline constexpr const char* kLevelId = "DEMO";
inline constexpr const char* kLayoutPath = "Cities\\Demo\\city.lay";
inline constexpr const char* kSpooledVehiclesPath = "Cities\\Demo\\Vehicles.sp";
inline constexpr const char* kCharacterModelsPath = "Cities\\Demo\\Characters.sp";
inline constexpr const char* kMissionTextPackagePath = "Cities\\Demo\\MissionText.sp";
/// The mission packages, one per era.
inline constexpr const char* kMissionPackageNowPath = "Cities\\Demo\\Now\\Missions.sp";
inline constexpr const char* kMissionPackageThenPath = "Cities\\Demo\\Then\\Missions.sp";
/// The mission loaded with the level: free roam.
inline constexpr const char* kBaseLifeEvent = "10";
/// The audio kind's spool package, a fixed name.
inline constexpr const char* kAudioPackagePath = "AUDIO:SOUNDS\\SOUND.SP";
/// The level's map: the renderer's model data of the city as a whole.
inline constexpr const char* kMapPath = "Cities\\Demo\\Map.chunk";
/// Each era's pause menu: its "Other era" goes to the other level.
inline constexpr const char* kPauseMenuNow = "GUI\\PAUSENOW";
inline constexpr const char* kPauseMenuThen = "GUI\\PAUSETHEN";
inline constexpr const char* kTrappedSkyPath = "skies\\sky_trapped.qws";
inline constexpr const char* kParticleEffectsPath = "sfx\\particleeffects.ppx";
/// The effects' models every level loads.
inline constexpr const char* kEffectModelsPath = "sfx\\sfx.pmu";
inline constexpr const char* kWhiteOverlayPath = "OVERLAYS\\WHITE.GFX";
/// The renderer's own effects, loaded at start-up (as "SFX\\RENDERER.PMU": names are found whatever
/// their case, and the tree keeps one "sfx" folder).
inline constexpr const char* kRendererEffectsPath = "sfx\\renderer.pmu";
/// Entries of the particle effect archive, each loaded on its own.
inline constexpr uint32_t kParticleEffectEntries = 2;

/// Where play starts and the development start points are the ring's table's (DemoRing).
/// The names the vehicle list offers, in list order.
/// The vehicle list's names by place: a name's place in the list is its model id, so every id up to
/// the demo's highest has a line, the ids without a demo vehicle a filler name.
std::vector<std::string> VehicleListNames();
/// The filler name of a place without a vehicle.
inline constexpr const char* kNoVehicleName = "(none)";

/// A whole-file archive: `count` entries, each the same inner archive, named `name`.
bool WholeFileArchive(const std::vector<uint8_t>& inner, uint32_t count, const char* name, std::vector<uint8_t>& out,
                      std::string& error);
/// A level list that forces no level: the game starts at the boot films and the title.
inline constexpr int kNoForcedStart = -1;
/// The level list's text; `forcedStart` names the level started at once (kNoForcedStart: none).
std::string LevelListText(int forcedStart = kNoForcedStart);
/// The vehicle list's text.
std::string VehicleListText();
bool BuildLevelList(std::vector<uint8_t>& out, std::string& error);
bool BuildVehicleList(std::vector<uint8_t>& out, std::string& error);
/// The map: one entry whose inner archive holds the ground tile's model data.
bool BuildMapArchive(std::vector<uint8_t>& out, std::string& error);
/// The trapped sky and the white overlay: one entry each, an inner archive of nothing the game
/// reads yet.
bool BuildTrappedSkyArchive(std::vector<uint8_t>& out, std::string& error);
bool BuildWhiteOverlayArchive(std::vector<uint8_t>& out, std::string& error);
bool BuildRendererEffectsArchive(std::vector<uint8_t>& out, std::string& error);
/// The effects' models: one entry, an inner archive of the particles' pictures (DemoParticlePictures).
bool BuildEffectModelsArchive(std::vector<uint8_t>& out, std::string& error);
}
