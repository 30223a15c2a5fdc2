/*
 * Builds in memory the physics content of a small test square: a ground slab with lamp posts,
 * bollards and a kiosk, packed as a chunk archive. One half of the code describes shape sets and
 * writes them into a physics data entry; the other turns the placement table into a static
 * collision region. The two meet only through shape set ids, which are computed from the enum
 * value, so sets must be written in enum order. BuildArchive produces both entries and stores them
 * together. Dimensions are shared constants, so shapes, placements and footprints change together.
 */
#include "tests/physics/collision/SquarePhysicsData.h"

#include "tools/content/PhysicsBlobWriter.h"
#include "tools/content/StaticRegionWriter.h"

#include "core/files/ChunkArchiveWriter.h"
#include "core/files/ChunkKinds.h"
#include "core/files/FourCC.h"
#include "physics/collision/PhysicsDataBlob.h"

#include <algorithm>
#include <array>

namespace SquarePhysicsData
{
namespace
{
/// Static collision regions of a level chunk.
constexpr uint32_t kCollisionRegionTag = ChunkKind::kCollisionRegion;

// Surface materials of the square's shapes.
constexpr uint8_t kSurfacePaving = 1;
constexpr uint8_t kSurfaceMetal = 2;
constexpr uint8_t kSurfaceWood = 3;
/// Loose crates take the standard surface: the wood's tangential factor above 1 lets a stack of
/// them settle deeper into each other before it falls asleep.
constexpr uint8_t kSurfaceCrate = 0;

// The square: one region cell of kCellSize metres, centred on kSquareCentre on both axes.
constexpr float kCellSize = 64.0f;   // metres
constexpr int32_t kCellsPerSide = 4;
constexpr float kSquareCentre = 32.0f;   // metres

// Shape dimensions, metres.
constexpr float kGroundHalfSize = 32.0f;
// The slab is 1 metre thick and is placed at y = -0.5, which puts its upper face at y = 0.
constexpr float kGroundHalfThickness = 0.5f;
constexpr float kLampPostRadius = 0.15f;
constexpr float kLampPostHalfHeight = 2.5f;
constexpr float kBollardRadius = 0.4f;
constexpr float kKioskHalfWidth = 2.0f;
constexpr float kKioskHalfHeight = 1.5f;
// The kiosk's body is narrower than its outer box, 1.6 against 2.0, so the outer box encloses it
// on every side.
constexpr float kKioskBodyHalfWidth = 1.6f;
constexpr float kKioskBodyHalfHeight = 1.0f;
constexpr float kKioskPostRadius = 0.3f;
constexpr float kKioskPostHalfHeight = 0.5f;

// An entry's index is its instance number in the collision region, so reordering the table
// renumbers the instances. Apart from the ground, each y equals the shape's half height or radius,
// so everything stands on y = 0. Crates have a shape set but no placement here.
constexpr std::array<Placement, 10> kPlacements = {{
    {EShapeSet_Ground, kSquareCentre, -kGroundHalfThickness, kSquareCentre},
    {EShapeSet_LampPost, 8.0f, kLampPostHalfHeight, 8.0f},
    {EShapeSet_LampPost, 56.0f, kLampPostHalfHeight, 8.0f},
    {EShapeSet_LampPost, 8.0f, kLampPostHalfHeight, 56.0f},
    {EShapeSet_LampPost, 56.0f, kLampPostHalfHeight, 56.0f},
    {EShapeSet_Bollard, 28.0f, kBollardRadius, 20.0f},
    {EShapeSet_Bollard, 36.0f, kBollardRadius, 20.0f},
    {EShapeSet_Bollard, 28.0f, kBollardRadius, 44.0f},
    {EShapeSet_Bollard, 36.0f, kBollardRadius, 44.0f},
    {EShapeSet_Kiosk, 32.0f, kKioskHalfHeight, 32.0f},
}};

// The translation goes in the last row, the layout for vectors multiplied from the left.
Matrix44 At(float x, float y, float z)
{
    Matrix44 matrix = Matrix44::Identity();
    matrix.m_rows[3] = {x, y, z, 1.0f};
    return matrix;
}

PhysicsBlobShapeSet OneShape(const PhysicsBlobShape& shape)
{
    PhysicsBlobShapeSet set;
    set.m_shapes.push_back(shape);
    return set;
}

PhysicsBlobShapeSet MakeShapeSet(EShapeSet shapeSet)
{
    const Matrix44 centre = Matrix44::Identity();
    switch (shapeSet)
    {
    case EShapeSet_Ground:
        return OneShape(PhysicsBlobShape::Box({kGroundHalfSize, kGroundHalfThickness, kGroundHalfSize, 0.0f}, centre,
                                              kSurfacePaving));
    case EShapeSet_LampPost:
        return OneShape(PhysicsBlobShape::Cylinder(kLampPostRadius, kLampPostHalfHeight, centre, kSurfaceMetal));
    case EShapeSet_Bollard:
        return OneShape(PhysicsBlobShape::Sphere(kBollardRadius, centre, kSurfaceMetal));
    case EShapeSet_Crate:
        return OneShape(PhysicsBlobShape::Box({kCrateHalfExtent, kCrateHalfExtent, kCrateHalfExtent, 0.0f}, centre,
                                              kSurfaceCrate));
    case EShapeSet_Kiosk:
    // Any value without a case of its own gets the kiosk's shapes. FootprintReach falls back to
    // the kiosk as well, so shape and footprint still agree.
    default:
    {
        PhysicsBlobShapeSet set;
        set.m_shapes.push_back(
            PhysicsBlobShape::Box({kKioskHalfWidth, kKioskHalfHeight, kKioskHalfWidth, 0.0f}, centre, kSurfaceWood));
        // Offsets are measured from the kiosk's centre. The body's centre is at 1.0 - 1.5 = -0.5,
        // so it spans -1.5 to 0.5 and starts at the outer box's base. The post's centre is at 1.5
        // - 0.5 = 1.0, so it spans 0.5 to 1.5: it stands on the body and ends at the top of the
        // outer box.
        set.m_shapes.push_back(PhysicsBlobShape::Box(
            {kKioskBodyHalfWidth, kKioskBodyHalfHeight, kKioskBodyHalfWidth, 0.0f},
            At(0.0f, kKioskBodyHalfHeight - kKioskHalfHeight, 0.0f), kSurfaceWood));
        set.m_shapes.push_back(PhysicsBlobShape::Cylinder(kKioskPostRadius, kKioskPostHalfHeight,
                                                          At(0.0f, kKioskHalfHeight - kKioskPostHalfHeight, 0.0f),
                                                          kSurfaceMetal));
        return set;
    }
    }
}

/// Half the larger x-z extent of a shape set's footprint, metres.
float FootprintReach(EShapeSet shapeSet)
{
    switch (shapeSet)
    {
    case EShapeSet_Ground:
        return kGroundHalfSize;
    case EShapeSet_LampPost:
        return kLampPostRadius;
    case EShapeSet_Bollard:
        return kBollardRadius;
    case EShapeSet_Crate:
        return kCrateHalfExtent;
    case EShapeSet_Kiosk:
    default:
        // The outer box is the widest of the three shapes, so its half width covers them all.
        return kKioskHalfWidth;
    }
}

// Writes the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01. It
// overwrites bytes and does not grow the vector, so `out` must already hold offset + 4 of them.
void PutU32(std::vector<uint8_t>& out, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        out[offset + i] = uint8_t(value >> (8 * i));
}
}

std::span<const Placement> Placements()
{
    return kPlacements;
}

// Each blob slot owns a run of kEntriesPerSlot ids, and the enum value picks one within the run of
// kBlobSlot. The sum must fit 16 bits, or the cast would cut it short.
uint16_t ItemShapeSetId(EShapeSet shapeSet)
{
    return uint16_t(kBlobSlot * uint32_t(::ShapeSetId::kEntriesPerSlot) + uint32_t(shapeSet));
}

std::vector<uint8_t> BuildPhysicsDataEntry()
{
    PhysicsBlobWriter writer;
    // Sets are added in enum order, so a set's position in the blob is the value that
    // ItemShapeSetId adds to the slot's first id.
    for (uint16_t set = 0; set < EShapeSet_Count; ++set)
        writer.AddShapeSet(MakeShapeSet(EShapeSet(set)));
    const std::vector<uint8_t> blob = writer.Write();

    // The vector starts out zeroed, so header bytes past the two fields stay 0. The second field
    // holds the header's size, which is also the offset at which the blob starts.
    std::vector<uint8_t> entry(kPhysicsDataHeaderBytes);
    PutU32(entry, 0, kBlobSlot);
    PutU32(entry, 4, kPhysicsDataHeaderBytes);
    entry.insert(entry.end(), blob.begin(), blob.end());
    return entry;
}

std::vector<uint8_t> BuildCollisionRegion()
{
    StaticRegionWriter writer = StaticRegionWriter::Normal(kCellSize, kCellsPerSide, kSquareCentre, kSquareCentre);
    for (size_t instance = 0; instance < kPlacements.size(); ++instance)
    {
        const Placement& placement = kPlacements[instance];
        // Only x, z and the reach are passed on, because the quadtree sorts items in the ground
        // plane; the height stays in the placement table.
        writer.AddItem({ItemShapeSetId(placement.m_shapeSet), uint16_t(instance), placement.m_x, placement.m_z,
                        FootprintReach(placement.m_shapeSet)});
    }
    return writer.Write();
}

bool BuildArchive(std::vector<uint8_t>& out, std::string& error)
{
    const std::vector<uint8_t> physics = BuildPhysicsDataEntry();
    const std::vector<uint8_t> region = BuildCollisionRegion();
    // An empty result is how the writer reports failure, so it is caught before it could be stored
    // as an entry of no bytes.
    if (region.empty())
    {
        error = "the square's collision region does not fit its quadtree";
        return false;
    }
    // The region's own description comes first in the entry: the physics world takes the entry's
    // data as the region, reading its offsets from the entry's start.
    ChunkArchiveWriter writer(EChunkLayout_Packed);
    // The second entry is tried only if the first was accepted. On this failure, as on the one
    // above, `out` has not been touched.
    if (!writer.AddEntry(ChunkKind::kPhysicsData, kPhysicsDataVersion, physics.data(), uint32_t(physics.size()),
                         kPhysicsDataName) ||
        !writer.AddEntry(kCollisionRegionTag, kCollisionRegionVersion, region.data(), uint32_t(region.size()),
                         kCollisionRegionName))
    {
        error = "cannot add the square's physics entries";
        return false;
    }
    return writer.Write(out, error);
}
}
