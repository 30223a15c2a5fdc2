/*
 * Turns plain boxes into model block specs. AddBox is the shared step: it appends 24 vertices to
 * vertex buffer 0, which StartSpec must have made, has AddBoxGroups add seven groups over one
 * strip, and returns the first group's number for a submodel's draw list. Everything is tied
 * together by position in the spec's arrays: a group's handle names a material list, the list a
 * run of materials, and a material its texture. Adding or reordering an entry therefore means
 * checking the numbers that refer to it.
 */
#include "tools/content/DemoModelData.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace DemoModelData
{
// Calls visit 24 times, face by face. On face 0 (+x) the corners come as (y, z) = (-, -), (+, -),
// (-, +), (+, +); the edges from corner 0 to corners 1 and 2 then cross to give +x, the outward
// normal. On face 1 (-x) the y signs are swapped, so the same product gives -x.
void ForEachBoxCorner(const float centre[3], const float half[3],
                      const std::function<void(uint32_t face, const BoxCorner& corner)>& visit)
{
    static constexpr float kNormals[kFacesOfBox][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (uint32_t face = 0; face < kFacesOfBox; ++face)
    {
        const float* normal = kNormals[face];
        // The normals are listed in pairs by axis, so face / 2 finds the axis, and u and v are the
        // next two in cyclic order. Face 3 (-y) gives axis 1, u = 2 (z) and v = 0 (x). Reordering
        // kNormals breaks this, and also the group numbers that callers use to pick a face.
        const uint32_t axis = face / 2;
        const uint32_t u = (axis + 1) % 3;
        const uint32_t v = (axis + 2) % 3;
        // The face's strip turns the same way about its outward normal whichever side it lies on:
        // on a face that looks down its axis, u runs the other way.
        const float outward = normal[axis];
        for (uint32_t index = 0; index < kCornersOfFace; ++index)
        {
            // A fresh corner each time: only one component of the tangent and of the binormal is
            // set below, and the others rely on the zero defaults.
            BoxCorner corner;
            const float su = ((index & 1) != 0 ? 1.0f : -1.0f) * outward;
            const float sv = (index & 2) != 0 ? 1.0f : -1.0f;
            for (uint32_t i = 0; i < 3; ++i)
                corner.m_position[i] = centre[i];
            corner.m_position[axis] += normal[axis] * half[axis];
            corner.m_position[u] += su * half[u];
            corner.m_position[v] += sv * half[v];
            std::memcpy(corner.m_normal, normal, sizeof(corner.m_normal));
            corner.m_uv[0] = (index & 1) != 0 ? 1.0f : 0.0f;
            corner.m_uv[1] = (sv + 1.0f) * 0.5f;
            // The first texture coordinate follows index bit 0 rather than the position, so on a
            // negative face it grows towards -u. The tangent takes the same sign to keep pointing
            // the way that coordinate grows.
            corner.m_tangent[u] = outward;
            corner.m_binormal[v] = 1.0f;
            visit(face, corner);
        }
    }
}

// Expects the box's 24 vertices in ForEachBoxCorner's order from firstVertex on. Indices are
// stored in 16 bits, so firstVertex + 23 must not pass 65535. For a box at vertex 0 the strip
// begins 0 1 2 3, then 3 4 as the join, then 4 5 6 7, and comes to 6 * 4 + 5 * 2 = 34 indices.
void AddBoxGroups(ModelBlockSpec& spec, uint32_t firstVertex, uint32_t handle)
{
    // One strip through the six faces: each face's four corners, joined to the next face's by
    // repeating the last corner and the next face's first, which makes four triangles of no area.
    // Every face then starts at an even place of the strip and keeps its turn.
    const auto start = uint32_t(spec.m_indices.size());
    for (uint32_t face = 0; face < kFacesOfBox; ++face)
    {
        const uint32_t corner0 = firstVertex + face * kCornersOfFace;
        if (face != 0)
        {
            const uint16_t last = spec.m_indices.back();
            spec.m_indices.push_back(last);
            spec.m_indices.push_back(uint16_t(corner0));
        }
        for (uint32_t corner = 0; corner < kCornersOfFace; ++corner)
            spec.m_indices.push_back(uint16_t(corner0 + corner));
    }
    for (uint32_t group = 0; group < kGroupsOfBox; ++group)
    {
        ModelGroupSpec box;
        const bool whole = group == kWholeBoxGroup;
        // Each face takes four indices and a join of two, so face group n starts 6 * n after the
        // box's start: group 2 (+y) covers places 12 to 15. The joins belong to the whole-box
        // group alone.
        box.m_indexStart = whole ? start : start + group * (kCornersOfFace + kStripJoin);
        box.m_indexCount = whole ? kIndicesOfBoxStrip : kCornersOfFace;
        box.m_materialHandle = handle;
        spec.m_groups.push_back(box);
    }
}

namespace
{
/// The detail levels of the static world's draw flags: fine, middle and coarse.
constexpr uint32_t kStaticDetailMask = 0x7;
constexpr uint32_t kStaticStride = 60;              ///< bytes of a format-4 vertex
// The list number sits in the low 16 bits, so OR-ing it in names another list of the same
// container: kOwnList | 1 is 0xFFFD0001, list 1.
constexpr uint32_t kOwnList = 0xFFFD0000u;          ///< material handle: this container, list 0
constexpr uint32_t kOpaqueMaterialType = 4;          ///< drawn in the opaque bin 10
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kTextureSide = 8;                 ///< texels
// 5:6:5 and ARGB colours of the demo textures.
constexpr uint16_t kCrateColour = 0xA3E8;            ///< wood brown
constexpr uint16_t kPaintColour = 0xC124;            ///< car red
constexpr uint32_t kPavingColour = 0xFF808078u;
constexpr uint32_t kTyreColour = 0xFF202020u;

// Car dimensions, metres.
constexpr float kBodyHalfLength = 2.0f;
constexpr float kBodyHalfWidth = 0.9f;
constexpr float kBodyHalfHeight = 0.5f;
constexpr float kBodyHeight = 0.9f;                  ///< centre of the body above the ground
constexpr float kWheelRadius = 0.35f;
constexpr float kWheelHalfWidth = 0.12f;
constexpr float kWheelBase = 1.3f;                   ///< from the centre to each axle
constexpr float kTrack = 0.8f;                       ///< from the centre to each wheel's middle
constexpr float kTileHalfSize = 4.0f;

// AddBox copies the struct byte for byte and divides the buffer's size by the stride to number its
// vertices; both need the two sizes to be equal.
static_assert(sizeof(ModelStaticVertex) == kStaticStride);

/// Adds a box's groups (AddBoxGroups); answers the first.
uint32_t AddBox(ModelBlockSpec& spec, const float centre[3], const float half[3], uint32_t handle)
{
    std::vector<uint8_t>& vertices = spec.m_vertexBuffers[0].m_vertices;
    // Taken before AddBoxGroups grows the array, so it is the +x face's group; the whole box is
    // this number plus kWholeBoxGroup.
    const uint32_t firstGroup = uint32_t(spec.m_groups.size());
    ForEachBoxCorner(centre, half, [&](uint32_t /*face*/, const BoxCorner& corner) {
        ModelStaticVertex vertex = {};
        std::memcpy(vertex.m_position, corner.m_position, sizeof(vertex.m_position));
        std::memcpy(vertex.m_normal, corner.m_normal, sizeof(vertex.m_normal));
        std::memcpy(vertex.m_uv, corner.m_uv, sizeof(vertex.m_uv));
        std::memcpy(vertex.m_tangent, corner.m_tangent, sizeof(vertex.m_tangent));
        std::memcpy(vertex.m_binormal, corner.m_binormal, sizeof(vertex.m_binormal));
        vertex.m_colour = kWhite;
        const auto* bytes = reinterpret_cast<const uint8_t*>(&vertex);
        vertices.insert(vertices.end(), bytes, bytes + sizeof(vertex));
    });
    // The vertices are already in the buffer here, so the box's first one is the total less 24:
    // for a second box, 48 - 24 = 24.
    AddBoxGroups(spec, uint32_t(vertices.size() / kStaticStride) - kFacesOfBox * kCornersOfFace, handle);
    return firstGroup;
}

// The bounds are centre plus and minus half on each axis, and draw list 0 gets just the whole-box
// group. Callers that want a single face or other detail levels replace m_drawLists[0] or
// m_listMasks[0] afterwards.
ModelSubmodelSpec BoxSubmodel(uint32_t firstGroup, const float centre[3], const float half[3])
{
    ModelSubmodelSpec submodel;
    for (uint32_t i = 0; i < 3; ++i)
    {
        submodel.m_boxMin[i] = centre[i] - half[i];
        submodel.m_boxMax[i] = centre[i] + half[i];
    }
    submodel.m_drawLists[0].push_back({firstGroup + kWholeBoxGroup, 1, 0});
    submodel.m_listMasks[0] = 0x3;   // low and high detail
    return submodel;
}

ModelBlockSpec StartSpec()
{
    ModelBlockSpec spec;
    spec.m_vertexBuffers.resize(1);
    spec.m_vertexBuffers[0].m_stride = kStaticStride;
    spec.m_textureSet = true;
    return spec;
}

// The texture is given by its index in the spec's m_textures and isn't looked up here, so a caller
// may name one it is about to push.
ModelMaterialSpec TexturedMaterial(uint32_t texture)
{
    ModelMaterialSpec material;
    // Opaque world surfaces: drawn with depth writes and fog (type 0 would be the sky's bin).
    material.m_typeWord = kOpaqueMaterialType;
    material.m_textures.push_back(texture);
    return material;
}
}

ModelBlockSpec BoxSpec()
{
    ModelBlockSpec spec = StartSpec();
    // Half a metre up with a half height of 0.5, so the cube stands on y = 0 and reaches y = 1.
    const float centre[3] = {0.0f, 0.5f, 0.0f};
    const float half[3] = {0.5f, 0.5f, 0.5f};
    spec.m_submodels.push_back(BoxSubmodel(AddBox(spec, centre, half, kOwnList), centre, half));
    spec.m_textures.push_back(ModelBlockWriter::MakeDxt1Texture(kTextureSide, kTextureSide, kCrateColour));
    spec.m_materials.push_back(TexturedMaterial(0));
    spec.m_lists.push_back({0, 1, 0x10, 0.0f});
    return spec;
}

ModelBlockSpec GroundTileSpec()
{
    ModelBlockSpec spec = StartSpec();
    // The top lies at -0.05 + 0.05 = 0, level with the ground plane, and the tile spans 8 metres
    // in x and z.
    const float centre[3] = {0.0f, -0.05f, 0.0f};
    const float half[3] = {kTileHalfSize, 0.05f, kTileHalfSize};
    const uint32_t first = AddBox(spec, centre, half, kOwnList);
    // Only the upper face is drawn.
    ModelSubmodelSpec submodel = BoxSubmodel(first, centre, half);
    // Group first + 2 is the +y face in the order of kNormals. The other faces' vertices and
    // groups stay in the block, and the bounds still cover the full box.
    submodel.m_drawLists[0] = {{first + 2, 1, 0}};
    spec.m_submodels.push_back(submodel);
    spec.m_textures.push_back(ModelBlockWriter::MakeArgbTexture(kTextureSide, kTextureSide, kPavingColour));
    spec.m_materials.push_back(TexturedMaterial(0));
    spec.m_lists.push_back({0, 1, 0x10, 0.0f});
    return spec;
}

ModelBlockSpec ColouredBoxesSpec(uint32_t containerId, const std::vector<ColouredBox>& boxes)
{
    ModelBlockSpec spec = StartSpec();
    spec.m_containerId = containerId;
    for (const ColouredBox& box : boxes)
    {
        // Read before this box's own list is pushed at the end of the turn. Every turn pushes
        // exactly one list, so box n draws with list n; a turn that skipped the push would shift
        // the colours of all the boxes after it.
        const auto list = uint32_t(spec.m_lists.size());
        const uint32_t first = AddBox(spec, box.m_centre, box.m_half, kOwnList | list);
        ModelSubmodelSpec submodel = BoxSubmodel(first, box.m_centre, box.m_half);
        if (box.m_upperFaceOnly)
            submodel.m_drawLists[0] = {{first + 2, 1, 0}};
        // Placed in the static world, a box is drawn at any of its three detail levels (fine 4,
        // middle 2, coarse 1): one list serves them all.
        submodel.m_listMasks[0] = kStaticDetailMask;
        submodel.m_lightingKind = box.m_lightingKind;
        spec.m_submodels.push_back(submodel);
        // A list names its frames as a first material and a count, so a flashing box's two
        // materials must be neighbours. If box 0 flashes it takes materials 0 and 1, and box 1
        // starts at material 2, which is why the number is read from the array and not taken from
        // the box's index.
        const auto firstMaterial = uint32_t(spec.m_materials.size());
        const bool flashes = box.m_flashRate > 0.0f;
        for (const uint32_t argb : {box.m_argb, box.m_flashArgb})
        {
            spec.m_materials.push_back(TexturedMaterial(uint32_t(spec.m_textures.size())));
            spec.m_textures.push_back(ModelBlockWriter::MakeArgbTexture(kTextureSide, kTextureSide, argb));
            // A steady box needs m_argb alone; the second colour would add a material and a
            // texture that no list names.
            if (!flashes)
                break;
        }
        if (flashes)
            spec.m_lists.push_back(
                {firstMaterial, 2, ModelFormat::kListFlagNotCube | ModelFormat::kListFlagAnimated, box.m_flashRate});
        else
            spec.m_lists.push_back({firstMaterial, 1, ModelFormat::kListFlagNotCube, 0.0f});
    }
    return spec;
}

ModelBlockSpec ColouredModelsSpec(uint32_t containerId, const std::vector<std::vector<ColouredBox>>& models)
{
    // Lists are numbered across the whole container, one a box, and not by model: with models of
    // two and three boxes, the first uses lists 0 and 1 and the second 2 to 4. The boxes'
    // m_upperFaceOnly and flash fields aren't read here; each box is drawn whole in its one
    // colour.
    ModelBlockSpec spec = StartSpec();
    spec.m_containerId = containerId;
    for (const std::vector<ColouredBox>& model : models)
    {
        ModelSubmodelSpec submodel;
        for (size_t b = 0; b < model.size(); ++b)
        {
            const ColouredBox& box = model[b];
            const auto list = uint32_t(spec.m_lists.size());
            const uint32_t first = AddBox(spec, box.m_centre, box.m_half, kOwnList | list);
            submodel.m_drawLists[0].push_back({first + kWholeBoxGroup, 1, 0});
            for (uint32_t i = 0; i < 3; ++i)
            {
                const float low = box.m_centre[i] - box.m_half[i];
                const float high = box.m_centre[i] + box.m_half[i];
                // The first box sets the bounds outright and later ones widen them, so the
                // submodel's initial values never enter the result. Boxes spanning 0 to 1 and -2
                // to 0.5 on an axis give -2 to 1.
                submodel.m_boxMin[i] = b == 0 ? low : std::min(submodel.m_boxMin[i], low);
                submodel.m_boxMax[i] = b == 0 ? high : std::max(submodel.m_boxMax[i], high);
            }
            spec.m_materials.push_back(TexturedMaterial(uint32_t(spec.m_textures.size())));
            // Type 0 keeps the opaque type that TexturedMaterial has set.
            if (box.m_materialType != 0)
                spec.m_materials.back().m_typeWord = box.m_materialType;
            spec.m_textures.push_back(ModelBlockWriter::MakeArgbTexture(kTextureSide, kTextureSide, box.m_argb));
            spec.m_lists.push_back({uint32_t(spec.m_materials.size()) - 1, 1, ModelFormat::kListFlagNotCube, 0.0f});
        }
        submodel.m_listMasks[0] = kStaticDetailMask;
        // One lighting kind serves the whole submodel, and the first box decides it; an empty
        // model has no box to ask and gets 0.
        submodel.m_lightingKind = model.empty() ? 0 : model[0].m_lightingKind;
        spec.m_submodels.push_back(submodel);
    }
    return spec;
}

ModelBlockSpec CarSpec()
{
    ModelBlockSpec spec = StartSpec();
    // The body spans y = 0.4 to 1.4, so it clears the ground while the wheels reach up beside it
    // to 0.7.
    const float bodyCentre[3] = {0.0f, kBodyHeight, 0.0f};
    const float bodyHalf[3] = {kBodyHalfWidth, kBodyHalfHeight, kBodyHalfLength};
    spec.m_submodels.push_back(BoxSubmodel(AddBox(spec, bodyCentre, bodyHalf, kOwnList), bodyCentre, bodyHalf));
    const float wheelHalf[3] = {kWheelHalfWidth, kWheelRadius, kWheelRadius};
    // The order fixes the submodel numbers: after the body at 0 come front left, front right, rear
    // left and rear right, with the front at +z and the left at -x.
    for (const auto& [x, z] : {std::pair{-kTrack, kWheelBase}, std::pair{kTrack, kWheelBase}, std::pair{-kTrack, -kWheelBase},
                               std::pair{kTrack, -kWheelBase}})
    {
        // Placed one radius up, so each wheel box touches y = 0.
        const float centre[3] = {x, kWheelRadius, z};
        spec.m_submodels.push_back(BoxSubmodel(AddBox(spec, centre, wheelHalf, kOwnList | 1u), centre, wheelHalf));
    }
    // The order of these pushes has to match the handles used above: the body's list 0 leads to
    // material 0 and the paint, the wheels' list 1 to material 1 and the tyre colour.
    spec.m_textures.push_back(ModelBlockWriter::MakeDxt1Texture(kTextureSide, kTextureSide, kPaintColour));
    spec.m_textures.push_back(ModelBlockWriter::MakeArgbTexture(kTextureSide, kTextureSide, kTyreColour));
    spec.m_materials.push_back(TexturedMaterial(0));
    spec.m_materials.push_back(TexturedMaterial(1));
    spec.m_lists.push_back({0, 1, 0x10, 0.0f});
    spec.m_lists.push_back({1, 1, 0x10, 0.0f});
    return spec;
}
}
