#include "tools/content/DemoAnimationData.h"
#include "tools/content/DemoCarSizes.h"
#include "tools/content/DemoModelData.h"
#include "tools/content/DemoVehicleData.h"
#include "tools/content/DemoVehiclePieces.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleGlassPaneCodec.h"
#include "vehicles/bodies/VehicleImpactRules.h"
#include "vehicles/bodies/VehicleDrawRules.h"
#include "render/effects/SelectEffectKey.h"

#include <array>
#include <iterator>
#include <utility>
#include <vector>

// The demo cars: the vehicle model (nodes, pivots, parts, glass, anchors) and the render model
// whose submodels its nodes name. Both are laid out from one table of boxes in the car's frame
// (metres; x across, y up, z forward; the model origin at the underside of the chassis box), drawn
// at the demo car's size and stretched to each car's own (DemoCarSizes.h).

namespace DemoVehicleData
{
namespace
{
/// The chassis collision box and the wheels of the demo car's size.
constexpr float kWheelRadius = kDemoCarSize.m_wheelRadius;
constexpr float kWheelWidth = 0.25f;
constexpr float kTrackHalf = 0.5f * kDemoCarSize.m_track;
constexpr float kAxleHalf = 0.5f * kDemoCarSize.m_wheelbase;
constexpr float kBodyCentreHeight = 0.45f;
constexpr Vector4 kBodyHalfExtents{0.5f * kDemoCarSize.m_width, kBodyCentreHeight, 0.5f * kDemoCarSize.m_length, 0.0f};
/// The drawn wheel's centre: the mount moved out by the wheel's width.
constexpr float kWheelCentreX = kTrackHalf + kWheelWidth;

// Colours (ARGB) of the drawn parts.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kTyre = 0xFF161616u;
constexpr uint32_t kBlurDisc = 0xFF404040u;
constexpr uint32_t kHeadlamp = 0xFFFFFFE8u;
constexpr uint32_t kTailLamp = 0xFFFF3020u;
constexpr uint32_t kBrakeLamp = 0xFFFF5040u;
constexpr uint32_t kBumper = 0xFF2A2A2Eu;
constexpr uint32_t kReversingLamp = 0xFFF8F8F8u;
/// Glass whole, cracked and shattered: the paint of the glass boxes, and the texels of the glass
/// materials, whose alpha lets the cabin show through (more as the glass is whole).
constexpr uint32_t kGlassVariants[3] = {0xFF3070C0u, 0xFF7898B0u, 0xFFD8E0E8u};
constexpr uint32_t kGlassTexels[3] = {0x503070C0u, 0x907898B0u, 0xC0D8E0E8u};
/// The material type of glass: drawn blended in a translucent bin after the opaque bodies.
constexpr uint32_t kGlassMaterialType = 30;

/// The node flag bits of a breakable part and of a part impacts tear off; the flag-byte bit (node
/// flag bit 27) of a part that a hard hit (17.25 m/s) tears off at once.
constexpr uint32_t kBreakableBit = 0x1;
constexpr uint32_t kDetachableBit = 0x2;
constexpr uint8_t kHardHitFlagByte = 0x08;
constexpr int32_t kGlassVariantCount = 3;
constexpr float kFrontFace = 0.5f * kDemoCarSize.m_length;
constexpr float kLampDepth = 0.03f;

/// Row order is the node order after the undrawn first node, in pre-order: each parent before its
/// children and a subtree's rows together (the model's subtree sizes are counted from the parents).
/// Row 0 is the body.
constexpr VehiclePiece kPieces[] = {
    {1, 38, -1, {0.0f, 0.45f, 0.0f}, {0.9f, 0.3f, 1.3f}, 0, false},          // 0 body shell (cabin sill)
    {1, 37, 0, {0.0f, 0.4f, 1.75f}, {0.9f, 0.25f, 0.45f}, 0, false},         // 1 front shell
    {8, 50, 1, {-0.6f, 0.45f, kFrontFace}, {0.2f, 0.09f, kLampDepth}, kHeadlamp, false},     // 2 headlamps
    {8, 51, 1, {0.6f, 0.45f, kFrontFace}, {0.2f, 0.09f, kLampDepth}, kHeadlamp, false},      // 3
    {1, 39, 0, {0.0f, 0.45f, -1.75f}, {0.9f, 0.3f, 0.45f}, 0, false},        // 4 rear shell
    {8, 46, 4, {-0.55f, 0.6f, -kFrontFace}, {0.12f, 0.07f, kLampDepth}, kBrakeLamp, false},  // 5 brake
    {8, 47, 4, {0.55f, 0.6f, -kFrontFace}, {0.12f, 0.07f, kLampDepth}, kBrakeLamp, false},   // 6
    {8, 48, 4, {-0.3f, 0.6f, -kFrontFace}, {0.08f, 0.06f, kLampDepth}, kReversingLamp, false}, // 7 reversing
    {8, 49, 4, {0.3f, 0.6f, -kFrontFace}, {0.08f, 0.06f, kLampDepth}, kReversingLamp, false},  // 8
    {8, 78, 4, {-0.75f, 0.6f, -kFrontFace}, {0.1f, 0.07f, kLampDepth}, kTailLamp, false},   // 9 tail
    {8, 79, 4, {0.75f, 0.6f, -kFrontFace}, {0.1f, 0.07f, kLampDepth}, kTailLamp, false},    // 10
    {8, 12, 4, {-0.75f, 0.3f, -kFrontFace}, {0.08f, 0.05f, kLampDepth}, kTailLamp, false},  // 11 rear lamps
    {8, 13, 4, {0.75f, 0.3f, -kFrontFace}, {0.08f, 0.05f, kLampDepth}, kTailLamp, false},   // 12
    {1, 32, 0, {-0.92f, 0.55f, 0.2f}, {0.03f, 0.3f, 0.55f}, 0, false},       // 13 left door (-x)
    {1, 90, 13, {-0.9f, 0.98f, 0.0f}, {0.02f, 0.17f, 0.5f}, 0, true},        // 14 left door window
    {1, 40, 13, {-1.0f, 0.95f, 0.68f}, {0.06f, 0.05f, 0.1f}, 0, false},      // 15 left mirror
    {1, 31, 0, {0.92f, 0.55f, 0.2f}, {0.03f, 0.3f, 0.55f}, 0, false},        // 16 right door (+x)
    {1, 91, 16, {0.9f, 0.98f, 0.0f}, {0.02f, 0.17f, 0.5f}, 0, true},         // 17 right door window
    {1, 41, 16, {1.0f, 0.95f, 0.68f}, {0.06f, 0.05f, 0.1f}, 0, false},       // 18 right mirror
    {1, 4, 0, {0.0f, 0.67f, 1.75f}, {0.88f, 0.03f, 0.43f}, 0, false},        // 19 bonnet
    {1, 5, 0, {0.0f, 0.77f, -1.75f}, {0.88f, 0.03f, 0.43f}, 0, false},       // 20 boot
    {1, 14, 0, {0.0f, 0.97f, 0.62f}, {0.85f, 0.2f, 0.03f}, 0, true},         // 21 windscreen
    {1, 60, 0, {0.0f, 1.2f, -0.15f}, {0.88f, 0.05f, 0.8f}, 0, false},        // 22 roof
    {1, 2, 0, {0.0f, 0.3f, 2.26f}, {0.9f, 0.1f, 0.06f}, kBumper, false},     // 23 front bumper
    {1, 15, 0, {0.0f, 0.35f, -2.26f}, {0.9f, 0.1f, 0.06f}, kBumper, false},  // 24 rear bumper
    {2, 28, 0, {-kWheelCentreX, 0.0f, kAxleHalf}, {0.12f, kWheelRadius, kWheelRadius}, kTyre, false},   // 25
    {2, 27, 0, {kWheelCentreX, 0.0f, kAxleHalf}, {0.12f, kWheelRadius, kWheelRadius}, kTyre, false},    // 26
    {2, 30, 0, {-kWheelCentreX, 0.0f, -kAxleHalf}, {0.12f, kWheelRadius, kWheelRadius}, kTyre, false},  // 27
    {2, 29, 0, {kWheelCentreX, 0.0f, -kAxleHalf}, {0.12f, kWheelRadius, kWheelRadius}, kTyre, false},   // 28
    {8, 20, 0, {-kWheelCentreX, 0.0f, -kAxleHalf}, {0.13f, 0.37f, 0.37f}, kBlurDisc, false}, // 29 blur discs
    {8, 21, 0, {kWheelCentreX, 0.0f, -kAxleHalf}, {0.13f, 0.37f, 0.37f}, kBlurDisc, false},  // 30
};
constexpr int32_t kBodyRow = 0;
/// The body's node: the undrawn first node comes before the pieces.
constexpr int32_t kBodyNode = kBodyRow + 1;
constexpr int32_t kLeftDoorRow = 13;
constexpr int32_t kLeftMirrorRow = 15;
constexpr int32_t kRightDoorRow = 16;
constexpr int32_t kRightMirrorRow = 18;
constexpr int32_t kBonnetRow = 19;
constexpr int32_t kBootRow = 20;
constexpr int32_t kWindscreenRow = 21;
constexpr int32_t kLeftHeadlampRow = 2;
constexpr int32_t kRightHeadlampRow = 3;
constexpr int32_t kLeftWindowRow = 14;
constexpr int32_t kRightWindowRow = 17;
constexpr int32_t kFrontBumperRow = 23;
constexpr int32_t kRearBumperRow = 24;
// The wheel's seat and its door (31) are on +x, the passenger's (32) on -x.
static_assert(kPieces[kLeftDoorRow].m_id == 32 && kPieces[kRightDoorRow].m_id == 31 && kPieces[kBonnetRow].m_id == 4 &&
              kPieces[kBootRow].m_id == 5 && kPieces[kWindscreenRow].m_id == 14 &&
              kPieces[kLeftMirrorRow].m_id == 40 && kPieces[kRightMirrorRow].m_id == 41 &&
              kPieces[kFrontBumperRow].m_id == 2 && kPieces[kRearBumperRow].m_id == 15 &&
              kPieces[kLeftHeadlampRow].m_id == 50 && kPieces[kRightHeadlampRow].m_id == 51 &&
              kPieces[kLeftWindowRow].m_glass && kPieces[kRightWindowRow].m_glass);
constexpr int32_t kRearShellRow = 4;
constexpr int32_t kRoofRow = 22;
constexpr int32_t kFirstWheelRow = 25;
constexpr int32_t kFirstBlurRow = 29;
static_assert(kPieces[kRearShellRow].m_id == 39 && kPieces[kRoofRow].m_id == 60 &&
              kPieces[kFirstWheelRow].m_kind == 2 && kPieces[kFirstBlurRow].m_id == 20 &&
              kFirstBlurRow + 2 == int32_t(std::size(kPieces)));

/// The demo car's pieces at a car's size.
using CarPieces = std::array<VehiclePiece, std::size(kPieces)>;

/// What takes a point of the demo car's layout to a size's: across, up and along.
Vector4 ScaleOf(const CarSize& size)
{
    return {size.m_width / kDemoCarSize.m_width, size.m_height / kDemoCarSize.m_height,
            size.m_length / kDemoCarSize.m_length, 1.0f};
}

Vector4 Scaled(const Vector4& scale, float x, float y, float z)
{
    return {x * scale.x, y * scale.y, z * scale.z, 1.0f};
}

/// The pieces stretched to the size: each box's centre and half extents across, up and along.
/// The wheels and their blur discs sit on the size's axles and track at its wheel radius; the
/// roof keeps its thickness with its top at the size's height, running back its length; the rear
/// shell reaches up to the rear deck with the boot lid on it.
CarPieces SizedPieces(const CarSize& size)
{
    const Vector4 scale = ScaleOf(size);
    CarPieces pieces;
    for (size_t row = 0; row < pieces.size(); ++row)
    {
        VehiclePiece piece = kPieces[row];
        for (int axis = 0; axis < 3; ++axis)
        {
            const float factor = axis == 0 ? scale.x : (axis == 1 ? scale.y : scale.z);
            piece.m_centre[axis] *= factor;
            piece.m_half[axis] *= factor;
        }
        pieces[row] = piece;
    }
    const float wheelX = 0.5f * size.m_track + kWheelWidth;
    const float axleZ = 0.5f * size.m_wheelbase;
    for (int32_t wheel = 0; wheel < 4; ++wheel)
    {
        VehiclePiece& piece = pieces[size_t(kFirstWheelRow + wheel)];
        piece.m_centre[0] = (wheel % 2 == 0 ? -1.0f : 1.0f) * wheelX;
        piece.m_centre[2] = (wheel < 2 ? 1.0f : -1.0f) * axleZ;
        piece.m_half[0] = kPieces[kFirstWheelRow].m_half[0];
        piece.m_half[1] = piece.m_half[2] = size.m_wheelRadius;
    }
    for (int32_t disc = 0; disc < 2; ++disc)
    {
        const VehiclePiece& rearWheel = pieces[size_t(kFirstWheelRow + 2 + disc)];
        VehiclePiece& piece = pieces[size_t(kFirstBlurRow + disc)];
        std::copy(std::begin(rearWheel.m_centre), std::end(rearWheel.m_centre), piece.m_centre);
        piece.m_half[0] = kPieces[kFirstBlurRow].m_half[0];
        piece.m_half[1] = piece.m_half[2] = size.m_wheelRadius + 0.02f;
    }
    // Each is moved from its stretched place by what the size changes, so that the demo car's size
    // gives its table exactly.
    VehiclePiece& roof = pieces[kRoofRow];
    const float roofHalf = 0.5f * size.m_roofLength;
    roof.m_half[1] = kPieces[kRoofRow].m_half[1];
    roof.m_centre[1] = size.m_height - roof.m_half[1];
    roof.m_centre[2] += roof.m_half[2] - roofHalf;
    roof.m_half[2] = roofHalf;
    VehiclePiece& rearShell = pieces[kRearShellRow];
    const float deckRise = size.m_rearDeckHeight - (rearShell.m_centre[1] + rearShell.m_half[1]);
    rearShell.m_centre[1] += 0.5f * deckRise;
    rearShell.m_half[1] += 0.5f * deckRise;
    VehiclePiece& boot = pieces[kBootRow];
    boot.m_half[1] = kPieces[kBootRow].m_half[1];
    boot.m_centre[1] = kPieces[kBootRow].m_centre[1] + (size.m_rearDeckHeight - kDemoCarSize.m_rearDeckHeight);
    return pieces;
}

/// One pane on the outer face of a piece: the face whose outward normal is given, a lamp cover
/// (kind 0) or a window. Fully deformed, the pane lies 0.1 m further in.
VehicleGlassPane GlassPaneOn(const CarPieces& pieces, int32_t row, const Vector4& outward, uint8_t kind)
{
    const VehiclePiece& piece = pieces[size_t(row)];
    GlassPaneGeometry pane;
    pane.m_position = {piece.m_centre[0] + outward.x * piece.m_half[0], piece.m_centre[1] + outward.y * piece.m_half[1],
                       piece.m_centre[2] + outward.z * piece.m_half[2], 1.0f};
    pane.m_deformedPosition = pane.m_position.Subtract(outward.Scale3(0.1f));
    pane.m_normal = outward;
    pane.m_deformedNormal = outward;
    pane.m_kind = kind;
    pane.m_sideRatio = SideRatioOfPoint(pane.m_position, 2.0f * pieces[kBodyRow].m_half[0]);
    return EncodeGlassPane(pane);
}

/// The glass table's panes in part order: the two headlamp covers (the body's), the door windows
/// (one on each door) and the windscreen.
std::vector<VehicleGlassPane> CarGlassPanes(const CarPieces& pieces)
{
    constexpr Vector4 kForward{0.0f, 0.0f, 1.0f, 0.0f};
    return {GlassPaneOn(pieces, kLeftHeadlampRow, kForward, 0), GlassPaneOn(pieces, kRightHeadlampRow, kForward, 0),
            GlassPaneOn(pieces, kLeftWindowRow, Vector4{-1.0f, 0.0f, 0.0f, 0.0f}, 1),
            GlassPaneOn(pieces, kRightWindowRow, Vector4{1.0f, 0.0f, 0.0f, 0.0f}, 1),
            GlassPaneOn(pieces, kWindscreenRow, kForward, 1)};
}

/// Camera anchors at the demo car's size: id and place (behind and above, at the bonnet, at the rear, ...).
const VehicleModelAnchor kAnchors[] = {
    {16, {0.0f, 0.8f, -2.4f, 1.0f}},  // the rear
    {17, {0.0f, 2.2f, -6.0f, 1.0f}},  // behind and above: the chase camera
    {21, {0.0f, 1.3f, 0.0f, 1.0f}},   // the roof
    {23, {0.0f, 1.1f, 1.25f, 1.0f}},  // the bonnet
    {24, {0.0f, 1.0f, 2.6f, 1.0f}},   // ahead of the front
};

/// The camera anchors stretched to a car's size.
std::array<VehicleModelAnchor, std::size(kAnchors)> SizedAnchors(const Vector4& scale)
{
    std::array<VehicleModelAnchor, std::size(kAnchors)> anchors;
    for (size_t i = 0; i < anchors.size(); ++i)
    {
        const Vector4& at = kAnchors[i].m_position;
        anchors[i] = {kAnchors[i].m_id, Scaled(scale, at.x, at.y, at.z)};
    }
    return anchors;
}

/// Half the height and half the length of the level's nitro flame box (city.txt's NitroFlame).
constexpr float kFlameHalfHeight = 0.07f;
constexpr float kFlameHalfLength = 0.25f;

/// The seat point nodes and the wheel seat's place across and along. A seated character's head
/// (its top 1.96 above the seat point when standing, the seated clips lowering it with the pelvis)
/// stays a little under the roof panel, so that no view shows it through the roof.
constexpr uint16_t kWheelSeatPointId = 10;
constexpr uint16_t kPassengerSeatPointId = 11;
constexpr float kWheelSeatX = 0.4f;
constexpr float kWheelSeatZ = -0.1f;
constexpr float kSeatedHeadTop = 1.96f;
constexpr float kHeadRoom = 0.04f;

/// The wheel seat's point in a car of the size: the head under the roof panel's underside.
Vector4 WheelSeatPoint(const CarSize& size, const VehiclePiece& roof)
{
    const float roofUnderside = size.m_height - 2.0f * roof.m_half[1];
    return {kWheelSeatX, roofUnderside - kHeadRoom - (kSeatedHeadTop - DemoAnimationData::kSeatedPelvisDrop), kWheelSeatZ, 1.0f};
}

} // namespace

uint32_t CarPaint(uint16_t id)
{
    switch (id)
    {
    case kParkedCar:
        return 0xFF2850B4u;
    case kDemoSaloon:
        return 0xFF2E7D4Au;
    case kDemoVan:
        return 0xFFE4E4DCu;
    case kPoliceVan:
        return 0xFF1E2A48u;
    case kGarageRacer:
        return 0xFFE8C020u;
    default:
        return 0xFFC02828u;
    }
}

void AddLocatorNode(VehicleModelSpec& spec, uint16_t id, int32_t parent, const Vector4& position)
{
    VehicleModelNodeSpec node;
    node.m_kind = 3;
    node.m_id = id;
    node.m_parent = parent;
    node.m_transform = int32_t(spec.m_transforms.size());
    spec.m_transforms.push_back(position);
    spec.m_nodes.push_back(node);
}

ModelBlockSpec VehicleBoxesRenderSpec(uint16_t id, std::vector<DemoModelData::ColouredBox> boxes)
{
    return PlainBoxesRenderSpec(id, boxes);
}

VehicleModelSpec CarModel(uint16_t id)
{
    const CarSize& size = CarSizeOf(id);
    const Vector4 scale = ScaleOf(size);
    const CarPieces pieces = SizedPieces(size);
    const float trackHalf = 0.5f * size.m_track;
    const float axleHalf = 0.5f * size.m_wheelbase;
    VehicleModelSpec spec;
    spec.m_modelId = id;
    // A demo car burns when badly hit at full damage and explodes when the fire runs out; its
    // smoke rises from the bonnet (body node 4).
    spec.m_modelFlags = EVehicleModelFlag_Burns | EVehicleModelFlag_ExplosionAllowed;
    // Shape sets: 0 the chassis box, 1 the wheel.
    Matrix44 chassis = Matrix44::Identity();
    chassis.m_rows[3] = {0.0f, kBodyCentreHeight * scale.y, 0.0f, 1.0f};
    PhysicsBlobShapeSet body;
    body.m_shapes.push_back(PhysicsBlobShape::Box(
        Vector4{kBodyHalfExtents.x * scale.x, kBodyHalfExtents.y * scale.y, kBodyHalfExtents.z * scale.z, 0.0f},
        chassis, 1));
    PhysicsBlobShapeSet wheel;
    wheel.m_shapes.push_back(PhysicsBlobShape::Cylinder(size.m_wheelRadius, kWheelWidth, Matrix44::Identity(), 1));
    spec.m_shapeSets = {body, wheel};
    // The pieces' own boxes about their part origins: doors, lids, bumpers and mirrors.
    const auto addBox = [&spec](const VehiclePiece& piece) {
        spec.m_shapeSets.push_back(PieceBoxShape(piece));
        return int32_t(spec.m_shapeSets.size() - 1);
    };

    // Parts: 0 the body, 1 and 2 the doors, 3 the bonnet, 4 the boot, 5 the windscreen, 6 and 7 the
    // front and rear bumpers, 8 and 9 the mirrors on the doors.
    spec.m_parts.push_back(VehicleModelPartSpec{Matrix44::Identity(), 1200.0f, {400.0f, 1500.0f, 1300.0f, 0.0f}});
    spec.m_parts.push_back(PiecePart(pieces[kLeftDoorRow], 22.0f, {2.0f, 2.4f, 0.6f, 0.0f}));
    spec.m_parts.push_back(PiecePart(pieces[kRightDoorRow], 22.0f, {2.0f, 2.4f, 0.6f, 0.0f}));
    spec.m_parts.push_back(PiecePart(pieces[kBonnetRow], 14.0f, {1.0f, 1.8f, 0.9f, 0.0f}));
    spec.m_parts.push_back(PiecePart(pieces[kBootRow], 12.0f, {0.9f, 1.6f, 0.8f, 0.0f}));
    spec.m_parts.push_back(PiecePart(pieces[kWindscreenRow], 8.0f, {0.4f, 0.5f, 0.2f, 0.0f}));
    spec.m_parts.push_back(PiecePart(pieces[kFrontBumperRow], 9.0f, {0.05f, 2.4f, 2.4f, 0.0f}));
    spec.m_parts.push_back(PiecePart(pieces[kRearBumperRow], 9.0f, {0.05f, 2.4f, 2.4f, 0.0f}));
    spec.m_parts.push_back(PiecePart(pieces[kLeftMirrorRow], 1.5f, {0.01f, 0.01f, 0.01f, 0.0f}));
    spec.m_parts.push_back(PiecePart(pieces[kRightMirrorRow], 1.5f, {0.01f, 0.01f, 0.01f, 0.0f}));

    // Pivots: the four wheel mounts, then the door, bonnet and boot hinges.
    const float wheelX[] = {-trackHalf, trackHalf, -trackHalf, trackHalf};
    const float wheelZ[] = {axleHalf, axleHalf, -axleHalf, -axleHalf};
    for (int i = 0; i < 4; ++i)
    {
        spec.m_attachPositions.push_back({wheelX[i], 0.0f, wheelZ[i], 1.0f});
        spec.m_attachAxes.push_back({1.0f, 0.0f, 0.0f, 0.0f});
    }
    spec.m_attachPositions.push_back(Scaled(scale, -0.92f, 0.55f, 0.75f));
    spec.m_attachAxes.push_back({0.0f, 1.0f, 0.0f, 0.0f});
    spec.m_attachPositions.push_back(Scaled(scale, 0.92f, 0.55f, 0.75f));
    spec.m_attachAxes.push_back({0.0f, 1.0f, 0.0f, 0.0f});
    spec.m_attachPositions.push_back(Scaled(scale, 0.0f, 0.7f, 1.32f));
    spec.m_attachAxes.push_back({1.0f, 0.0f, 0.0f, 0.0f});
    spec.m_attachPositions.push_back(Vector4{0.0f, size.m_rearDeckHeight + 0.05f, -1.32f * scale.z, 1.0f});
    spec.m_attachAxes.push_back({1.0f, 0.0f, 0.0f, 0.0f});

    AppendLayoutNode(spec, kCarLayoutId);
    AppendPieceNodes(spec, pieces, [&](size_t row, VehicleModelNodeSpec& node) {
        switch (int32_t(row))
        {
        // The hinged parts: their pivot and their pose (node data 0-3).
        case kLeftDoorRow: node.m_part = 1; node.m_attachPoint = 4; node.m_nodeData = 0; break;
        case kRightDoorRow: node.m_part = 2; node.m_attachPoint = 5; node.m_nodeData = 1; break;
        case kBonnetRow: node.m_part = 3; node.m_attachPoint = 6; node.m_nodeData = 2; break;
        case kBootRow: node.m_part = 4; node.m_attachPoint = 7; node.m_nodeData = 3; break;
        case kWindscreenRow: node.m_part = 5; break;
        // Bumpers come off at once under a hard hit; the rear one's id needs the detachable bit.
        case kFrontBumperRow: node.m_part = 6; node.m_flagByte = kHardHitFlagByte; break;
        case kRearBumperRow:
            node.m_part = 7;
            node.m_flagByte = kHardHitFlagByte;
            node.m_flagBits = kDetachableBit;
            break;
        // Mirrors hang below their doors and go with them.
        case kLeftMirrorRow: node.m_part = 8; break;
        case kRightMirrorRow: node.m_part = 9; break;
        default: break;
        }
        // Every part has its box; a shot finds the windscreen's pane through its box too.
        if (node.m_part > 0)
            node.m_shapeSet = addBox(pieces[row]);
        if (pieces[row].m_glass)
            node.m_flagBits = kBreakableBit;
    });
    AppendAnchorNodes(spec, SizedAnchors(scale), kBodyNode);
    // The seat points, where a seated character stands in the car's frame (its feet, with its
    // pelvis at the seat): the wheel's seat on +x, the front passenger's on -x.
    const Vector4 wheelSeat = WheelSeatPoint(size, pieces[kRoofRow]);
    AddLocatorNode(spec, kWheelSeatPointId, kBodyNode, wheelSeat);
    AddLocatorNode(spec, kPassengerSeatPointId, kBodyNode, Vector4{-wheelSeat.x, wheelSeat.y, wheelSeat.z, 1.0f});

    // Two exhausts under the rear bumper, puffing backwards (their direction points into the pipe).
    for (uint16_t i = 0; i < 2; ++i)
    {
        VehicleModelNodeSpec node;
        node.m_kind = 3;
        node.m_id = uint16_t(VehicleDefinition::kFirstExhaustId + i);
        node.m_parent = kBodyNode;
        node.m_transform = int32_t(spec.m_transforms.size());
        spec.m_transforms.push_back(Scaled(scale, i == 0 ? -0.45f : 0.45f, 0.3f, -2.35f));
        spec.m_transformRests.resize(spec.m_transforms.size(), Vector4{0.0f, 0.0f, 0.0f, 0.0f});
        spec.m_transformRests.back() = {0.0f, 0.0f, 1.0f, 0.0f};
        spec.m_nodes.push_back(node);
    }

    // The nitro's flame points: just behind the exhausts' mouths, the flame box standing about the
    // pipe (its base half its height below it).
    for (const float x : {-0.45f, 0.45f})
        AddLocatorNode(spec, VehicleDefinition::kHingeFrameId, kBodyNode,
                       Scaled(scale, x, 0.3f - kFlameHalfHeight, -2.35f - kFlameHalfLength));

    // The parked car can be towed by its front.
    if (id == kParkedCar)
        AddLocatorNode(spec, kHitchLocatorId, kBodyNode, Scaled(scale, 0.0f, 0.4f, kFrontFace + 0.25f));

    spec.m_nodeDataCount = 4;
    // Glass: the headlamp covers on the body's slot, a window in each door's, the windscreen's; the
    // bumpers and mirrors have none.
    spec.m_firstPanes = {0, 2, 3, 4, 4, 4, 5, 5, 5, 5};
    spec.m_paneRecords = CarGlassPanes(pieces);
    return spec;
}

ModelBlockSpec CarRenderModel(uint16_t id)
{
    const CarPieces pieces = SizedPieces(CarSizeOf(id));
    // The painted pieces take the body's tint: a car whose handling carries its paint draws them
    // white, so that the tint (that paint, or the colour the garage gives it) is their colour; a
    // car on the default block (a white tint) keeps its paint in their texture.
    std::vector<DemoModelData::ColouredBox> boxes =
        PieceBoxes(pieces, CarHandlingCarriesPaint(id) ? kWhite : CarPaint(id));
    for (size_t row = 0; row < std::size(pieces); ++row)
        if (pieces[row].m_glass)
            boxes[row].m_argb = kGlassVariants[0];
    ModelBlockSpec spec = VehicleBoxesRenderSpec(id, std::move(boxes));
    for (size_t row = 0; row < std::size(pieces); ++row)
        if (pieces[row].m_argb == 0 && !pieces[row].m_glass)
            spec.m_materials[spec.m_lists[row].m_firstMaterial].m_flagByte |= kMaterialFlagColoured;
    // Each glass piece draws from a list of three materials, one per glass level.
    constexpr uint32_t kTextureSide = 8;
    for (size_t row = 0; row < std::size(pieces); ++row)
    {
        if (!pieces[row].m_glass)
            continue;
        const auto first = uint32_t(spec.m_materials.size());
        for (int32_t level = 0; level < kGlassVariantCount; ++level)
        {
            ModelMaterialSpec material = spec.m_materials[row];
            material.m_typeWord = kGlassMaterialType;
            material.m_textures = {uint32_t(spec.m_textures.size())};
            spec.m_textures.push_back(ModelBlockWriter::MakeArgbTexture(kTextureSide, kTextureSide, kGlassTexels[level]));
            spec.m_materials.push_back(material);
        }
        spec.m_lists[row].m_firstMaterial = first;
        spec.m_lists[row].m_materialCount = kGlassVariantCount;
    }
    return spec;
}
} // namespace DemoVehicleData
