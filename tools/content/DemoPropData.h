#pragma once

#include "core/maths/Vector4.h"
#include "tools/content/DemoGroundData.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

class PropTableWriter;

namespace DemoCityData
{
struct Table;
struct Placement;
}

/// The demo city's props, read from the city table beside its static models: lamp posts along the
/// ring road that bend under a light knock and come loose under a hard one, and bins at the kerb
/// that shatter into a body and a lid. They share the city's model table: their models join its
/// model block, their shapes its shape blob and their descriptions form its PROP table.
namespace DemoPropData
{
/// What a prop model does when hit, as its PROP entry gives it.
struct PropFields
{
    float m_mass = 10.0f;
    uint8_t m_thresholdClass = 0;
    uint8_t m_breakMode = 0;
    uint8_t m_knockMode = 0;
    /// Physics flags beyond "hittable" (the line's optional last word "BlastOnBreak": its break
    /// raises the world props' event that the placed effects look again on).
    uint8_t m_extraFlags = 0;
    /// A bend joint at the model's base about this axis (model axes).
    bool m_bends = false;
    Vector4 m_bendAxis{1.0f, 0.0f, 0.0f, 0.0f};
};

/// One piece a prop shatters into: a model of the table standing `m_y` above the prop's base; a
/// piece with a body collides, one without flies off as debris.
struct PropPieceFields
{
    uint32_t m_model = 0;
    float m_y = 0.0f;
    bool m_body = false;
};

/// Props placed along every side of the ring road, `m_offset` metres from the city's middle (the
/// line the row names: "InnerKerb", the middle of the inner kerbs in the ring's table), at `m_first` + k x `m_spacing` along the side while within `m_reach` of its middle.
/// Each stands on the ground's surface there, turned so that its model's +z faces the middle.
struct PropRow
{
    uint32_t m_model = 0;
    float m_offset = 0.0f;
    float m_spacing = 0.0f;
    float m_first = 0.0f;
    float m_reach = 0.0f;
};

/// Reads the table's prop lines ("Prop", "Piece", "Bend", "PropRow"); false when the key is none
/// of them. `problem` is the line's fault, empty when the line was sound.
bool ParsePropLine(DemoCityData::Table& table, const std::string& key, std::istringstream& words,
                   std::string& problem);

/// Every prop the rows place, in row order, then along the south, north, west and east sides.
std::vector<DemoCityData::Placement> PropPlacements(const DemoCityData::Table& table,
                                                    const DemoGroundData::Table& ground);

/// Shape sets of the city's blob: each box model's set and each prop model's static set (its box
/// standing on the placement), its body set (the box about its middle) and each piece model's body
/// set, numbered in model order. -1 where a model has none.
struct ShapeLayout
{
    std::vector<int32_t> m_static;
    std::vector<int32_t> m_body;
    uint32_t m_count = 0;
};
ShapeLayout LayShapes(const DemoCityData::Table& table);

/// Adds an entry for each prop model, with its pieces, joint and masses, to the city's PROP table.
void AddPropEntries(const DemoCityData::Table& table, const ShapeLayout& shapes, PropTableWriter& writer);
}
