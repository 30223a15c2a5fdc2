#pragma once

#include "tools/content/ModelBlockWriter.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// The demo's model blocks ("MDXN"): plain coloured boxes for the city, the vehicles and the
/// litter, and the sample models the level's map and the tests use (a textured box, a ground tile
/// and a car-shaped model whose four wheels are submodels), each stored without a container id (its
/// owner gives one) and naming its own material lists.
namespace DemoModelData
{
inline constexpr const char* kBoxName = "DemoBox";
inline constexpr const char* kGroundTileName = "DemoGroundTile";
inline constexpr const char* kCarName = "DemoCar";
/// Submodels of the car: the body, then the wheels front left, front right, rear left, rear right.
inline constexpr uint32_t kCarSubmodels = 5;

/// One submodel of a block of plain boxes: its centre, half extents and flat colour (ARGB); a
/// ground tile draws its upper face alone.
struct ColouredBox
{
    float m_centre[3] = {};
    float m_half[3] = {};
    uint32_t m_argb = 0;
    bool m_upperFaceOnly = false;
    /// A rate above 0: the material list gains a second frame of m_flashArgb, the two played in
    /// turn at that many frames a second.
    uint32_t m_flashArgb = 0;
    float m_flashRate = 0.0f;
    uint32_t m_lightingKind = 0;
    /// The material's type word (ColouredModelsSpec); 0: an opaque world surface.
    uint32_t m_materialType = 0;
};

/// One corner of a box's face: its place, normal, texture coordinates, tangent and binormal.
struct BoxCorner
{
    float m_position[3] = {};
    float m_normal[3] = {};
    float m_uv[2] = {};
    float m_tangent[3] = {};
    float m_binormal[3] = {};
};
inline constexpr uint32_t kFacesOfBox = 6;
inline constexpr uint32_t kCornersOfFace = 4;
/// The corners of a box's six faces (+x, -x, +y, -y, +z, -z), four a face in strip order.
void ForEachBoxCorner(const float centre[3], const float half[3],
                      const std::function<void(uint32_t face, const BoxCorner& corner)>& visit);

/// Indices that join one face's strip to the next's in a box's strip.
inline constexpr uint32_t kStripJoin = 2;
inline constexpr uint32_t kIndicesOfBoxStrip = kFacesOfBox * kCornersOfFace + (kFacesOfBox - 1) * kStripJoin;
/// The group after a box's six face groups: the whole box in one strip, one draw.
inline constexpr uint32_t kWholeBoxGroup = kFacesOfBox;
inline constexpr uint32_t kGroupsOfBox = kFacesOfBox + 1;
/// The groups of a box whose 24 corners start at firstVertex, drawn with the handle: a group per
/// face (+x, -x, +y, -y, +z, -z) and then the whole box (kWholeBoxGroup), all over one strip of
/// the six faces.
void AddBoxGroups(ModelBlockSpec& spec, uint32_t firstVertex, uint32_t handle);

ModelBlockSpec BoxSpec();
/// A block whose submodel n is boxes[n], each with its own texture of its colour, stored under the
/// container id given (0: the owner gives one).
ModelBlockSpec ColouredBoxesSpec(uint32_t containerId, const std::vector<ColouredBox>& boxes);
/// Models of several coloured boxes each: model i is submodel i of the container (an empty list
/// makes a submodel that draws nothing).
ModelBlockSpec ColouredModelsSpec(uint32_t containerId, const std::vector<std::vector<ColouredBox>>& models);
ModelBlockSpec GroundTileSpec();
ModelBlockSpec CarSpec();

}
