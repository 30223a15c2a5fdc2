#include "tools/content/DemoModelData.h"
#include "tools/content/DemoVehicleData.h"
#include "tools/content/DemoVehiclePieces.h"

#include <iterator>

// The demo tank: a hull on four wheels hidden under its tracks, a turret (node 60) that turns on a
// pivot about the hull's up axis and a gun (node 58) that lifts on a pivot across the turret, the
// locator (3, 8) the tank camera looks from, lamps and camera anchors. The vehicle model and the
// render model are laid out from one table of boxes in the tank's frame (metres; x across, y up,
// z forward; the model origin at the underside of the hull).

namespace DemoVehicleData
{
namespace
{
constexpr float kWheelRadius = 0.45f;
constexpr float kWheelWidth = 0.3f;
constexpr float kTrackHalf = 1.2f;
constexpr float kAxleHalf = 2.0f;
constexpr Vector4 kHullHalfExtents{1.5f, 0.5f, 3.0f, 0.0f};
constexpr float kHullCentreHeight = 0.5f;

constexpr uint32_t kHullColour = 0xFF4E6230u;
constexpr uint32_t kTurretColour = 0xFF5C7038u;
constexpr uint32_t kGunColour = 0xFF2C3320u;
constexpr uint32_t kTrackColour = 0xFF1C1C1Cu;
constexpr uint32_t kHeadlamp = 0xFFFFFFE8u;
constexpr uint32_t kTailLamp = 0xFFFF3020u;

/// The node flag bit of a breakable part (the tank clears it on its turret and gun).
constexpr uint32_t kBreakableBit = 0x1;

constexpr float kFrontFace = 3.0f;
/// Each wheel is drawn as half a track beside the hull.
constexpr float kTrackX = kTrackHalf + 0.2f;
constexpr float kTrackZ = 1.45f;
constexpr float kLampDepth = 0.03f;

/// Row order is the node order (pre-order). Row 0 is the hull; the gun hangs below the turret. The
/// gun's barrel ends a tenth of a metre short of the muzzle, 3 m along it from its pivot, so that
/// the shell leaves from outside the barrel: a ray starting on a face counts as starting inside.
const VehiclePiece kPieces[] = {
    {1, 38, -1, {0.0f, 0.5f, 0.0f}, {1.5f, 0.5f, 3.0f}, kHullColour},                          // 0 hull
    {1, 60, 0, {0.0f, 1.25f, -0.2f}, {0.95f, 0.25f, 1.2f}, kTurretColour},                     // 1 turret
    {1, 58, 1, {0.0f, 1.3f, 2.15f}, {0.09f, 0.09f, 1.45f}, kGunColour},                        // 2 gun
    {2, 28, 0, {-kTrackX, 0.0f, kTrackZ}, {0.25f, kWheelRadius, 1.45f}, kTrackColour},   // 3 tracks, one
    {2, 27, 0, {kTrackX, 0.0f, kTrackZ}, {0.25f, kWheelRadius, 1.45f}, kTrackColour},    // 4 half per wheel
    {2, 30, 0, {-kTrackX, 0.0f, -kTrackZ}, {0.25f, kWheelRadius, 1.45f}, kTrackColour},  // 5
    {2, 29, 0, {kTrackX, 0.0f, -kTrackZ}, {0.25f, kWheelRadius, 1.45f}, kTrackColour},   // 6
    {8, 50, 0, {-1.0f, 0.75f, kFrontFace}, {0.18f, 0.08f, kLampDepth}, kHeadlamp},           // 7 headlamps
    {8, 51, 0, {1.0f, 0.75f, kFrontFace}, {0.18f, 0.08f, kLampDepth}, kHeadlamp},            // 8
    {8, 78, 0, {-1.1f, 0.75f, -kFrontFace}, {0.12f, 0.07f, kLampDepth}, kTailLamp},          // 9 tail lamps
    {8, 79, 0, {1.1f, 0.75f, -kFrontFace}, {0.12f, 0.07f, kLampDepth}, kTailLamp},           // 10
};
constexpr int32_t kHullRow = 0;
constexpr int32_t kTurretRow = 1;
constexpr int32_t kGunRow = 2;
/// Pivots after the four wheel mounts: the turret's (about the hull's up axis) and the gun's
/// (across the turret). The model's own axes are written; the tank turns them when it is made.
constexpr Vector4 kTurretPivot{0.0f, 1.0f, -0.2f, 1.0f};
constexpr Vector4 kGunPivot{0.0f, 1.3f, 0.7f, 1.0f};
/// The locator the tank camera looks from, above the turret.
constexpr Vector4 kViewLocator{0.0f, 1.9f, -0.2f, 1.0f};
constexpr uint16_t kViewLocatorId = 8;

const VehicleModelAnchor kAnchors[] = {
    {16, {0.0f, 1.2f, -3.3f, 1.0f}},  // the rear
    {17, {0.0f, 3.4f, -9.0f, 1.0f}},  // behind and above: the chase camera
    {21, {0.0f, 1.9f, 0.0f, 1.0f}},   // the turret roof
    {23, {0.0f, 1.6f, 1.5f, 1.0f}},   // the front deck
    {24, {0.0f, 1.2f, 3.4f, 1.0f}},   // ahead of the front
};

} // namespace

VehicleModelSpec TankModel()
{
    VehicleModelSpec spec;
    spec.m_modelId = kTank;
    // Shape sets: 0 the hull, 1 a wheel, 2 the turret, 3 the gun.
    Matrix44 hull = Matrix44::Identity();
    hull.m_rows[3] = {0.0f, kHullCentreHeight, 0.0f, 1.0f};
    PhysicsBlobShapeSet body;
    body.m_shapes.push_back(PhysicsBlobShape::Box(kHullHalfExtents, hull, 1));
    PhysicsBlobShapeSet wheel;
    wheel.m_shapes.push_back(PhysicsBlobShape::Cylinder(kWheelRadius, kWheelWidth, Matrix44::Identity(), 1));
    spec.m_shapeSets = {body, wheel, PieceBoxShape(kPieces[kTurretRow]), PieceBoxShape(kPieces[kGunRow])};

    // Parts: 0 the hull, 1 the turret, 2 the gun.
    spec.m_parts.push_back(VehicleModelPartSpec{Matrix44::Identity(), 9000.0f, {9000.0f, 12000.0f, 6000.0f, 0.0f}});
    spec.m_parts.push_back(PiecePart(kPieces[kTurretRow], 400.0f, {60.0f, 110.0f, 70.0f, 0.0f}));
    spec.m_parts.push_back(PiecePart(kPieces[kGunRow], 60.0f, {12.0f, 12.0f, 0.4f, 0.0f}));

    // Pivots: the four wheel mounts, then the turret's and the gun's.
    const float wheelX[] = {-kTrackHalf, kTrackHalf, -kTrackHalf, kTrackHalf};
    const float wheelZ[] = {kAxleHalf, kAxleHalf, -kAxleHalf, -kAxleHalf};
    for (int i = 0; i < 4; ++i)
    {
        spec.m_attachPositions.push_back({wheelX[i], 0.0f, wheelZ[i], 1.0f});
        spec.m_attachAxes.push_back({1.0f, 0.0f, 0.0f, 0.0f});
    }
    spec.m_attachPositions.push_back(kTurretPivot);
    spec.m_attachAxes.push_back({0.0f, 0.0f, 1.0f, 0.0f});
    spec.m_attachPositions.push_back(kGunPivot);
    spec.m_attachAxes.push_back({1.0f, 0.0f, 0.0f, 0.0f});
    // The turret and the gun each have a pose.
    spec.m_nodeDataCount = 2;

    AppendPieceNodes(spec, kPieces, [](size_t row, VehicleModelNodeSpec& node) {
        switch (int32_t(row))
        {
        case kTurretRow:
            node.m_shapeSet = 2;
            node.m_part = 1;
            node.m_attachPoint = 4;
            node.m_nodeData = 0;
            node.m_flagBits = kBreakableBit;
            break;
        case kGunRow:
            node.m_shapeSet = 3;
            node.m_part = 2;
            node.m_attachPoint = 5;
            node.m_nodeData = 1;
            node.m_flagBits = kBreakableBit;
            break;
        default:
            break;
        }
    });
    VehicleModelNodeSpec locator;
    locator.m_kind = 3;
    locator.m_id = kViewLocatorId;
    locator.m_parent = kTurretRow;
    locator.m_transform = int32_t(spec.m_transforms.size());
    spec.m_transforms.push_back(kViewLocator);
    // The locator belongs to the turret's subtree: insert it after the gun.
    spec.m_nodes.insert(spec.m_nodes.begin() + kGunRow + 1, locator);
    for (VehicleModelNodeSpec& node : spec.m_nodes)
        if (node.m_parent > kGunRow)
            ++node.m_parent;
    AppendAnchorNodes(spec, kAnchors, kHullRow);
    // No glass: every part slot starts at pane 0 of an empty table.
    spec.m_firstPanes = {0, 0, 0};
    return spec;
}

ModelBlockSpec TankRenderModel()
{
    // Every piece has its own colour.
    return PlainBoxesRenderSpec(kTank, PieceBoxes(kPieces, kHullColour));
}

} // namespace DemoVehicleData
