/*
 * Turns a table of vehicle pieces into model nodes, part and collision records, and coloured boxes
 * for the render model. The row number ties these outputs together: AppendPieceNodes stores it as
 * a node's render model and PieceBoxes emits its boxes in the same order, so both must get the
 * same table. AppendLayoutNode comes first when a model has a layout node, because
 * AppendPieceNodes hangs parentless rows under the last node already in the spec.
 */
#include "tools/content/DemoVehiclePieces.h"

#include "vehicles/bodies/VehicleDrawRules.h"

#include <cstring>

namespace DemoVehicleData
{
namespace
{
constexpr uint16_t kBodyKind = 1;
constexpr uint16_t kWheelKind = 2;
constexpr uint16_t kLampKind = 8;
/// The lighting kind of a lamp's boxes: lit by its own colour times the night's lighting.
constexpr uint32_t kLampLightingKind = 2;
constexpr int16_t kBodySoundNumber = 1;
constexpr int32_t kWheelShapeSet = 1;
/// The draw modes a submodel's list answers to.
constexpr uint32_t kEveryDetailMode = 0xF;
} // namespace

Vector4 PieceCentre(const VehiclePiece& piece)
{
    return {piece.m_centre[0], piece.m_centre[1], piece.m_centre[2], 1.0f};
}

// The piece's centre goes into the matrix's translation row, while PieceBoxShape keeps its box at
// the origin; adding the centre there too would offset the shape twice.
VehicleModelPartSpec PiecePart(const VehiclePiece& piece, float mass, const Vector4& inertia)
{
    VehicleModelPartSpec part;
    part.m_matrix = Matrix44::Identity();
    part.m_matrix.m_rows[3] = PieceCentre(piece);
    part.m_mass = mass;
    part.m_inertia = inertia;
    return part;
}

PhysicsBlobShapeSet PieceBoxShape(const VehiclePiece& piece)
{
    PhysicsBlobShapeSet set;
    set.m_shapes.push_back(PhysicsBlobShape::Box({piece.m_half[0], piece.m_half[1], piece.m_half[2], 0.0f},
                                                 Matrix44::Identity(), 1));
    return set;
}

void AppendLayoutNode(VehicleModelSpec& spec, uint16_t layoutId)
{
    VehicleModelNodeSpec node;
    node.m_kind = kBodyKind;
    node.m_id = layoutId;
    node.m_parent = -1;
    node.m_shapeSet = 0;
    node.m_renderModel = VehicleModelNode::kNoRenderModel;
    spec.m_nodes.push_back(node);
}

void AppendPieceNodes(VehicleModelSpec& spec, std::span<const VehiclePiece> pieces, const PieceNodeRule& rule)
{
    const auto base = int32_t(spec.m_nodes.size());
    int32_t wheel = 0;
    for (size_t row = 0; row < pieces.size(); ++row)
    {
        const VehiclePiece& piece = pieces[row];
        VehicleModelNodeSpec node;
        node.m_kind = piece.m_kind;
        node.m_id = piece.m_id;
        // Parent rows are shifted by the nodes already present. With one layout node, base is 1: a
        // parent of 0 becomes node 1 and a parent of -1 becomes node 0. In an empty spec base - 1
        // is -1, the no-parent value AppendLayoutNode uses.
        node.m_parent = piece.m_parent >= 0 ? piece.m_parent + base : base - 1;
        node.m_renderModel = uint16_t(row);
        if (row == 0)
        {
            node.m_soundNumber = kBodySoundNumber;
            node.m_shapeSet = 0;
            node.m_part = 0;
            node.m_transform = int32_t(spec.m_transforms.size());
            spec.m_transforms.push_back({0.0f, 0.0f, 0.0f, 1.0f});
        }
        // The rule runs after the row 0 defaults, so it can replace them, but before the wheel and
        // lamp steps, which overwrite the shape set, attach point or transform it gave such a row.
        if (rule)
            rule(row, node);
        if (piece.m_kind == kWheelKind)
        {
            node.m_shapeSet = kWheelShapeSet;
            node.m_attachPoint = wheel++;
        }
        if (piece.m_kind == kLampKind)
        {
            node.m_transform = int32_t(spec.m_transforms.size());
            spec.m_transforms.push_back(PieceCentre(piece));
        }
        spec.m_nodes.push_back(node);
    }
}

std::vector<DemoModelData::ColouredBox> PieceBoxes(std::span<const VehiclePiece> pieces, uint32_t paint)
{
    std::vector<DemoModelData::ColouredBox> boxes;
    for (const VehiclePiece& piece : pieces)
    {
        DemoModelData::ColouredBox box;
        std::memcpy(box.m_centre, piece.m_centre, sizeof(box.m_centre));
        std::memcpy(box.m_half, piece.m_half, sizeof(box.m_half));
        box.m_argb = piece.m_argb != 0 ? piece.m_argb : paint;
        // A lamp shines by its own colour as the night's lighting rises.
        if (piece.m_kind == kLampKind)
            box.m_lightingKind = kLampLightingKind;
        boxes.push_back(box);
    }
    return boxes;
}

ModelBlockSpec PlainBoxesRenderSpec(uint16_t id, const std::vector<DemoModelData::ColouredBox>& boxes)
{
    ModelBlockSpec spec = DemoModelData::ColouredBoxesSpec(VehicleDrawRules::VehicleModelContainerId(id), boxes);
    for (ModelSubmodelSpec& submodel : spec.m_submodels)
        submodel.m_listMasks[0] = kEveryDetailMode;
    return spec;
}
} // namespace DemoVehicleData
