/*
 * Turns a model description into one block of bytes. The writer first derives what the description
 * leaves out (subtree sizes and kind masks) and builds the physics blob, because the blob's length
 * decides where the glass table goes. It then works out each section's offset, allocates a zeroed
 * buffer of the full size and fills it by offset, so whatever is not written stays zero. Anchor
 * nodes have to be appended to the description before it is written.
 */
#include "tools/content/VehicleModelWriter.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr size_t kHeaderBytes = 48;
constexpr size_t kNodeBytes = 32;
constexpr size_t kAttachBytes = 32;
constexpr size_t kPartBytes = 80;
constexpr size_t kTransformBytes = 32;
constexpr size_t kNodeDataBytes = 64;
constexpr size_t kPaneBytes = 20;

// The width written is that of T, so callers name the type wherever the field is narrower than the
// source value. The buffer must already reach offset + sizeof(T); nothing here grows it.
template <typename T>
void Put(std::vector<uint8_t>& out, size_t offset, T value)
{
    std::memcpy(out.data() + offset, &value, sizeof value);
}

void PutVector(std::vector<uint8_t>& out, size_t offset, const Vector4& v)
{
    Put(out, offset, v.x);
    Put(out, offset + 4, v.y);
    Put(out, offset + 8, v.z);
    Put(out, offset + 12, v.w);
}
} // namespace

// Turns the x, y, z of each row and keeps w: (1, 2, 3) becomes (1, -3, 2). It must be applied
// exactly once, since a second turn gives (x, -y, -z) and not the original.
Matrix44 VehicleShapeMatrixToFile(const Matrix44& game)
{
    Matrix44 file = game;
    for (Vector4& row : file.m_rows)
        row = {row.x, -row.z, row.y, row.w};
    return file;
}

void AppendAnchorNodes(VehicleModelSpec& spec, std::span<const VehicleModelAnchor> anchors, int32_t parent)
{
    for (const VehicleModelAnchor& anchor : anchors)
    {
        VehicleModelNodeSpec node;
        node.m_kind = 3;
        node.m_id = anchor.m_id;
        node.m_parent = parent;
        // The index is taken before the push, so it names the transform added on the next line.
        node.m_transform = int32_t(spec.m_transforms.size());
        spec.m_transforms.push_back(anchor.m_position);
        spec.m_nodes.push_back(node);
    }
}

std::vector<uint8_t> WriteVehicleModel(const VehicleModelSpec& spec)
{
    const size_t nodeCount = spec.m_nodes.size();
    // Subtree sizes from the parents, and kind masks that hold every kind below a node.
    std::vector<uint16_t> subtree(nodeCount, 1);
    std::vector<uint32_t> masks(nodeCount, 0);
    // Parents come before their children, so going backwards completes a node's totals before they
    // are added to its parent. A chain of three nodes ends with sizes 3, 2 and 1.
    for (size_t i = nodeCount; i-- > 0;)
    {
        const VehicleModelNodeSpec& node = spec.m_nodes[i];
        // Kind k sets bit k - 1, so an anchor's kind 3 gives 0x4. Kind 0 and kinds above 32 have
        // no bit, and shifting for them would be undefined.
        if (node.m_kind >= 1 && node.m_kind <= 32)
            masks[i] |= 1u << (node.m_kind - 1);
        // A root's -1 stops here. So does a parent listed at or after its child, whose own totals
        // would already have been passed on.
        if (node.m_parent >= 0 && size_t(node.m_parent) < i)
        {
            subtree[node.m_parent] = uint16_t(subtree[node.m_parent] + subtree[i]);
            masks[node.m_parent] |= masks[i];
        }
    }

    PhysicsBlobWriter blob;
    for (size_t set = 0; set < spec.m_shapeSets.size(); ++set)
    {
        // The turn applies to a whole set: one node with a part record is enough, even if nodes
        // without one share the set.
        bool turned = !spec.m_nodes.empty() && spec.m_nodes[0].m_shapeSet == int32_t(set);
        for (const VehicleModelNodeSpec& node : spec.m_nodes)
            turned = turned || (node.m_part >= 0 && node.m_shapeSet == int32_t(set));
        // Works on a copy, so the caller's description stays in the game's axes.
        PhysicsBlobShapeSet stored = spec.m_shapeSets[set];
        if (turned && spec.m_version >= 5)
        {
            for (PhysicsBlobShape& shape : stored.m_shapes)
                shape.m_localMatrix = VehicleShapeMatrixToFile(shape.m_localMatrix);
        }
        blob.AddShapeSet(stored);
    }
    std::vector<uint8_t> blobBytes = blob.Write();

    const size_t attachAt = kHeaderBytes + nodeCount * kNodeBytes;
    const size_t partsAt = attachAt + spec.m_attachPositions.size() * kAttachBytes;
    const size_t transformsAt = partsAt + spec.m_parts.size() * kPartBytes;
    const size_t nodeDataAt = transformsAt + spec.m_transforms.size() * kTransformBytes;
    // Node data is only given its room, 64 zero bytes a record; the description carries just the
    // count.
    const size_t blobAt = nodeDataAt + spec.m_nodeDataCount * kNodeDataBytes;
    // The blob is padded to a multiple of 16, 100 bytes taking 112. The sections before it are
    // multiples of 16 too, so the glass table starts on such an offset.
    const size_t glassAt = blobAt + (blobBytes.size() + 15) / 16 * 16;
    const bool glass = spec.m_version >= 6;
    const size_t paneRecords = spec.m_paneRecords.empty() ? spec.m_paneKinds.size() : spec.m_paneRecords.size();
    // Two counts, four bytes for each first pane and 20 for each pane: two slots and three panes
    // take 8 + 8 + 60 = 76 bytes.
    const size_t glassBytes = glass ? 8 + spec.m_firstPanes.size() * 4 + paneRecords * kPaneBytes : 0;
    std::vector<uint8_t> out(glassAt + glassBytes, 0);

    Put<uint32_t>(out, 12, spec.m_version);
    Put<uint32_t>(out, 16, uint32_t(nodeCount));
    Put<uint32_t>(out, 20, spec.m_modelId);
    // This is the blob's padded length, not an offset from the start of the resource.
    Put<int32_t>(out, 24, int32_t(glassAt - blobAt));
    Put<uint16_t>(out, 32, uint16_t(spec.m_transforms.size()));
    Put<uint16_t>(out, 34, uint16_t(spec.m_attachPositions.size()));
    Put<uint16_t>(out, 36, uint16_t(spec.m_parts.size()));
    Put<uint16_t>(out, 38, uint16_t(spec.m_nodeDataCount));
    out[40] = spec.m_modelFlags;
    for (size_t i = 0; i < nodeCount; ++i)
    {
        const VehicleModelNodeSpec& node = spec.m_nodes[i];
        const size_t at = kHeaderBytes + i * kNodeBytes;
        Put<uint16_t>(out, at, node.m_kind);
        Put<uint16_t>(out, at + 2, node.m_id);
        Put<uint32_t>(out, at + 4, masks[i]);
        // The mask keeps stray high bits out of the flag byte: byte 0x01 with bits 0x000002 gives
        // 0x01000002.
        Put<uint32_t>(out, at + 8, uint32_t(node.m_flagByte) << 24 | (node.m_flagBits & 0xFFFFFFu));
        Put<uint16_t>(out, at + 12, subtree[i]);
        Put<uint16_t>(out, at + 14, node.m_firstCount);
        Put<uint16_t>(out, at + 16, node.m_secondCount);
        Put<int16_t>(out, at + 18, node.m_soundNumber);
        // No shape set is stored as 0xFFFF. The signed indices below reach the same bytes by
        // narrowing their -1.
        Put<uint16_t>(out, at + 20, node.m_shapeSet < 0 ? uint16_t(0xFFFF) : uint16_t(node.m_shapeSet));
        Put<int16_t>(out, at + 22, int16_t(node.m_transform));
        Put<int16_t>(out, at + 24, int16_t(node.m_attachPoint));
        Put<int16_t>(out, at + 26, int16_t(node.m_part));
        Put<int16_t>(out, at + 28, int16_t(node.m_nodeData));
        Put<uint16_t>(out, at + 30, node.m_renderModel);
    }
    for (size_t i = 0; i < spec.m_attachPositions.size(); ++i)
    {
        PutVector(out, attachAt + i * kAttachBytes, spec.m_attachPositions[i]);
        // There may be fewer axes than positions; the remaining pivots keep a zero axis.
        if (i < spec.m_attachAxes.size())
            PutVector(out, attachAt + i * kAttachBytes + 16, spec.m_attachAxes[i]);
    }
    for (size_t i = 0; i < spec.m_parts.size(); ++i)
    {
        const size_t at = partsAt + i * kPartBytes;
        for (size_t row = 0; row < 4; ++row)
            PutVector(out, at + row * 16, spec.m_parts[i].m_matrix.m_rows[row]);
        Put(out, at + 64, spec.m_parts[i].m_mass);
        Put(out, at + 68, spec.m_parts[i].m_inertia.x);
        Put(out, at + 72, spec.m_parts[i].m_inertia.y);
        Put(out, at + 76, spec.m_parts[i].m_inertia.z);
    }
    for (size_t i = 0; i < spec.m_transforms.size(); ++i)
        PutVector(out, transformsAt + i * kTransformBytes, spec.m_transforms[i]);
    // Rests fill the second half of each 32-byte record. Any beyond the last transform are
    // dropped, as they would land in the sections that follow.
    for (size_t i = 0; i < spec.m_transformRests.size() && i < spec.m_transforms.size(); ++i)
        PutVector(out, transformsAt + i * kTransformBytes + kTransformBytes / 2, spec.m_transformRests[i]);
    std::copy(blobBytes.begin(), blobBytes.end(), out.begin() + std::ptrdiff_t(blobAt));
    if (glass)
    {
        // The override changes only the number written; the table's size still follows the real
        // panes.
        const uint32_t panes =
            spec.m_paneCountOverride != 0 ? spec.m_paneCountOverride : uint32_t(paneRecords);
        Put<uint32_t>(out, glassAt, panes);
        Put<uint32_t>(out, glassAt + 4, uint32_t(spec.m_firstPanes.size()));
        for (size_t i = 0; i < spec.m_firstPanes.size(); ++i)
            Put<uint32_t>(out, glassAt + 8 + i * 4, spec.m_firstPanes[i]);
        const size_t panesAt = glassAt + 8 + spec.m_firstPanes.size() * 4;
        // Whole records are copied as they lie in memory, so VehicleGlassPane must be exactly
        // kPaneBytes long. Without them, only byte 11 of each pane, its kind, is set.
        if (!spec.m_paneRecords.empty())
            std::memcpy(out.data() + panesAt, spec.m_paneRecords.data(), spec.m_paneRecords.size() * kPaneBytes);
        else
            for (size_t i = 0; i < spec.m_paneKinds.size(); ++i)
                out[panesAt + i * kPaneBytes + 11] = spec.m_paneKinds[i];
    }
    return out;
}
