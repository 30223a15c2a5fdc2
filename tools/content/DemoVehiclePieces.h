#pragma once

#include "tools/content/DemoModelData.h"
#include "tools/content/ModelBlockWriter.h"
#include "tools/content/VehicleModelWriter.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// The demo vehicles are laid out from tables of pieces: one drawn node each, with the box that
// draws it. These turn a table into the model's nodes and into its render model.
namespace DemoVehicleData
{
/// One drawn node: kind, id, parent row, the box drawn for it (metres, in the vehicle's frame: x
/// across, y up, z forward) and its colour (0: the vehicle's paint); glass draws from the glass
/// materials.
struct VehiclePiece
{
    uint16_t m_kind;
    uint16_t m_id;
    int32_t m_parent;
    float m_centre[3];
    float m_half[3];
    uint32_t m_argb;
    bool m_glass = false;
};

Vector4 PieceCentre(const VehiclePiece& piece);
/// A part record whose matrix places the part at the piece's centre.
VehicleModelPartSpec PiecePart(const VehiclePiece& piece, float mass, const Vector4& inertia);
/// A shape set of one box the piece's size about the part's own origin.
PhysicsBlobShapeSet PieceBoxShape(const VehiclePiece& piece);

/// The undrawn first node of a model, before its pieces: its id is the model's layout id (which picks
/// the seat animation set), it carries the body's shape set (shape set 0, the main body's collision
/// shape) and has neither part nor submodel. The pieces' row 0 hangs under it.
void AppendLayoutNode(VehicleModelSpec& spec, uint16_t layoutId);
/// What a model gives a row's node beyond the common rules.
using PieceNodeRule = std::function<void(size_t row, VehicleModelNodeSpec& node)>;
/// One node per piece in row order after the nodes already in `spec` (a row's node index is the row
/// plus that count; a row without parent hangs under the node before the pieces, if any), each
/// drawn by the submodel of its row. Row 0 is the body: sound 1, shape set 0, part 0 and a transform
/// at the origin. `rule` then adds what the model gives a
/// row; wheels (kind 2) take shape set 1 and the next wheel pivot, and lamps (kind 8) a transform
/// at their centre, where their light shines from.
void AppendPieceNodes(VehicleModelSpec& spec, std::span<const VehiclePiece> pieces, const PieceNodeRule& rule = {});
/// The pieces' boxes in row order, a colour of 0 drawn in `paint`.
std::vector<DemoModelData::ColouredBox> PieceBoxes(std::span<const VehiclePiece> pieces, uint32_t paint);
/// A render model of the boxes alone (one submodel each), every submodel drawn at every vehicle
/// detail mode (1, 2, 4 and 8).
ModelBlockSpec PlainBoxesRenderSpec(uint16_t id, const std::vector<DemoModelData::ColouredBox>& boxes);
} // namespace DemoVehicleData
