#include "tools/content/DemoAnimationData.h"
#include "tools/content/DemoModelData.h"
#include "tools/content/DemoVehicleData.h"
#include "tools/content/DemoVehiclePieces.h"
#include "vehicles/VehicleDefinition.h"

#include <iterator>

// The demo motorbike: the vehicle model (frame, fork, handlebar, swing arm, two wheels, lamps and
// camera anchors) and the render model whose submodels its nodes name, laid out from one table of
// boxes in the bike's frame (metres; x across, y up, z forward; the origin 0.58 m above the ground
// when the bike stands, where the game places a spawned bike).

namespace DemoVehicleData
{
namespace
{
/// The rider's seat point node.
constexpr uint16_t kBikeSeatPointId = 10;
constexpr float kBikeWheelRadius = 0.32f;
constexpr float kBikeWheelWidth = 0.12f;
/// The wheel centres' height and their distance ahead of and behind the origin.
constexpr float kBikeAxleY = -0.24f;
constexpr float kBikeAxleZ = 0.7f;
constexpr Vector4 kBikeFrameHalfExtents{0.18f, 0.28f, 0.75f, 0.0f};
constexpr float kBikeFrameCentreY = 0.08f;
constexpr float kBikeMass = 200.0f;

constexpr uint32_t kBikeTyre = 0xFF161616u;
constexpr uint32_t kBikeMetal = 0xFF5A5A60u;
constexpr uint32_t kBikeGrip = 0xFF202020u;
constexpr uint32_t kBikeHeadlamp = 0xFFFFFFE8u;
constexpr uint32_t kBikeBrakeLamp = 0xFFFF5040u;
constexpr uint32_t kBikePaint = 0xFF20A040u;

/// Pre-order: each parent before its children. The wheels hang under the fork and the swing arm
/// and follow their poses.
const VehiclePiece kBikePieces[] = {
    {1, 38, -1, {0.0f, 0.1f, 0.0f}, {0.16f, 0.22f, 0.62f}, 0},                                       // 0 frame
    {1, 58, 0, {0.0f, 0.05f, 0.64f}, {0.05f, 0.3f, 0.05f}, kBikeMetal},                              // 1 fork
    {2, 27, 1, {0.0f, kBikeAxleY, kBikeAxleZ}, {0.06f, kBikeWheelRadius, kBikeWheelRadius}, kBikeTyre}, // 2
    {1, 60, 1, {0.0f, 0.42f, 0.55f}, {0.36f, 0.03f, 0.03f}, kBikeGrip},                              // 3 bar
    {1, 59, 0, {0.0f, -0.18f, -0.42f}, {0.05f, 0.04f, 0.28f}, kBikeMetal},                           // 4 arm
    {2, 29, 4, {0.0f, kBikeAxleY, -kBikeAxleZ}, {0.06f, kBikeWheelRadius, kBikeWheelRadius}, kBikeTyre}, // 5
    {8, 50, 0, {0.0f, 0.3f, 0.75f}, {0.08f, 0.08f, 0.03f}, kBikeHeadlamp},                           // 6 lamp
    {8, 46, 0, {0.0f, 0.25f, -0.74f}, {0.06f, 0.04f, 0.03f}, kBikeBrakeLamp},                        // 7 lamp
};
constexpr int32_t kBikeFrameRow = 0;
/// The frame's node: the undrawn first node comes before the pieces.
constexpr int32_t kBikeFrameNode = kBikeFrameRow + 1;
constexpr int32_t kBikeForkRow = 1;
constexpr int32_t kBikeHandlebarRow = 3;
constexpr int32_t kBikeSwingArmRow = 4;

const VehicleModelAnchor kBikeAnchors[] = {
    {16, {0.0f, 0.5f, -1.0f, 1.0f}}, {17, {0.0f, 1.6f, -4.5f, 1.0f}}, {21, {0.0f, 1.0f, -0.1f, 1.0f}},
    {23, {0.0f, 0.9f, 0.4f, 1.0f}},  {24, {0.0f, 0.6f, 1.2f, 1.0f}},
};
} // namespace

VehicleModelSpec BikeModel(uint16_t id)
{
    VehicleModelSpec spec;
    spec.m_modelId = id;
    // Shape sets: 0 the frame box, 1 the wheel (whose radius and width the wheels take).
    Matrix44 frame = Matrix44::Identity();
    frame.m_rows[3] = {0.0f, kBikeFrameCentreY, 0.0f, 1.0f};
    PhysicsBlobShapeSet body;
    body.m_shapes.push_back(PhysicsBlobShape::Box(kBikeFrameHalfExtents, frame, 1));
    PhysicsBlobShapeSet wheel;
    wheel.m_shapes.push_back(PhysicsBlobShape::Cylinder(kBikeWheelRadius, kBikeWheelWidth, Matrix44::Identity(), 1));
    spec.m_shapeSets = {body, wheel};
    spec.m_parts.push_back(VehicleModelPartSpec{Matrix44::Identity(), kBikeMass, {40.0f, 45.0f, 12.0f, 0.0f}});

    // Pivots: the front and rear wheel mounts, then the fork, the swing arm and the handlebar.
    spec.m_attachPositions = {{0.0f, kBikeAxleY, kBikeAxleZ, 1.0f},
                              {0.0f, kBikeAxleY, -kBikeAxleZ, 1.0f},
                              {0.0f, 0.35f, 0.6f, 1.0f},
                              {0.0f, -0.12f, -0.15f, 1.0f},
                              {0.0f, 0.42f, 0.55f, 1.0f}};
    spec.m_attachAxes = {{1.0f, 0.0f, 0.0f, 0.0f},
                         {1.0f, 0.0f, 0.0f, 0.0f},
                         {0.0f, 1.0f, 0.0f, 0.0f},
                         {1.0f, 0.0f, 0.0f, 0.0f},
                         {0.0f, 1.0f, 0.0f, 0.0f}};
    // The fork, the swing arm and the handlebar are posed by the dynamics.
    spec.m_nodeDataCount = 3;

    AppendLayoutNode(spec, kBikeLayoutId);
    AppendPieceNodes(spec, kBikePieces, [](size_t row, VehicleModelNodeSpec& node) {
        switch (int32_t(row))
        {
        case kBikeForkRow: node.m_attachPoint = 2; node.m_nodeData = 0; break;
        case kBikeSwingArmRow: node.m_attachPoint = 3; node.m_nodeData = 1; break;
        case kBikeHandlebarRow: node.m_attachPoint = 4; node.m_nodeData = 2; break;
        default: break;
        }
    });
    AppendAnchorNodes(spec, kBikeAnchors, kBikeFrameNode);
    // The rider's seat point on the saddle: with the seated clips' pelvis on the frame's top.
    AddLocatorNode(spec, kBikeSeatPointId, kBikeFrameNode, Vector4{0.0f, -0.63f + DemoAnimationData::kSeatedPelvisDrop, -0.15f, 1.0f});
    // One exhaust on the right under the seat, puffing backwards.
    {
        VehicleModelNodeSpec node;
        node.m_kind = 3;
        node.m_id = VehicleDefinition::kFirstExhaustId;
        node.m_parent = kBikeFrameNode;
        node.m_transform = int32_t(spec.m_transforms.size());
        spec.m_transforms.push_back({0.2f, 0.35f, -0.75f, 1.0f});
        spec.m_transformRests.resize(spec.m_transforms.size(), Vector4{0.0f, 0.0f, 0.0f, 0.0f});
        spec.m_transformRests.back() = {0.0f, 0.0f, 1.0f, 0.0f};
        spec.m_nodes.push_back(node);
    }
    // No glass: one empty slot.
    spec.m_firstPanes = {0};
    return spec;
}

ModelBlockSpec BikeRenderModel(uint16_t id)
{
    return PlainBoxesRenderSpec(id, PieceBoxes(kBikePieces, kBikePaint));
}
} // namespace DemoVehicleData
