#include "tools/content/DemoModelData.h"
#include "tools/content/DemoVehicleData.h"
#include "tools/content/DemoVehiclePieces.h"
#include "vehicles/bodies/VehicleDrawRules.h"

#include <iterator>
#include <utility>

// The demo truck (a tractor, class 5) and its trailer (class 6): vehicle models and render models
// laid out from tables of boxes in each vehicle's frame (metres; x across, y up, z forward; the
// origin at the underside of the chassis box), as the demo cars are.
//
// The tractor's hitch locator lies 0.25 m behind its rear face at drawbar height. The trailer's
// drawbar reaches forward from its bed to a tip 0.2 m ahead of its own hitch locator, so that when
// the tip touches the tractor's rear face the two hitch points lie 0.05 m apart; coupled, the tip
// stays 0.05 m clear of the tractor. While coupled the trailer collides with its bed alone (the
// shape set of part 67), so that the drawbar does not rub the tractor in tight turns.

namespace DemoVehicleData
{
namespace
{
constexpr float kWheelRadius = 0.35f;
constexpr float kWheelWidth = 0.25f;
constexpr float kTrackHalf = 0.8f;
constexpr float kWheelCentreX = kTrackHalf + kWheelWidth;
constexpr float kHitchHeight = 0.55f;

// The tractor: its chassis box and axles.
constexpr Vector4 kTractorHalfExtents{1.0f, 0.55f, 2.6f, 0.0f};
constexpr float kTractorAxleHalf = 1.8f;
constexpr float kTractorHitchZ = -2.85f;

// The trailer: its bed box, drawbar and axles.
constexpr Vector4 kTrailerHalfExtents{1.0f, 0.6f, 3.0f, 0.0f};
constexpr Vector4 kDrawbarHalfExtents{0.12f, 0.1f, 0.6f, 0.0f};
constexpr float kDrawbarCentreZ = 3.6f;
constexpr float kTrailerAxleHalf = 2.2f;
constexpr float kTrailerHitchZ = 4.0f;

constexpr uint32_t kTyre = 0xFF161616u;
constexpr uint32_t kHeadlamp = 0xFFFFFFE8u;
constexpr uint32_t kBrakeLamp = 0xFFFF5040u;
constexpr uint32_t kTailLamp = 0xFFFF3020u;
constexpr uint32_t kGlass = 0xFF3070C0u;
constexpr uint32_t kTractorPaint = 0xFFD08A20u;
constexpr uint32_t kTrailerPaint = 0xFF9A9A9Au;
constexpr uint32_t kDrawbar = 0xFF303030u;
constexpr uint32_t kCoupler = 0xFFE0C020u;
constexpr uint32_t kLatch = 0xFF20A040u;

/// Pre-order rows; row 0 is the body, which carries the chassis shape set.
const VehiclePiece kTractorPieces[] = {
    {1, 38, -1, {0.0f, 0.55f, -0.4f}, {1.0f, 0.45f, 2.2f}, 0},                                   // 0 chassis
    {1, 37, 0, {0.0f, 1.6f, 1.75f}, {1.0f, 0.75f, 0.85f}, 0},                                    // 1 cab
    {1, 14, 1, {0.0f, 1.95f, 2.61f}, {0.9f, 0.3f, 0.02f}, kGlass},                               // 2 windscreen
    {2, 28, 0, {-kWheelCentreX, 0.0f, kTractorAxleHalf}, {0.12f, kWheelRadius, kWheelRadius}, kTyre},  // 3
    {2, 27, 0, {kWheelCentreX, 0.0f, kTractorAxleHalf}, {0.12f, kWheelRadius, kWheelRadius}, kTyre},   // 4
    {2, 30, 0, {-kWheelCentreX, 0.0f, -kTractorAxleHalf}, {0.12f, kWheelRadius, kWheelRadius}, kTyre}, // 5
    {2, 29, 0, {kWheelCentreX, 0.0f, -kTractorAxleHalf}, {0.12f, kWheelRadius, kWheelRadius}, kTyre},  // 6
    {8, 50, 1, {-0.7f, 1.0f, 2.62f}, {0.18f, 0.09f, 0.03f}, kHeadlamp},                          // 7 headlamps
    {8, 51, 1, {0.7f, 1.0f, 2.62f}, {0.18f, 0.09f, 0.03f}, kHeadlamp},                           // 8
    {8, 46, 0, {-0.8f, 0.6f, -2.62f}, {0.12f, 0.07f, 0.03f}, kBrakeLamp},                        // 9 brake lamps
    {8, 47, 0, {0.8f, 0.6f, -2.62f}, {0.12f, 0.07f, 0.03f}, kBrakeLamp},                         // 10
};

const VehiclePiece kTrailerPieces[] = {
    {1, 38, -1, {0.0f, 0.6f, 0.0f}, {1.0f, 0.6f, 3.0f}, 0},                                       // 0 bed
    {1, 67, 0, {0.0f, kHitchHeight, kDrawbarCentreZ}, {0.12f, 0.1f, 0.6f}, kDrawbar},             // 1 drawbar
    {1, 45, 1, {0.0f, kHitchHeight, kTrailerHitchZ}, {0.16f, 0.13f, 0.16f}, kCoupler},            // 2 coupler
    {1, 86, 0, {0.0f, 1.3f, 2.6f}, {0.3f, 0.1f, 0.2f}, kLatch},                                   // 3 latch
    {2, 28, 0, {-kWheelCentreX, 0.0f, kTrailerAxleHalf}, {0.12f, kWheelRadius, kWheelRadius}, kTyre},  // 4
    {2, 27, 0, {kWheelCentreX, 0.0f, kTrailerAxleHalf}, {0.12f, kWheelRadius, kWheelRadius}, kTyre},   // 5
    {2, 30, 0, {-kWheelCentreX, 0.0f, -kTrailerAxleHalf}, {0.12f, kWheelRadius, kWheelRadius}, kTyre}, // 6
    {2, 29, 0, {kWheelCentreX, 0.0f, -kTrailerAxleHalf}, {0.12f, kWheelRadius, kWheelRadius}, kTyre},  // 7
    {8, 46, 0, {-0.8f, 0.5f, -3.02f}, {0.12f, 0.07f, 0.03f}, kBrakeLamp},                         // 8 brake lamps
    {8, 47, 0, {0.8f, 0.5f, -3.02f}, {0.12f, 0.07f, 0.03f}, kBrakeLamp},                          // 9
    {8, 78, 0, {-0.6f, 0.5f, -3.02f}, {0.1f, 0.07f, 0.03f}, kTailLamp},                           // 10 tail lamps
    {8, 79, 0, {0.6f, 0.5f, -3.02f}, {0.1f, 0.07f, 0.03f}, kTailLamp},                            // 11
};
constexpr int32_t kDrawbarRow = 1;
constexpr int32_t kCouplerRow = 2;
constexpr int32_t kLatchRow = 3;

/// Camera anchors: the rear, the chase camera, the roof, the bonnet, ahead of the front.
const VehicleModelAnchor kTractorAnchors[] = {
    {16, {0.0f, 1.0f, -2.8f, 1.0f}}, {17, {0.0f, 3.2f, -9.0f, 1.0f}}, {21, {0.0f, 2.4f, 1.6f, 1.0f}},
    {23, {0.0f, 1.6f, 2.7f, 1.0f}},  {24, {0.0f, 1.2f, 3.0f, 1.0f}},
};
const VehicleModelAnchor kTrailerAnchors[] = {
    {16, {0.0f, 1.0f, -3.2f, 1.0f}}, {17, {0.0f, 3.2f, -9.0f, 1.0f}}, {21, {0.0f, 1.4f, 0.0f, 1.0f}},
    {23, {0.0f, 1.4f, 2.5f, 1.0f}},  {24, {0.0f, 1.0f, 3.2f, 1.0f}},
};

Matrix44 Translation(float x, float y, float z)
{
    Matrix44 matrix = Matrix44::Identity();
    matrix.m_rows[3] = {x, y, z, 1.0f};
    return matrix;
}

/// The nodes of a piece table: the body (shape set 0, part 0), wheels on the first four pivots
/// (shape set 1), lamps with their transforms, then the anchors and the hitch locator.
void AddTruckNodes(VehicleModelSpec& spec, std::span<const VehiclePiece> pieces, std::span<const VehicleModelAnchor> anchors,
                   float axleHalf, float hitchZ)
{
    for (int i = 0; i < 4; ++i)
    {
        spec.m_attachPositions.push_back({i % 2 == 0 ? -kTrackHalf : kTrackHalf, 0.0f, i < 2 ? axleHalf : -axleHalf, 1.0f});
        spec.m_attachAxes.push_back({1.0f, 0.0f, 0.0f, 0.0f});
    }
    AppendPieceNodes(spec, pieces);
    AppendAnchorNodes(spec, anchors, 0);
    AddLocatorNode(spec, kHitchLocatorId, 0, {0.0f, kHitchHeight, hitchZ, 1.0f});
}

PhysicsBlobShapeSet WheelShapes()
{
    PhysicsBlobShapeSet wheel;
    wheel.m_shapes.push_back(PhysicsBlobShape::Cylinder(kWheelRadius, kWheelWidth, Matrix44::Identity(), 1));
    return wheel;
}

template <size_t N>
ModelBlockSpec TruckRenderSpec(uint16_t id, const VehiclePiece (&pieces)[N], uint32_t paint)
{
    std::vector<DemoModelData::ColouredBox> boxes = PieceBoxes(pieces, paint);
    return VehicleBoxesRenderSpec(id, std::move(boxes));
}
} // namespace

VehicleModelSpec TruckModel(uint16_t id)
{
    VehicleModelSpec spec;
    spec.m_modelId = id;
    PhysicsBlobShapeSet chassis;
    chassis.m_shapes.push_back(PhysicsBlobShape::Box(kTractorHalfExtents, Translation(0.0f, kTractorHalfExtents.y, 0.0f), 1));
    spec.m_shapeSets = {chassis, WheelShapes()};
    spec.m_parts.push_back(VehicleModelPartSpec{Matrix44::Identity(), 5000.0f, {3000.0f, 12000.0f, 10000.0f, 0.0f}});
    AddTruckNodes(spec, kTractorPieces, kTractorAnchors, kTractorAxleHalf, kTractorHitchZ);
    return spec;
}

VehicleModelSpec TrailerModel(uint16_t id)
{
    VehicleModelSpec spec;
    spec.m_modelId = id;
    // Shape sets: 0 the bound of the bed and the drawbar, then each of them; 1 the wheel; 2 the bed
    // alone (coupled).
    const Matrix44 bed = Translation(0.0f, kTrailerHalfExtents.y, 0.0f);
    const float front = kDrawbarCentreZ + kDrawbarHalfExtents.z;
    const float back = -kTrailerHalfExtents.z;
    const Vector4 boundHalf{kTrailerHalfExtents.x, kTrailerHalfExtents.y, 0.5f * (front - back), 0.0f};
    PhysicsBlobShapeSet free;
    free.m_shapes.push_back(PhysicsBlobShape::Box(boundHalf, Translation(0.0f, kTrailerHalfExtents.y, 0.5f * (front + back)), 1));
    free.m_shapes.push_back(PhysicsBlobShape::Box(kTrailerHalfExtents, bed, 1));
    free.m_shapes.push_back(PhysicsBlobShape::Box(kDrawbarHalfExtents, Translation(0.0f, kHitchHeight, kDrawbarCentreZ), 1));
    PhysicsBlobShapeSet coupled;
    coupled.m_shapes.push_back(PhysicsBlobShape::Box(kTrailerHalfExtents, bed, 1));
    spec.m_shapeSets = {free, WheelShapes(), coupled};
    // Parts: 0 the body, 1 the drawbar (its shapes the coupled shape), 2 the coupler, 3 the latch.
    spec.m_parts.push_back(VehicleModelPartSpec{Matrix44::Identity(), 2600.0f, {8000.0f, 9000.0f, 2000.0f, 0.0f}});
    spec.m_parts.push_back(PiecePart(kTrailerPieces[kDrawbarRow], 40.0f, {2.0f, 2.0f, 0.2f, 0.0f}));
    spec.m_parts.push_back(PiecePart(kTrailerPieces[kCouplerRow], 10.0f, {0.1f, 0.1f, 0.1f, 0.0f}));
    spec.m_parts.push_back(PiecePart(kTrailerPieces[kLatchRow], 10.0f, {0.1f, 0.1f, 0.1f, 0.0f}));
    AddTruckNodes(spec, kTrailerPieces, kTrailerAnchors, kTrailerAxleHalf, kTrailerHitchZ);
    spec.m_nodes[kDrawbarRow].m_part = 1;
    spec.m_nodes[kDrawbarRow].m_shapeSet = 2;
    spec.m_nodes[kCouplerRow].m_part = 2;
    spec.m_nodes[kLatchRow].m_part = 3;
    return spec;
}

ModelBlockSpec TruckRenderModel(uint16_t id)
{
    return TruckRenderSpec(id, kTractorPieces, kTractorPaint);
}

ModelBlockSpec TrailerRenderModel(uint16_t id)
{
    return TruckRenderSpec(id, kTrailerPieces, kTrailerPaint);
}

VehicleModelSpec PackagedVehicleModel(uint16_t id)
{
    if (id == kTruck)
        return TruckModel(id);
    if (id == kTrailer)
        return TrailerModel(id);
    if (id == kTank)
        return TankModel();
    if (id == kDemoBike)
        return BikeModel(id);
    return CarModel(id);
}

ModelBlockSpec PackagedRenderModel(uint16_t id)
{
    if (id == kTruck)
        return TruckRenderModel(id);
    if (id == kTrailer)
        return TrailerRenderModel(id);
    if (id == kTank)
        return TankRenderModel();
    if (id == kDemoBike)
        return BikeRenderModel(id);
    return CarRenderModel(id);
}
} // namespace DemoVehicleData
