#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "tools/content/PhysicsBlobWriter.h"
#include "vehicles/VehicleModelResource.h"

#include <cstdint>
#include <span>
#include <vector>

/// One node of a vehicle model as the builder describes it; nodes are listed in pre-order (each
/// node's parent before it, a subtree's nodes together).
struct VehicleModelNodeSpec
{
    uint16_t m_kind = 0;
    uint16_t m_id = 0;
    int32_t m_parent = -1;
    uint8_t m_flagByte = 0;
    int16_t m_soundNumber = 0;
    int32_t m_shapeSet = -1;
    int32_t m_transform = -1;
    int32_t m_attachPoint = -1;
    int32_t m_part = -1;
    int32_t m_nodeData = -1;
    uint16_t m_renderModel = 0;
    uint16_t m_firstCount = 0;
    uint16_t m_secondCount = 0;
    /// Bits 0-23 of the node's flag word (the flag byte is bits 24-31).
    uint32_t m_flagBits = 0;
};

/// A part record: the part's matrix, mass and principal inertia.
struct VehicleModelPartSpec
{
    Matrix44 m_matrix = Matrix44::Identity();
    float m_mass = 0.0f;
    Vector4 m_inertia{0.0f, 0.0f, 0.0f, 0.0f};
};

/// A vehicle model resource ("UPVH") as the builder describes it. Shape matrices are given in the
/// game's axes: the sets that the game turns (the first node's and those of nodes with a part
/// record) are written in the model's own axes, (x, y, z) as (x, -z, y), so that the game's turn
/// gives back what was described.
struct VehicleModelSpec
{
    uint32_t m_version = 6;
    uint32_t m_modelId = 0;
    /// EVehicleModelFlag bits.
    uint8_t m_modelFlags = 0;
    std::vector<VehicleModelNodeSpec> m_nodes;
    std::vector<Vector4> m_transforms;
    /// The second 16 bytes of the first transforms (an exhaust's direction); zero for the others.
    std::vector<Vector4> m_transformRests;
    /// Pivots: position and hinge axis.
    std::vector<Vector4> m_attachPositions;
    std::vector<Vector4> m_attachAxes;
    std::vector<VehicleModelPartSpec> m_parts;
    uint32_t m_nodeDataCount = 0;
    std::vector<PhysicsBlobShapeSet> m_shapeSets;
    /// The glass table (version 6 on): each part slot's first pane and each pane's kind byte.
    std::vector<uint32_t> m_firstPanes;
    std::vector<uint8_t> m_paneKinds;
    /// Whole pane records (EncodeGlassPane); when given they are written in place of m_paneKinds.
    std::vector<VehicleGlassPane> m_paneRecords;
    /// A pane count written in place of the number of panes (for damaged tables); 0: the real one.
    uint32_t m_paneCountOverride = 0;
};

/// A camera anchor of a model: a kind-3 node with its place.
struct VehicleModelAnchor
{
    uint16_t m_id;
    Vector4 m_position;
};

/// Appends a kind-3 node for each anchor under the parent row, each with a transform of its own.
void AppendAnchorNodes(VehicleModelSpec& spec, std::span<const VehicleModelAnchor> anchors, int32_t parent);

/// Writes the resource's bytes: header, node table, attach points, parts, transforms, node data,
/// the physics data blob and (version 6 on) the glass table after it.
std::vector<uint8_t> WriteVehicleModel(const VehicleModelSpec& spec);

/// The shape matrix a game-axes matrix is stored as.
Matrix44 VehicleShapeMatrixToFile(const Matrix44& game);
