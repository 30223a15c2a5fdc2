#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

/// A small square's physics data for the physics tests, written by the content library's writers:
/// one chunk archive holding its collision shapes (a "GEPM" entry: blob slot, blob offset, blob) and
/// its static collision region (a "JNR!" entry).
namespace SquarePhysicsData
{
/// Where the tests put the archive, below the data folder.
inline constexpr const char* kArchivePath = "Square\\Square.chunk";
/// The world's blob slot the square's shape sets are registered under; the region's items name it.
inline constexpr uint32_t kBlobSlot = 1;
/// Entry versions written (the newest each reader takes).
inline constexpr uint8_t kPhysicsDataVersion = 4;
inline constexpr uint8_t kCollisionRegionVersion = 6;
/// Bytes of the physics data entry before the blob: the slot index and the blob offset.
inline constexpr uint32_t kPhysicsDataHeaderBytes = 8;
/// Entry names in the archive.
inline constexpr const char* kPhysicsDataName = "Square.physics";
inline constexpr const char* kCollisionRegionName = "Square.collision";

/// Shape sets of the square's blob, by entry index.
enum EShapeSet : uint16_t
{
    EShapeSet_Ground = 0,    ///< a flat box under the whole square
    EShapeSet_LampPost,      ///< an upright cylinder
    EShapeSet_Bollard,       ///< a sphere
    EShapeSet_Kiosk,         ///< an enclosing box over a smaller box and a cylinder roof post
    EShapeSet_Crate,         ///< a one-metre box for loose bodies (no placement names it)
    EShapeSet_Count,
};

/// One static instance of the square: the shape set it collides with and where it stands.
/// The region's items name instances by their index in Placements().
struct Placement
{
    EShapeSet m_shapeSet;
    float m_x;
    float m_y;
    float m_z;
};

/// The square's static instances, in instance order.
std::span<const Placement> Placements();

/// Half extent of the crate's box on every axis, metres.
inline constexpr float kCrateHalfExtent = 0.5f;

/// The 16-bit id by which a static item names a shape set of the square's blob.
uint16_t ItemShapeSetId(EShapeSet shapeSet);

/// The physics data entry's bytes: slot index, blob offset, blob.
std::vector<uint8_t> BuildPhysicsDataEntry();
/// The collision region's bytes; empty when the region cannot be written.
std::vector<uint8_t> BuildCollisionRegion();

/// The packed archive's bytes; false with a one-line reason.
[[nodiscard]] bool BuildArchive(std::vector<uint8_t>& out, std::string& error);
}
