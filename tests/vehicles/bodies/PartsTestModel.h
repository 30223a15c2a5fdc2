#pragma once

// A car with doors, bonnet, boot and glass for the part, door, pose and glass tests and the pose
// benchmark.
#include "core/maths/Matrix44.h"
#include "tools/content/DemoVehicleData.h"
#include "tools/content/VehicleModelWriter.h"
#include "vehicles/VehicleGlassPaneCodec.h"
#include "vehicles/bodies/DoorSwingList.h"

#include <cstdint>
#include <vector>

namespace PartsTest
{
/// Part slots of the test car.
inline constexpr int32_t kBodyPart = 0;
inline constexpr int32_t kLeftDoorPart = 1;
inline constexpr int32_t kRightDoorPart = 2;
inline constexpr int32_t kBonnetPart = 3;
inline constexpr int32_t kBootPart = 4;
/// Node indices of the test car.
inline constexpr int32_t kLeftDoorNode = 5;
inline constexpr int32_t kBonnetNode = 7;
inline constexpr int32_t kRearRightWheelNode = 4;
/// Glass: 129 lamp covers on the body, two windows on each door.
inline constexpr int32_t kBodyLampCovers = 129;
inline constexpr int32_t kLeftDoorFirstPane = 129;
inline constexpr int32_t kRightDoorFirstPane = 131;
inline constexpr int32_t kPaneCount = 133;
/// The left door's halfway window: side ratio 0.5 between its two positions.
inline constexpr int32_t kHalfwayPane = 130;
inline const Vector4 kHalfwayFirst{-0.9f, 0.9f, 0.3f, 1.0f};
inline const Vector4 kHalfwaySecond{-0.7f, 0.9f, 0.3f, 1.0f};
inline const Vector4 kLeftDoorOrigin{-0.9f, 0.6f, 0.5f, 1.0f};
inline const Vector4 kLeftDoorPivot{-0.9f, 0.6f, 1.0f, 1.0f};
inline const Vector4 kWheelPivot{0.75f, 0.35f, -1.4f, 1.0f};

/// The up axis about which a turn by a positive angle swings a point behind the pivot to -x.
inline Vector4 OutwardUpAxis()
{
    const Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
    return HingeRotation(up, 1.0f).TransformDirection(Vector4{0.0f, 0.0f, -1.0f, 0.0f}).x < 0.0f
               ? up
               : Vector4{0.0f, -1.0f, 0.0f, 0.0f};
}

inline Matrix44 Translation(const Vector4& at)
{
    Matrix44 m = Matrix44::Identity();
    m.m_rows[3] = Vector4{at.x, at.y, at.z, 1.0f};
    return m;
}

inline VehicleGlassPane Pane(const Vector4& first, const Vector4& second, uint8_t kind, float ratio)
{
    GlassPaneGeometry geometry;
    geometry.m_position = first;
    geometry.m_deformedPosition = second;
    geometry.m_normal = Vector4{-1.0f, 0.0f, 0.0f, 0.0f};
    geometry.m_deformedNormal = Vector4{-1.0f, 0.0f, 0.0f, 0.0f};
    geometry.m_kind = kind;
    geometry.m_sideRatio = ratio;
    return EncodeGlassPane(geometry);
}

/// The car the test car is made from: a chassis box on node 0 (body 38 with part 0), the four
/// wheels 28, 27, 30 and 29 (nodes 1-4, pivots 0-3) and the lamps 46, 47, 50 and 51.
inline VehicleModelSpec BaseCarModel()
{
    VehicleModelSpec spec;
    spec.m_modelId = DemoVehicleData::kPlayerCarNow;
    Matrix44 chassis = Matrix44::Identity();
    chassis.m_rows[3] = {0.0f, 0.45f, 0.0f, 1.0f};
    PhysicsBlobShapeSet body;
    body.m_shapes.push_back(PhysicsBlobShape::Box({0.9f, 0.45f, 2.2f, 0.0f}, chassis, 1));
    PhysicsBlobShapeSet wheel;
    wheel.m_shapes.push_back(PhysicsBlobShape::Cylinder(0.35f, 0.25f, Matrix44::Identity(), 1));
    spec.m_shapeSets = {body, wheel};
    spec.m_parts.push_back(VehicleModelPartSpec{Matrix44::Identity(), 1200.0f, {400.0f, 1500.0f, 1300.0f, 0.0f}});
    spec.m_transforms.push_back({0.0f, 0.0f, 0.0f, 1.0f});
    spec.m_nodes.push_back(VehicleModelNodeSpec{1, 38, -1, 0, 1, 0, 0, -1, 0, -1, 0});
    const uint16_t wheelIds[] = {28, 27, 30, 29};
    const float wheelX[] = {-0.75f, 0.75f, -0.75f, 0.75f};
    const float wheelZ[] = {1.4f, 1.4f, -1.4f, -1.4f};
    for (int i = 0; i < 4; ++i)
    {
        spec.m_attachPositions.push_back({wheelX[i], 0.0f, wheelZ[i], 1.0f});
        spec.m_attachAxes.push_back({1.0f, 0.0f, 0.0f, 0.0f});
        spec.m_nodes.push_back(VehicleModelNodeSpec{2, wheelIds[i], 0, 0, 0, 1, -1, i, -1, -1, uint16_t(1 + i)});
    }
    const uint16_t lampIds[] = {46, 47, 50, 51};
    const float lampX[] = {-0.6f, 0.6f, -0.6f, 0.6f};
    const float lampZ[] = {2.2f, 2.2f, -2.2f, -2.2f};
    for (int i = 0; i < 4; ++i)
    {
        spec.m_transforms.push_back({lampX[i], 0.6f, lampZ[i], 1.0f});
        spec.m_nodes.push_back(VehicleModelNodeSpec{8, lampIds[i], 0, 0, 0, -1, 1 + i, -1, -1, -1, 0});
    }
    spec.m_firstPanes = {0};
    spec.m_paneKinds = {1, 0, 0};
    return spec;
}

/// The base car with doors 31 and 32, bonnet 4 and boot 5 (each with a part record, a pose, a
/// pivot and a box shape about its origin; flag bit 25 on all four), a pose and a pivot on the
/// rear right wheel, and the glass table.
inline VehicleModelSpec CarModel()
{
    VehicleModelSpec spec = BaseCarModel();
    PhysicsBlobShapeSet door;
    door.m_shapes.push_back(PhysicsBlobShape::Box({0.05f, 0.35f, 0.5f, 0.0f}, Matrix44::Identity(), 1));
    PhysicsBlobShapeSet lid;
    lid.m_shapes.push_back(PhysicsBlobShape::Box({0.8f, 0.05f, 0.4f, 0.0f}, Matrix44::Identity(), 1));
    spec.m_shapeSets.push_back(door); // 2
    spec.m_shapeSets.push_back(lid);  // 3

    // The rear right wheel (node 4) turns about its own pivot.
    spec.m_attachPositions[3] = kWheelPivot;
    spec.m_nodes[kRearRightWheelNode].m_nodeData = 4;

    struct Hinged
    {
        uint16_t m_id;
        Vector4 m_origin;
        Vector4 m_pivot;
        Vector4 m_axis;
        int32_t m_shapeSet;
    };
    const Vector4 outward = OutwardUpAxis();
    const Hinged parts[] = {
        {31, kLeftDoorOrigin, kLeftDoorPivot, outward, 2},
        {32, {0.9f, 0.6f, 0.5f, 1.0f}, {0.9f, 0.6f, 1.0f, 1.0f}, outward.Scale3(-1.0f), 2},
        {4, {0.0f, 0.9f, 1.6f, 1.0f}, {0.0f, 0.9f, 1.2f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, 3},
        {5, {0.0f, 0.9f, -1.8f, 1.0f}, {0.0f, 0.9f, -1.4f, 1.0f}, {-1.0f, 0.0f, 0.0f, 0.0f}, 3},
    };
    // Insert after the wheels (nodes 1-4), before the lamps.
    std::vector<VehicleModelNodeSpec> nodes(spec.m_nodes.begin(), spec.m_nodes.begin() + 5);
    for (int32_t i = 0; i < 4; ++i)
    {
        const Hinged& part = parts[i];
        spec.m_attachPositions.push_back(part.m_pivot);
        spec.m_attachAxes.push_back(part.m_axis);
        spec.m_parts.push_back(VehicleModelPartSpec{Translation(part.m_origin), 20.0f, {2.0f, 2.0f, 2.0f, 0.0f}});
        VehicleModelNodeSpec node;
        node.m_kind = 1;
        node.m_id = part.m_id;
        node.m_parent = 0;
        node.m_flagByte = 0x02;
        node.m_shapeSet = part.m_shapeSet;
        node.m_attachPoint = 4 + i;
        node.m_part = 1 + i;
        node.m_nodeData = i;
        nodes.push_back(node);
    }
    nodes.insert(nodes.end(), spec.m_nodes.begin() + 5, spec.m_nodes.end());
    spec.m_nodes = nodes;
    spec.m_nodeDataCount = 5;

    spec.m_firstPanes = {0, uint32_t(kLeftDoorFirstPane), uint32_t(kRightDoorFirstPane), uint32_t(kPaneCount),
                         uint32_t(kPaneCount)};
    spec.m_paneKinds.clear();
    for (int32_t i = 0; i < kBodyLampCovers; ++i)
    {
        const Vector4 at{float(i - 64) * 0.04f, 0.6f, 2.2f, 1.0f};
        spec.m_paneRecords.push_back(Pane(at, at, 0, 0.0f));
    }
    spec.m_paneRecords.push_back(Pane({-0.9f, 0.9f, 0.7f, 1.0f}, {-0.9f, 0.9f, 0.7f, 1.0f}, 1, 0.0f));
    spec.m_paneRecords.push_back(Pane(kHalfwayFirst, kHalfwaySecond, 1, 0.5f));
    spec.m_paneRecords.push_back(Pane({0.9f, 0.9f, 0.7f, 1.0f}, {0.9f, 0.9f, 0.7f, 1.0f}, 1, 0.0f));
    spec.m_paneRecords.push_back(Pane({0.9f, 0.9f, 0.3f, 1.0f}, {0.9f, 0.9f, 0.3f, 1.0f}, 1, 0.0f));
    return spec;
}

} // namespace PartsTest
