/*
 * Checks the raw bytes of a vehicle model resource and gives bounded access to the tables inside
 * them. Bind copies nothing: it keeps pointers into the caller's data, which must stay in place as
 * long as the object is used. The getters rely on the counts and offsets that Bind has checked.
 * The nodes form a tree stored parent first, each with the size of its subtree, and FindParent and
 * ModelKeyRecordIterator navigate by those sizes alone.
 */
#include "vehicles/VehicleModelResource.h"

#include "physics/collision/PhysicsDataBlob.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// A word with the pane count, then a word with the slot count.
constexpr uint32_t kGlassHeaderBytes = 8;
/// No model holds a coordinate, axis, mass or inertia beyond this; a product of a few values within
/// it stays finite.
constexpr float kLargestModelValue = 1.0e9f;

constexpr const char* kLayoutRefusal = "holds counts, offsets or subtrees outside its data";
constexpr const char* kValueRefusal =
    "holds a pivot, transform or part value that is not a number or lies beyond a billion";

bool AreModelValues(const float* values, size_t count)
{
    // The comparison is negated so that a NaN, which fails every comparison, is refused along with
    // values that are too large.
    for (size_t i = 0; i < count; ++i)
        if (!(std::fabs(values[i]) <= kLargestModelValue))
            return false;
    return true;
}

/// Whether every value the vehicle code reads from the record tables is a usable number: the
/// positions and axes of the attach points, the positions and second vectors of the transforms,
/// and the matrix, mass and inertia of the parts.
bool HasUsableValues(const VehicleModelHeader& header, const VehicleModelAttachPoint* attachPoints,
                     const VehicleModelPart* parts, const VehicleModelTransform* transforms)
{
    for (uint32_t i = 0; i < header.m_attachPointCount; ++i)
        if (!AreModelValues(attachPoints[i].m_position, 3) || !AreModelValues(attachPoints[i].m_axis, 3))
            return false;
    for (uint32_t i = 0; i < header.m_partCount; ++i)
        if (!AreModelValues(parts[i].m_matrix, 16) || !AreModelValues(&parts[i].m_mass, 1) ||
            !AreModelValues(parts[i].m_inertia, 3))
            return false;
    for (uint32_t i = 0; i < header.m_transformCount; ++i)
        if (!AreModelValues(transforms[i].m_position, 3) || !AreModelValues(transforms[i].m_rest, 3))
            return false;
    return true;
}

uint32_t ReadWord(const uint8_t* at)
{
    uint32_t value = 0;
    // Copying the bytes lets the word be read from any address, without an alignment demand.
    std::memcpy(&value, at, sizeof value);
    return value;
}
} // namespace

// The object is reset first, so a failed call also drops what an earlier one had bound. The table
// pointers are set only after the last check that can refuse, so a refused resource is never left
// half bound.
bool VehicleModelResource::Bind(const uint8_t* data, size_t size)
{
    *this = VehicleModelResource();
    // Set in advance for the early returns below; only the value check replaces it, and success
    // clears it.
    m_refusal = kLayoutRefusal;
    // The tables are read in place through cast pointers, hence the alignment test. The size is
    // tested before the header is touched.
    if (data == nullptr || size < sizeof(VehicleModelHeader) || reinterpret_cast<uintptr_t>(data) % 4 != 0)
        return false;
    const auto* const header = reinterpret_cast<const VehicleModelHeader*>(data);
    // Versions before the node tables keep only the header and the raw bytes. The node pointer
    // stays null, which makes the record getters work with a count of 0.
    if (header->m_version < VehicleModelHeader::kNodeVersion)
    {
        m_header = header;
        m_data = data;
        m_size = size;
        m_refusal = "";
        return true;
    }
    // The tables follow each other; their extents are summed in 64 bits so that no count wraps.
    const uint64_t nodesAt = sizeof(VehicleModelHeader);
    const uint64_t attachAt = nodesAt + uint64_t(header->m_nodeCount) * sizeof(VehicleModelNode);
    const uint64_t partsAt = attachAt + uint64_t(header->m_attachPointCount) * sizeof(VehicleModelAttachPoint);
    const uint64_t transformsAt = partsAt + uint64_t(header->m_partCount) * sizeof(VehicleModelPart);
    const uint64_t nodeDataAt = transformsAt + uint64_t(header->m_transformCount) * sizeof(VehicleModelTransform);
    const uint64_t blobAt = nodeDataAt + uint64_t(header->m_nodeDataCount) * sizeof(VehicleModelNodeData);
    // No offset is smaller than the one before it, so this one comparison covers every table. A
    // blob start equal to the size passes and leaves a blob of 0 bytes.
    if (header->m_nodeCount == 0 || blobAt > size)
        return false;
    const auto* const nodes = reinterpret_cast<const VehicleModelNode*>(data + nodesAt);
    // In a table of 10 nodes, node 7 may have a subtree size of at most 3, itself included.
    for (uint32_t i = 0; i < header->m_nodeCount; ++i)
    {
        // A subtree of no nodes would stall a walk; one past the table would leave it.
        if (nodes[i].m_subtreeSize == 0 || uint64_t(i) + nodes[i].m_subtreeSize > header->m_nodeCount)
            return false;
    }
    const auto* const attachPoints = reinterpret_cast<const VehicleModelAttachPoint*>(data + attachAt);
    const auto* const parts = reinterpret_cast<const VehicleModelPart*>(data + partsAt);
    const auto* const transforms = reinterpret_cast<const VehicleModelTransform*>(data + transformsAt);
    if (!HasUsableValues(*header, attachPoints, parts, transforms))
    {
        m_refusal = kValueRefusal;
        return false;
    }
    const uint8_t* glass = nullptr;
    uint32_t paneCount = 0;
    uint32_t slotCount = 0;
    if (header->m_version >= VehicleModelHeader::kSecondBlobVersion)
    {
        // The offset counts from the start of the physics blob. The signed 64-bit sum lets the
        // next test refuse a position that falls before it.
        const int64_t glassAt = int64_t(blobAt) + header->m_secondBlobOffset;
        if (glassAt < int64_t(blobAt) || uint64_t(glassAt) + kGlassHeaderBytes > size || glassAt % 4 != 0)
            return false;
        glass = data + glassAt;
        paneCount = ReadWord(glass);
        slotCount = ReadWord(glass + 4);
        // The slot table must lie inside the entry; panes past it are not read.
        const uint64_t slotsEnd = uint64_t(glassAt) + kGlassHeaderBytes + uint64_t(slotCount) * 4;
        if (slotsEnd > size)
            return false;
        const uint64_t panesFit = (size - slotsEnd) / sizeof(VehicleGlassPane);
        // The stated count may exceed what the bytes hold, so the number that fits is kept apart.
        // An entry that states 10 panes with room for 6 gives null from index 6 on.
        m_storedPaneCount = uint32_t(std::min<uint64_t>(paneCount, panesFit));
    }
    m_header = header;
    m_nodes = nodes;
    m_attachPoints = attachPoints;
    m_parts = parts;
    m_transforms = transforms;
    m_nodeData = reinterpret_cast<const VehicleModelNodeData*>(data + nodeDataAt);
    // Resolving only checks the blob (it writes nothing), so the read-only entry can be checked.
    PhysicsDataBlob* blob = nullptr;
    // A blob that does not resolve does not fail the bind; the result is only recorded, so a
    // successful Bind says nothing about the blob. The size given runs to the end of the entry and
    // so takes in any glass data behind the blob.
    m_blobResolves = PhysicsDataBlob::Resolve(const_cast<uint8_t*>(data + blobAt), size - blobAt, blob);
    m_data = data;
    m_size = size;
    m_blobBytes = data + blobAt;
    m_blobByteCount = size - blobAt;
    m_glassBytes = glass;
    m_paneCount = std::min(paneCount, kMaxPanes);
    m_slotCount = slotCount;
    m_refusal = "";
    return true;
}

const VehicleModelNode* VehicleModelResource::GetNode(int32_t i) const
{
    return Record(m_nodes, GetNodeCount(), i);
}

const VehicleModelTransform* VehicleModelResource::GetTransform(int32_t i) const
{
    // The node pointer is tested before the header is read, because the header is null on an
    // unbound object. It also ignores the header counts of versions that have no tables bound.
    return Record(m_transforms, m_nodes != nullptr ? m_header->m_transformCount : 0u, i);
}

const VehicleModelAttachPoint* VehicleModelResource::GetAttachPoint(int32_t i) const
{
    return Record(m_attachPoints, m_nodes != nullptr ? m_header->m_attachPointCount : 0u, i);
}

const VehicleModelPart* VehicleModelResource::GetPart(int32_t i) const
{
    return Record(m_parts, m_nodes != nullptr ? m_header->m_partCount : 0u, i);
}

const VehicleModelNodeData* VehicleModelResource::GetNodeData(int32_t i) const
{
    return Record(m_nodeData, m_nodes != nullptr ? m_header->m_nodeDataCount : 0u, i);
}

uint32_t VehicleModelResource::GetFirstPane(uint32_t slot) const
{
    // GetPaneEnd answers 0 for the same cases, so an unknown slot gives an empty range.
    if (m_glassBytes == nullptr || slot >= m_slotCount)
        return 0;
    // Limited to the last allowed pane index, whatever the slot table says.
    return std::min(ReadWord(m_glassBytes + kGlassHeaderBytes + slot * 4), kMaxPanes - 1);
}

uint32_t VehicleModelResource::GetPaneEnd(uint32_t slot) const
{
    if (m_glassBytes == nullptr || slot >= m_slotCount)
        return 0;
    // A slot runs up to the first pane of the next slot, and the last slot up to the pane count.
    // First panes 0, 4 and 9 with 12 panes give the ranges 0-3, 4-8 and 9-11; the end itself is
    // not included.
    const uint32_t end = slot + 1 < m_slotCount ? GetFirstPane(slot + 1) : m_paneCount;
    return std::min(end, m_paneCount);
}

const VehicleGlassPane* VehicleModelResource::GetPane(uint32_t index) const
{
    // The index must be within the capped count and also within the panes that the data really
    // holds.
    if (m_glassBytes == nullptr || index >= m_paneCount || index >= m_storedPaneCount)
        return nullptr;
    const uint8_t* const panes = m_glassBytes + kGlassHeaderBytes + uint64_t(m_slotCount) * 4;
    return reinterpret_cast<const VehicleGlassPane*>(panes + uint64_t(index) * sizeof(VehicleGlassPane));
}

int32_t VehicleModelResource::FindParent(int32_t node) const
{
    // Searching backwards, the first node whose subtree reaches past this one is its direct
    // parent, because subtrees nest. With sizes 5, 2, 1, 2, 1, node 3 passes over nodes 2 and 1,
    // which both end at 3, and finds node 0. The node must belong to the bound table, since the
    // index is not checked here; a root gives -1.
    for (int32_t j = node - 1; j >= 0; --j)
    {
        if (j + int32_t(m_nodes[j].m_subtreeSize) > node)
            return j;
    }
    return -1;
}

// The node table is taken at construction, so an iterator made before UseOwnNodeTables goes on
// walking the earlier nodes.
ModelKeyRecordIterator::ModelKeyRecordIterator(const VehicleModelResource& model, uint32_t walkMask)
    : m_nodes(model.GetNodes()), m_count(model.GetNodeCount()), m_walkMask(walkMask)
{
}

bool ModelKeyRecordIterator::Next()
{
    if (AtEnd())
        return false;
    const VehicleModelNode& node = m_nodes[m_current];
    // A node whose kind mask meets the walk mask is entered, its first child being the next
    // record; otherwise its whole subtree is jumped. From node 1 with a subtree size of 3 the walk
    // goes to node 2 or to node 4.
    const uint32_t step = (node.m_kindMask & m_walkMask) != 0 ? 1u : node.m_subtreeSize;
    // Bind refuses a size of 0, but tables given to UseOwnNodeTables are not checked. Ending the
    // walk here keeps Find from looping forever.
    if (step == 0)
    {
        m_current = m_count;
        return false;
    }
    m_current = std::min(m_current + step, m_count);
    return !AtEnd();
}

// The current node is tested first and the iterator stays on a match, so call Next before looking
// for another of the same kind and id. Nodes inside jumped subtrees are not found.
bool ModelKeyRecordIterator::Find(uint16_t kind, uint16_t id)
{
    while (!AtEnd())
    {
        const VehicleModelNode& node = m_nodes[m_current];
        if (node.m_kind == kind && node.m_id == id)
            return true;
        Next();
    }
    return false;
}

// Replaces only tables that are already bound, and a null argument leaves its table as it is. The
// counts still come from the header, so the given arrays must hold at least as many records, and
// they must outlive their use here because they are not copied. A later Bind returns to the
// resource's own tables.
void VehicleModelResource::UseOwnNodeTables(const VehicleModelNode* nodes, const VehicleModelAttachPoint* attachPoints)
{
    if (m_nodes != nullptr && nodes != nullptr)
        m_nodes = nodes;
    if (m_attachPoints != nullptr && attachPoints != nullptr)
        m_attachPoints = attachPoints;
}
