#pragma once

#include "world/static/PackedPlacement.h"

#include <sstream>
#include <string>

namespace DemoCityData
{
struct Table;
struct Placement;
}
namespace DemoModelData
{
struct ColouredBox;
}

/// The demo city's signs: a box model may flash ("Flash" lines of the city table: its material list
/// gains a second frame of another colour, the two played in turn at a rate, and its submodel takes
/// a lighting kind), and a sign may lean ("Sign" lines: placed like a building, tilted about its own
/// x axis). A leaning sign's record is unpacked: the physics world keeps its matrix, decoded from
/// the record's packed quaternion, for its collision and its drawing alike.
namespace DemoSignData
{
/// One "Flash" line.
struct Flash
{
    uint32_t m_model = 0;
    uint32_t m_argb = 0;         ///< the second frame's colour
    float m_rate = 0.0f;         ///< frames a second
    uint32_t m_lightingKind = 0; ///< the submodel's lighting kind (0-4)
};

/// Reads the table's sign lines ("Flash", "Sign"); false when the key is none of them. `problem`
/// is the line's fault, empty when the line was sound.
bool ParseSignLine(DemoCityData::Table& table, const std::string& key, std::istringstream& words, std::string& problem);

/// True when a "Sign" line places the model: a sign hides nothing behind it (no occluders).
bool IsSignModel(const DemoCityData::Table& table, uint32_t model);

/// The model's flash and lighting kind dressed on its box (nothing for a model without a flash).
void DressBox(const DemoCityData::Table& table, uint32_t model, DemoModelData::ColouredBox& box);

/// The fields of a leaning placement: unpacked, its orientation the turn about the vertical after
/// the tilt about the model's x axis.
PlacementFields TiltedFields(const PlacementFields& upright, const DemoCityData::Placement& placement);

/// How much further than its footprint a leaning placement reaches sideways (0 when upright).
float LeanReach(const DemoCityData::Table& table, const DemoCityData::Placement& placement);
}
