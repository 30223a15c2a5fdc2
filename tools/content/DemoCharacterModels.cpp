#include "tools/content/DemoCharacterModels.h"

#include "characters/animation/CharacterTypeTable.h"
#include "core/maths/Vector4.h"
#include "render/resources/ModelFormat.h"
#include "tools/content/AnimationDataWriter.h"
#include "tools/content/DemoAnimationData.h"
#include "tools/content/DemoModelData.h"

#include <algorithm>
#include <cstring>

namespace DemoCharacterModels
{
namespace
{
constexpr uint32_t kTextureSide = 8;
constexpr uint32_t kOpaqueMaterialType = 4;
/// Material lists: the upper colour, the lower colour, the skin.
constexpr uint32_t kUpperList = 0;
constexpr uint32_t kLowerList = 1;
constexpr uint32_t kSkinList = 2;
/// Every detail level of a character's draw draws the one list.
constexpr uint32_t kAllDetailMask = 0x41F;
/// Half the thickness of a limb box; the torso and head are wider. The head is 15 cm across, as a
/// person's: the eye point the cameras look at (0.1 m to the side of the middle, 1.7 m up) lies just
/// beside it, so a camera behind a standing figure looks past its head, not into it.
constexpr float kLimbHalf = 0.07f;
constexpr float kTorsoHalf = 0.17f;
constexpr float kHeadHalf = 0.075f;
constexpr float kEndHalf = 0.06f;
/// One-weight blend: the first weight full. The packed word holds the first weight in its top ten
/// bits in 512ths (the other two in 1023rds below it), so a full first weight is 512 there.
constexpr uint32_t kFullFirstWeight = 512u << 22;

/// The colour codes' ARGB colours.
constexpr uint32_t kPalette[16] = {
    0xFF101010u, 0xFF1C2C6Cu, 0xFF2050C8u, 0xFF2C8C3Cu, 0xFF7C3C14u, 0xFF7C1C1Cu, 0xFFC82828u, 0xFF6C2C8Cu,
    0xFF484848u, 0xFF909090u, 0xFFE0E0E0u, 0xFFE0C020u, 0xFFE07818u, 0xFF20B0B0u, 0xFFC86098u, 0xFF3C5C2Cu,
};

struct SkinnedVertex
{
    float m_position[3];
    float m_normal[3];
    float m_uv[2];
    float m_tangent[3];
    float m_binormal[3];
    uint8_t m_indices[4];
    uint32_t m_weights;
};
static_assert(sizeof(SkinnedVertex) == kSkinnedStride, "a skinned vertex is 64 bytes");

/// The bone's material list: arms and torso upper, pelvis and legs lower, head and hands skin.
uint32_t ListOfBone(const std::string& name)
{
    if (name.find("hand") != std::string::npos || name.find("head") != std::string::npos)
        return kSkinList;
    if (name == "skeleton" || name == "pelvis" || name.find("thigh") != std::string::npos ||
        name.find("calf") != std::string::npos || name.find("foot") != std::string::npos ||
        name.find("toe") != std::string::npos)
        return kLowerList;
    return kUpperList;
}

/// Adds a box (its face groups and the whole box in one strip) skinned to one bone.
void AddBox(ModelBlockSpec& spec, const Vector4& low, const Vector4& high, uint8_t bone, uint32_t handle)
{
    const float centre[3] = {(low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f};
    const float half[3] = {(high.x - low.x) * 0.5f, (high.y - low.y) * 0.5f, (high.z - low.z) * 0.5f};
    std::vector<uint8_t>& vertices = spec.m_vertexBuffers[0].m_vertices;
    const auto first = uint32_t(vertices.size() / kSkinnedStride);
    DemoModelData::ForEachBoxCorner(centre, half, [&](uint32_t /*face*/, const DemoModelData::BoxCorner& corner) {
        SkinnedVertex vertex = {};
        std::memcpy(vertex.m_position, corner.m_position, sizeof(vertex.m_position));
        std::memcpy(vertex.m_normal, corner.m_normal, sizeof(vertex.m_normal));
        std::memcpy(vertex.m_uv, corner.m_uv, sizeof(vertex.m_uv));
        std::memcpy(vertex.m_tangent, corner.m_tangent, sizeof(vertex.m_tangent));
        std::memcpy(vertex.m_binormal, corner.m_binormal, sizeof(vertex.m_binormal));
        vertex.m_indices[0] = bone;
        vertex.m_weights = kFullFirstWeight;
        const auto* bytes = reinterpret_cast<const uint8_t*>(&vertex);
        vertices.insert(vertices.end(), bytes, bytes + sizeof(vertex));
    });
    DemoModelData::AddBoxGroups(spec, first, handle);
}
} // namespace

uint32_t ColourOfCode(uint32_t code)
{
    return kPalette[code & 15u];
}

bool CharacterModel(int32_t type, ModelBlockSpec& out, std::string& error)
{
    const CharacterTypeRecord* const row = CharacterTypeTable::FindBuiltInRow(type);
    if (row == nullptr)
    {
        error = "character type " + std::to_string(type) + " has no row";
        return false;
    }
    const AnimationDataWriter::SkeletonSource skeleton = DemoAnimationData::Skeleton();
    const size_t bones = skeleton.m_bones.size();
    // The bones' places in the bind pose (their binds carry no rotation).
    std::vector<Vector4> place(bones, Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    for (size_t b = 0; b < bones; ++b)
    {
        const Vector4 local = skeleton.m_bones[b].m_local.m_rows[3];
        const int32_t parent = skeleton.m_bones[b].m_parent;
        place[b] = parent >= 0 && size_t(parent) < b ? place[size_t(parent)].Add3(local) : local;
        place[b].w = 1.0f;
    }
    ModelBlockSpec spec;
    spec.m_containerId = kModelIdBase + uint32_t(type);
    spec.m_vertexBuffers.resize(1);
    spec.m_vertexBuffers[0].m_stride = kSkinnedStride;
    spec.m_textureSet = true;
    const uint32_t ownList = uint32_t(ModelFormat::kHandleThisContainer) << 16;
    Vector4 boxMin{1e9f, 1e9f, 1e9f, 1.0f};
    Vector4 boxMax{-1e9f, -1e9f, -1e9f, 1.0f};
    for (size_t b = 1; b < bones; ++b)
    {
        // A box from the bone to its first child, or a small cube at a bone that ends a chain.
        const std::string& name = skeleton.m_bones[b].m_name;
        size_t child = bones;
        for (size_t c = b + 1; c < bones; ++c)
            if (skeleton.m_bones[c].m_parent == int32_t(b))
            {
                child = c;
                break;
            }
        const float thickness = name.find("spine") != std::string::npos || name == "pelvis" ? kTorsoHalf
                                : name == "head"                                            ? kHeadHalf
                                : child == bones                                            ? kEndHalf
                                                                                            : kLimbHalf;
        const Vector4 from = place[b];
        const Vector4 to = child < bones ? place[child] : place[b];
        const Vector4 low{std::min(from.x, to.x) - thickness, std::min(from.y, to.y) - thickness,
                          std::min(from.z, to.z) - thickness, 1.0f};
        const Vector4 high{std::max(from.x, to.x) + thickness, std::max(from.y, to.y) + thickness,
                           std::max(from.z, to.z) + thickness, 1.0f};
        AddBox(spec, low, high, uint8_t(b), ownList | ListOfBone(name));
        boxMin = Vector4{std::min(boxMin.x, low.x), std::min(boxMin.y, low.y), std::min(boxMin.z, low.z), 1.0f};
        boxMax = Vector4{std::max(boxMax.x, high.x), std::max(boxMax.y, high.y), std::max(boxMax.z, high.z), 1.0f};
    }
    ModelSubmodelSpec submodel;
    submodel.m_type = ModelFormat::kSubmodelTypeSkinned;
    submodel.m_boxMin[0] = boxMin.x;
    submodel.m_boxMin[1] = boxMin.y;
    submodel.m_boxMin[2] = boxMin.z;
    submodel.m_boxMax[0] = boxMax.x;
    submodel.m_boxMax[1] = boxMax.y;
    submodel.m_boxMax[2] = boxMax.z;
    // Each box drawn whole, in one strip.
    for (uint32_t first = 0; first < uint32_t(spec.m_groups.size()); first += DemoModelData::kGroupsOfBox)
        submodel.m_drawLists[0].push_back({first + DemoModelData::kWholeBoxGroup, 1, 0});
    submodel.m_listMasks[0] = kAllDetailMask;
    spec.m_submodels.push_back(submodel);
    for (const uint32_t argb : {ColourOfCode(row->m_colours[0][0]), ColourOfCode(row->m_colours[0][1]), kSkinArgb})
    {
        ModelMaterialSpec material;
        material.m_typeWord = kOpaqueMaterialType;
        material.m_textures.push_back(uint32_t(spec.m_textures.size()));
        spec.m_textures.push_back(ModelBlockWriter::MakeArgbTexture(kTextureSide, kTextureSide, argb));
        spec.m_lists.push_back({uint32_t(spec.m_materials.size()), 1, ModelFormat::kListFlagNotCube, 0.0f});
        spec.m_materials.push_back(material);
    }
    out = std::move(spec);
    return true;
}
} // namespace DemoCharacterModels
