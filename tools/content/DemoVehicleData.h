#pragma once

#include "tools/content/DemoModelData.h"
#include "tools/content/ModelBlockWriter.h"
#include "tools/content/VehicleModelWriter.h"

#include <cstdint>
#include <string>
#include <vector>

/// The demo's vehicles: one table of ids, names, classes and flags from which the model table
/// ("VSCT"), the models ("UPVH"), the handling images ("VO3K" blobs and ".VO3" files) and the
/// upgrade file are written.
namespace DemoVehicleData
{
/// One row of the vehicle table.
struct VehicleRow
{
    uint16_t m_id;
    const char* m_name;
    uint8_t m_class;
    uint16_t m_flags;
    /// The model's category byte (model record byte 1): the garage's vehicle category that lists
    /// the id, which also picks the character group of the traffic's drivers.
    uint8_t m_occupantGroup = 0;
};

/// The player's car in each era, the car parked at the kerb, and the vehicles that come later.
inline constexpr uint16_t kPlayerCarNow = 11;
inline constexpr uint16_t kPlayerCarThen = 45;
inline constexpr uint16_t kParkedCar = 12;
/// The two cars of the ambient traffic: a saloon and a van, the demo car in other sizes and paints.
inline constexpr uint16_t kDemoSaloon = 13;
inline constexpr uint16_t kDemoVan = 14;
inline constexpr uint16_t kDemoBike = 20;
inline constexpr uint16_t kTruck = 21;
inline constexpr uint16_t kTrailer = 22;
inline constexpr uint16_t kTank = 23;
/// The police's heavy van, sent at high felony in both eras.
inline constexpr uint16_t kPoliceVan = 89;
/// The race car the garage stores on the first visit.
inline constexpr uint16_t kGarageRacer = 47;
/// The layout ids of the cars' and the bike's models: the id of their undrawn first node, which
/// picks the seat animation set (10 for the cars, 6 for the bike).
inline constexpr uint16_t kCarLayoutId = 0;
inline constexpr uint16_t kBikeLayoutId = 9;
/// The model node (kind 3) whose place is a vehicle's hitch point.
inline constexpr uint16_t kHitchLocatorId = 44;
inline constexpr VehicleRow kVehicles[] = {
    {kPlayerCarNow, "DemoNow", 1, 0x02, 4},        {kPlayerCarThen, "DemoThen", 1, 0x02, 4},
    {kParkedCar, "DemoParked", 1, 0x02, 7},        {kDemoBike, "DemoBike", 3, 0x02, 6},
    {kTruck, "DemoTruck", 5, 0x10, 0},             {kTrailer, "DemoTrailer", 6, 0x10, 4},
    {kTank, "DemoTank", 13, 0x50, 6},              {kDemoSaloon, "DemoSaloon", 1, 0x02, 1},
    {kDemoVan, "DemoVan", 1, 0x02, 3},             {kPoliceVan, "DemoPoliceVan", 1, 0x02, 0},
    {kGarageRacer, "DemoRacer", 1, 0x00, 7},
};
/// The vehicles whose models the vehicle package holds.
inline constexpr uint16_t kPackagedVehicles[] = {kPlayerCarNow, kPlayerCarThen, kParkedCar, kDemoBike, kTruck,
                                                kTrailer,      kTank,          kDemoSaloon, kDemoVan,
                                                kPoliceVan,    kGarageRacer};
/// The player cars' reverse top speed (mph, handling value 187).
inline constexpr float kReverseTopSpeedMph = 20.0f;
/// The car whose handling comes as a blob of the level data, and the one whose handling is a file.
inline constexpr uint16_t kBlobHandlingCar = kPlayerCarNow;
inline constexpr uint16_t kFileHandlingCar = kPlayerCarThen;
inline constexpr const char* kUpgradeFilePath = "Vehicles\\vvars.txt";

/// The row of an id, or null.
const VehicleRow* FindRow(uint16_t id);
/// A model table: an 8-byte header (the count at offset 6) and a 22-byte record per index up to
/// the highest id of the rows (the demo's rows when none are given).
std::vector<uint8_t> BuildModelTable(const VehicleRow* rows, size_t count);
std::vector<uint8_t> BuildModelTable();
/// A handling image of (index, 32-bit value) entries with the end tag.
std::vector<uint8_t> BuildHandlingImage(const std::vector<std::pair<uint32_t, uint32_t>>& entries);
/// The paint of a car's body parts (ARGB): the player's car red, the parked car blue, the
/// traffic's saloon green, its van white, the police van dark blue and the garage's race car yellow.
uint32_t CarPaint(uint16_t id);
/// Whether the car's handling carries its paint (the eight paint words): the two cars with
/// handling data of their own; the others draw on the default block, which has none.
bool CarHandlingCarriesPaint(uint16_t id);
/// The demo car's handling changes, by car.
std::vector<std::pair<uint32_t, uint32_t>> CarHandling(uint16_t id);
/// A handling blob: the model id, then the image.
std::vector<uint8_t> BuildHandlingBlob(uint16_t id);
/// The demo car model: the undrawn first node (layout id 0) carrying the collision shape, body
/// shells 37-39 below it, doors 31 (+x, the wheel's side) and 32 (-x), bonnet 4 and boot 5 with their pivots
/// and part records, glass (windscreen 14, door windows 90 and 91), wheels 28, 27, 30 and 29, lamps
/// 12, 13, 46-51, 78 and 79, wheel-blur discs 20 and 21, camera anchors 16, 17, 21, 23 and 24, and a glass
/// table (headlamp covers, door windows, windscreen).
VehicleModelSpec CarModel(uint16_t id);
/// The car's render model: one submodel per drawn node (the node's render model index), its
/// glass in three variants (whole, cracked, shattered), stored under the container id the game
/// draws the model's nodes with.
ModelBlockSpec CarRenderModel(uint16_t id);
/// The demo motorbike (class 3): the undrawn first node (layout id 9), frame 38, fork 58 with the front wheel 27, handlebar 60, swing arm
/// 59 with the rear wheel 29 (the three rider nodes posed by the dynamics), head and brake lamps
/// 50 and 46 and the camera anchors.
VehicleModelSpec BikeModel(uint16_t id);
/// The bike's render model: one submodel per drawn node.
ModelBlockSpec BikeRenderModel(uint16_t id);
/// Adds a locator node (kind 3) with its transform below `parent`.
void AddLocatorNode(VehicleModelSpec& spec, uint16_t id, int32_t parent, const Vector4& position);
/// A vehicle's render model from its nodes' boxes (one submodel each, by render model index), with
/// the effect stand-ins' four quads at their fixed submodel, every submodel drawn at every detail
/// mode.
ModelBlockSpec VehicleBoxesRenderSpec(uint16_t id, std::vector<DemoModelData::ColouredBox> boxes);
/// The truck (a tractor): chassis 38, cab 37, windscreen 14, wheels 28, 27, 30 and 29, lamps, camera
/// anchors and its hitch locator (44) behind its rear face.
VehicleModelSpec TruckModel(uint16_t id);
/// The trailer: bed 38, drawbar 67 (whose shape set, the bed alone, is the coupled shape), coupler
/// 45 at the drawbar's tip, latch 86, wheels, lamps, anchors and the hitch locator (44) at the tip.
VehicleModelSpec TrailerModel(uint16_t id);
ModelBlockSpec TruckRenderModel(uint16_t id);
ModelBlockSpec TrailerRenderModel(uint16_t id);
/// The demo tank (class 13): hull 38 on wheels 28, 27, 30 and 29 drawn as tracks, the turret 60
/// and the gun 58 below it with their pivots, poses and part records, the locator (3, 8) above
/// the turret, lamps 50, 51, 78 and 79 and the camera anchors.
VehicleModelSpec TankModel();
ModelBlockSpec TankRenderModel();
/// The vehicle model and render model of a packaged vehicle by its id.
VehicleModelSpec PackagedVehicleModel(uint16_t id);
ModelBlockSpec PackagedRenderModel(uint16_t id);
/// The handling file path of a model and its bytes.
std::string HandlingFilePath(uint16_t id);
[[nodiscard]] bool BuildHandlingFile(std::vector<uint8_t>& out, std::string& error);
/// "Vehicles\vvars.txt".
[[nodiscard]] bool BuildUpgradeFile(std::vector<uint8_t>& out, std::string& error);
} // namespace DemoVehicleData
